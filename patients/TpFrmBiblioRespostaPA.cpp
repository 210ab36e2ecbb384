/*
 * Edits one group of the shared phrase dataset in a modal window. Showing the window narrows the
 * dataset to its group, and each data change the grid reports then re-evaluates the delete button.
 * The button handlers work on the data module's dataset through the biblioteca helpers, passing
 * the unit name and a line number for the error report. The window keeps no copy of the rows, so
 * the dataset's state decides what each action may do.
 */
#include "patients/TpFrmBiblioRespostaPA.h"

#include "patients/TGradeEditavel.h"
#include "platform/db/TClientDataSet.h"
#include "records/DataModuleKinvexFirebird.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace platform::db;

namespace {

const QString Unidade = QStringLiteral("frmBiblioRespostaPA");
// Where the unit's database errors are reported from.
constexpr int LinhaInserir = 48;
constexpr int LinhaDeletar = 61;
constexpr int LinhaOk = 77;
constexpr int LinhaTecla = 103;
// TpFrmBibliotecaDuasLinhas tags this same dataset 0 to 3, one value per page, so 4 keeps this
// group apart from those.
constexpr int TagRespostaPA = 4;

// The data module must exist before the constructor runs, because the grid is bound to this
// dataset there.
TClientDataSet &Frases()
{
    return pDataModuleKinvexFirebird->pClientDataSetFrases;
}

} // namespace

TpFrmBiblioRespostaPA::TpFrmBiblioRespostaPA(QWidget *owner)
    : ModalDialog(owner),
      pLabelCabecalho(new QLabel(QString::fromUtf8("Biblioteca de Frases para Resposta da Pressão Arterial"), this)),
      pDBGridFrasePA(new TGradeEditavel(this, Frases(), {{QStringLiteral("Frase"), QString(), {}}}, Unidade, LinhaTecla)),
      pBotaoSair(new QPushButton(QStringLiteral("&Ok"), this)),
      pBotaoInserir(new QPushButton(QStringLiteral("&Inserir"), this)),
      pBotaoDeletar(new QPushButton(QStringLiteral("&Deletar"), this))
{
    setObjectName(QStringLiteral("pFrmBiblioRespostaPA"));
    setWindowTitle(QString::fromUtf8("Edição das Bibliotecas"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    pDBGridFrasePA->setObjectName(QStringLiteral("pDBGridFrasePA"));
    pBotaoSair->setObjectName(QStringLiteral("pBotaoSair"));
    pBotaoInserir->setObjectName(QStringLiteral("pBotaoInserir"));
    pBotaoDeletar->setObjectName(QStringLiteral("pBotaoDeletar"));
    pDBGridFrasePA->horizontalHeader()->hide(); // no title row
    // The delete handler also accepts a row still being typed, so moving the focus to that button
    // must not post the row first.
    pDBGridFrasePA->MantemPendenteAoIrPara(pBotaoDeletar);
    pDBGridFrasePA->OnMudancaDosDados = [this] { AtualizaBotoes(); };

    auto *botoes = new QHBoxLayout;
    botoes->addWidget(pBotaoInserir);
    botoes->addWidget(pBotaoDeletar);
    botoes->addStretch();
    botoes->addWidget(pBotaoSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pLabelCabecalho);
    layout->addWidget(pDBGridFrasePA);
    layout->addLayout(botoes);
    resize(520, 360);

    // Qt makes push buttons in a dialog auto-default, and Enter pressed while editing could then
    // click one of them.
    for (QPushButton *b : {pBotaoSair, pBotaoInserir, pBotaoDeletar})
        b->setAutoDefault(false);
    SetButtonModalResult(pBotaoSair, platform::ui::mrOk);
    connect(pBotaoSair, &QPushButton::clicked, this, [this] { pBotaoSairClick(); });
    connect(pBotaoInserir, &QPushButton::clicked, this, [this] { pBotaoInserirClick(); });
    connect(pBotaoDeletar, &QPushButton::clicked, this, [this] { pBotaoDeletarClick(); });
}

void TpFrmBiblioRespostaPA::showEvent(QShowEvent *event)
{
    ModalDialog::showEvent(event);
    FormActivate();
}

void TpFrmBiblioRespostaPA::FormActivate()
{
    TClientDataSet &d = Frases();
    biblioteca::Executa(d, Unidade, __LINE__, [&] {
        // Filter and tag belong together: the filter decides which rows are seen, the tag which
        // group an appended row gets. With a different tag, a new row would fall outside the
        // filter.
        d.SetFilter(QStringLiteral("SuperGrupo = 'RespPA'"));
        d.SetFiltered(true);
        d.SetTag(TagRespostaPA);
    });
    AtualizaBotoes();
}

// Evaluated on every change of the phrase dataset, where the class library did it on each
// drawing of a cell.
void TpFrmBiblioRespostaPA::AtualizaBotoes()
{
    const TClientDataSet &d = Frases();
    pBotaoDeletar->setEnabled(d.Active() && !d.IsEmpty());
}

void TpFrmBiblioRespostaPA::pBotaoInserirClick()
{
    TClientDataSet &d = Frases();
    // Stays false when Append does not complete, so the focus moves to the grid only after a row
    // has been opened.
    bool inserido = false;
    biblioteca::Executa(d, Unidade, LinhaInserir, [&] {
        d.Append(); // the dataset gives it the group and a mnemonic from its tag
        inserido = true;
    });
    if (inserido)
        pDBGridFrasePA->setFocus();
}

void TpFrmBiblioRespostaPA::pBotaoDeletarClick()
{
    TClientDataSet &d = Frases();
    // Wider than the test in AtualizaBotoes: a dataset that counts as empty but is being edited is
    // let through too.
    if (d.Active() && (!d.IsEmpty() || biblioteca::Editando(d)))
        biblioteca::Executa(d, Unidade, LinhaDeletar, [&] { d.Delete(); }); // the dataset asks first
}

void TpFrmBiblioRespostaPA::pBotaoSairClick()
{
    biblioteca::GravaPendente(Frases(), Unidade, LinhaOk);
}

void TpFrmBiblioRespostaPA::keyPressEvent(QKeyEvent *event)
{
    // "&Ok" is also the Escape button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Going through click() runs the same handler and modal result as the mouse would. Escape
        // with a modifier, such as Shift, goes on to the base class.
        pBotaoSair->click();
        return;
    }
    ModalDialog::keyPressEvent(event);
}
