/*
 * Edits four groups of phrases on four tabs that all share one dataset. The tab index ties the
 * parts together: it picks the filter text, becomes the dataset's tag and picks the grid that gets
 * the focus after an insert. Changing the tab or showing the window runs Filtra, which switches
 * the shared dataset to that group, and the grids report data changes back to AtualizaBotoes. A
 * pending row is posted in done(), before the dialog closes.
 */
#include "patients/TpFrmBibliotecaDuasLinhas.h"

#include "patients/TGradeEditavel.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/ui/DBControlBindings.h"
#include "records/DataModuleKinvexFirebird.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace platform::db;

namespace {

const QString Unidade = QStringLiteral("frmBibliotecaDuasLinhas");
// Where the unit's database errors are reported from.
constexpr int LinhaFechar = 74;
constexpr int LinhaInserir = 115;
constexpr int LinhaDeletar = 128;
constexpr int LinhaTecla = 154;

// The group each page shows; its index is the dataset's tag for new rows.
const char *const Filtros[] = {"SuperGrupo = 'Indicação'", "SuperGrupo = 'Avaliação'", "SuperGrupo = 'Medicamen'",
                               "SuperGrupo = 'RiscoFam'"};

// Dereferences the data module on each call, so the module has to exist from the constructor until
// the window has closed.
TClientDataSet &Frases()
{
    return pDataModuleKinvexFirebird->pClientDataSetFrases;
}

} // namespace

// Builds the four pages through Pagina, which fills the grid and memo members. The delete button
// is created in the initializer list because Pagina already hands it to each grid.
TpFrmBibliotecaDuasLinhas::TpFrmBibliotecaDuasLinhas(QWidget *owner)
    : ModalDialog(owner), pPageControl(new QTabWidget(this)), pBotaoOk(new QPushButton(QStringLiteral("&Ok"), this)),
      pBotaoInserir(new QPushButton(QStringLiteral("&Inserir"), this)),
      pBotaoDeletar(new QPushButton(QStringLiteral("&Deletar"), this))
{
    setObjectName(QStringLiteral("pFrmBibliotecaDuasLinhas"));
    setWindowTitle(QString::fromUtf8("Edição das Bibliotecas"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    pBotaoOk->setObjectName(QStringLiteral("pBotaoOk"));
    pBotaoInserir->setObjectName(QStringLiteral("pBotaoInserir"));
    pBotaoDeletar->setObjectName(QStringLiteral("pBotaoDeletar"));
    // Pagina sets each of these later. Until then they are null rather than undefined.
    pDBMemoAvaliacao = pDBMemoMedicamentos = pDBMemoRiscoFamiliar = nullptr;

    // The order of these four calls fixes the tab indexes 0 to 3. It must match Filtros and the
    // grades array in pBotaoInserirClick, or a page would show one group and insert into another.
    pTabSheetIndicacao = Pagina(QString::fromUtf8("Indicações"), "Biblioteca de Frases para Indicações Clínicas",
                                pDBGridFraseIndicacao, "Frase", nullptr);
    pTabSheetAvaliacao = Pagina(QString::fromUtf8("Avaliações iniciais"),
                                "Biblioteca de Frases para Avaliação Clínica Inicial", pDBGridAvaliacao, "Mnemonico",
                                &pDBMemoAvaliacao);
    pTabSheetMedicamentos = Pagina(QStringLiteral("Medicamentos"), "Biblioteca de Frases para Medicamentos em Uso",
                                   pDBGridMedicamentos, "Mnemonico", &pDBMemoMedicamentos);
    pTabSheetFatoresDeRisco = Pagina(QStringLiteral("Fatores de risco familiar"),
                                     "Biblioteca de Frases para Fatores de Risco Familiar", pDBGridRiscoFamiliar,
                                     "Mnemonico", &pDBMemoRiscoFamiliar);
    pTabSheetIndicacao->setObjectName(QStringLiteral("pTabSheetIndicacao"));
    pTabSheetAvaliacao->setObjectName(QStringLiteral("pTabSheetAvaliacao"));
    pTabSheetMedicamentos->setObjectName(QStringLiteral("pTabSheetMedicamentos"));
    pTabSheetFatoresDeRisco->setObjectName(QStringLiteral("pTabSheetFatoresDeRisco"));
    pDBGridFraseIndicacao->setObjectName(QStringLiteral("pDBGridFraseIndicacao"));
    pDBGridAvaliacao->setObjectName(QStringLiteral("pDBGridAvaliacao"));
    pDBGridMedicamentos->setObjectName(QStringLiteral("pDBGridMedicamentos"));
    pDBGridRiscoFamiliar->setObjectName(QStringLiteral("pDBGridRiscoFamiliar"));
    pDBMemoAvaliacao->setObjectName(QStringLiteral("pDBMemoAvaliacao"));
    pDBMemoMedicamentos->setObjectName(QStringLiteral("pDBMemoMedicamentos"));
    pDBMemoRiscoFamiliar->setObjectName(QStringLiteral("pDBMemoRiscoFamiliar"));
    // The design's default page.
    pPageControl->setCurrentWidget(pTabSheetMedicamentos);

    auto *botoes = new QHBoxLayout;
    botoes->addWidget(pBotaoInserir);
    botoes->addWidget(pBotaoDeletar);
    botoes->addStretch();
    botoes->addWidget(pBotaoOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pPageControl);
    layout->addLayout(botoes);
    resize(560, 420);

    for (QPushButton *b : {pBotaoOk, pBotaoInserir, pBotaoDeletar})
        b->setAutoDefault(false);
    // Ok has no click handler of its own here, since posting the pending row is left to done().
    SetButtonModalResult(pBotaoOk, platform::ui::mrOk);
    connect(pBotaoInserir, &QPushButton::clicked, this, [this] { pBotaoInserirClick(); });
    connect(pBotaoDeletar, &QPushButton::clicked, this, [this] { pBotaoDeletarClick(); });
    // The page made active before the showing is filtered when the window shows.
    connect(pPageControl, &QTabWidget::currentChanged, this, [this] {
        if (isVisible())
            Filtra();
    });
}

// Builds one page and returns it, handing the grid back through grade. A null memo gives a page
// with the grid alone; otherwise the grid and a memo stand side by side and the memo is handed
// back too.
QWidget *TpFrmBibliotecaDuasLinhas::Pagina(const QString &nome, const char *cabecalho, TGradeEditavel *&grade,
                                           const char *campo, QPlainTextEdit **memo)
{
    // Created without a parent because addTab below gives it one, and with it an owner.
    auto *pagina = new QWidget;
    auto *rotulo = new QLabel(QString::fromUtf8(cabecalho), pagina);
    // The four grids are bound to the same dataset, so what a page shows depends on the filter in
    // force and not on its own grid.
    grade = new TGradeEditavel(pagina, Frases(), {{QString::fromUtf8(campo), QString(), {}}}, Unidade, LinhaTecla);
    grade->horizontalHeader()->hide(); // no title row
    grade->MantemPendenteAoIrPara(pBotaoDeletar);
    grade->OnMudancaDosDados = [this] { AtualizaBotoes(); };
    auto *layout = new QVBoxLayout(pagina);
    layout->addWidget(rotulo);
    if (!memo) {
        layout->addWidget(grade);
    } else {
        *memo = new QPlainTextEdit(pagina);
        // Grid and memo share the dataset, so the memo edits the phrase of the row that is current
        // in the mnemonic grid.
        new DBMemoBinding(*memo, Frases(), QStringLiteral("Frase"), MaximoCaracteresFrase);
        auto *colunas = new QHBoxLayout;
        auto *esquerda = new QVBoxLayout;
        esquerda->addWidget(new QLabel(QString::fromUtf8("Mnemônico"), pagina));
        esquerda->addWidget(grade);
        auto *direita = new QVBoxLayout;
        direita->addWidget(new QLabel(QStringLiteral("Frase"), pagina));
        direita->addWidget(*memo);
        colunas->addLayout(esquerda, 1);
        colunas->addLayout(direita, 1);
        layout->addLayout(colunas);
    }
    // The tab gets the next free index, which is why the order of the calls to Pagina matters.
    pPageControl->addTab(pagina, nome);
    return pagina;
}

void TpFrmBibliotecaDuasLinhas::showEvent(QShowEvent *event)
{
    ModalDialog::showEvent(event);
    // Needed on showing because the tab signal is ignored while the window is hidden, so a page
    // chosen beforehand has not been filtered yet.
    Filtra();
}

// The active page's group: its rows only, and new rows in it.
void TpFrmBibliotecaDuasLinhas::Filtra()
{
    // Qt gives -1 when there is no current tab. The range check also keeps the index inside the
    // four entries of Filtros.
    const int pagina = pPageControl->currentIndex();
    if (pagina < 0 || pagina > 3)
        return;
    TClientDataSet &d = Frases();
    biblioteca::Executa(d, Unidade, __LINE__, [&] {
        // The literals hold accented letters in UTF-8 and must be decoded as such to match the
        // stored group names. With the second tab active, pagina is 1: the filter becomes
        // SuperGrupo = 'Avaliação' and the tag 1.
        d.SetFilter(QString::fromUtf8(Filtros[pagina]));
        d.SetFiltered(true);
        d.SetTag(pagina);
    });
    AtualizaBotoes();
}

// Evaluated on every change of the phrase dataset, where the class library did it on each
// drawing of a cell.
void TpFrmBibliotecaDuasLinhas::AtualizaBotoes()
{
    const TClientDataSet &d = Frases();
    // Emptiness is judged after filtering, so the button is off on a page whose group has no rows
    // even when other groups have some.
    pBotaoDeletar->setEnabled(d.Active() && !d.IsEmpty());
}

void TpFrmBibliotecaDuasLinhas::pBotaoInserirClick()
{
    TClientDataSet &d = Frases();
    // Set after Append inside the guarded block, so a failed insert leaves it false and the focus
    // where it was.
    bool inserido = false;
    biblioteca::Executa(d, Unidade, LinhaInserir, [&] {
        d.Append(); // the dataset gives it the group and a mnemonic from its tag
        inserido = true;
    });
    if (!inserido)
        return;
    // Listed in tab order, so the current index picks the grid of the page in sight.
    TGradeEditavel *grades[] = {pDBGridFraseIndicacao, pDBGridAvaliacao, pDBGridMedicamentos, pDBGridRiscoFamiliar};
    const int pagina = pPageControl->currentIndex();
    if (pagina >= 0 && pagina <= 3)
        grades[pagina]->setFocus();
}

void TpFrmBibliotecaDuasLinhas::pBotaoDeletarClick()
{
    TClientDataSet &d = Frases();
    // A row being edited is accepted even when the dataset counts as empty, which the enabling
    // test of the button does not do.
    if (d.Active() && (!d.IsEmpty() || biblioteca::Editando(d)))
        biblioteca::Executa(d, Unidade, LinhaDeletar, [&] { d.Delete(); }); // the dataset asks first
}

void TpFrmBibliotecaDuasLinhas::done(int result)
{
    // Runs before the base call, so the row is posted while the modal showing has not yet ended.
    biblioteca::GravaPendente(Frases(), Unidade, LinhaFechar);
    ModalDialog::done(result);
}

void TpFrmBibliotecaDuasLinhas::keyPressEvent(QKeyEvent *event)
{
    // "&Ok" is also the Escape button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Takes the same way out as a click on Ok, and so reaches done() and its posting.
        pBotaoOk->click();
        return;
    }
    ModalDialog::keyPressEvent(event);
}
