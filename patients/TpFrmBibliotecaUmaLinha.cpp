/*
 * Edits four catalogues on four tabs, each with its own dataset in the data module.
 * dataSetDaPagina_ points to the dataset of the active tab; it is set when the window shows and
 * moved when the tab changes, after the old page's pending row was sent for posting. Insert,
 * delete and the closing checks work through that pointer. Physicians take a separate path: they
 * are entered in another dialog and are deleted only after a query finds no exam that uses them.
 */
#include "patients/TpFrmBibliotecaUmaLinha.h"

#include "patients/TGradeEditavel.h"
#include "patients/TpFrmAlteracaoResponsavel.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/Transaction.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace platform::db;
using platform::text::StrId;

namespace {

const QString Unidade = QStringLiteral("frmBiblioSimples");
// Where the unit's database errors are reported from.
constexpr int LinhaInserir = 81;
constexpr int LinhaDeletarResponsavel = 110;
constexpr int LinhaConsultaResponsavel = 123;
constexpr int LinhaTecla = 205;

// The values are tab indexes and must follow the order in which the constructor calls Pagina. They
// are compared with currentIndex() and used as cases in DataSetDe and GradeDe.
enum Paginas { PaginaConvenios, PaginaResponsaveis, PaginaSolicitantes, PaginaTitulos };

// Hands out a reference without a null check, so the data module must exist before this window is
// constructed.
TpDataModuleKinvexFirebird &Modulo()
{
    return *pDataModuleKinvexFirebird;
}

} // namespace

TpFrmBibliotecaUmaLinha::TpFrmBibliotecaUmaLinha(QWidget *owner)
    : ModalDialog(owner), pPageControl(new QTabWidget(this)), pBotaoOk(new QPushButton(QStringLiteral("&Ok"), this)),
      pBotaoInserir(new QPushButton(QStringLiteral("&Inserir"), this)),
      pBotaoDeletar(new QPushButton(QStringLiteral("&Deletar"), this)),
      pBotaoAlterar(new QPushButton(QStringLiteral("Alterar"), this))
{
    setObjectName(QStringLiteral("pFrmBibliotecaUmaLinha"));
    setWindowTitle(QString::fromUtf8("Edição das Bibliotecas"));
    // Only a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    pPageControl->setObjectName(QStringLiteral("pPageControl"));
    pBotaoOk->setObjectName(QStringLiteral("pBotaoOk"));
    pBotaoInserir->setObjectName(QStringLiteral("pBotaoInserir"));
    pBotaoDeletar->setObjectName(QStringLiteral("pBotaoDeletar"));
    pBotaoAlterar->setObjectName(QStringLiteral("pBotaoAlterar"));

    TpDataModuleKinvexFirebird &m = Modulo();
    // These four calls run in the order of the Paginas enum, since each one appends its tab at the
    // next index.
    pTabSheetConvenios = Pagina(QString::fromUtf8("Convênios"), "Relação de Convênios", pDBGridConvenios,
                                m.pClientDataSetConvenios, "Nome", QStringLiteral("Nome"));
    pTabSheetResponsaveis = Pagina(QString::fromUtf8("Responsáveis"), "Relação de Médicos Responsáveis",
                                   pDBGridResponsaveis, m.pClientDataSetResponsaveis, "Nome", QStringLiteral("Nome"));
    pTabSheetSolicitantes = Pagina(QStringLiteral("Solicitantes"), "Relação de Médicos Solicitantes", pDBGridSolicitantes,
                                   m.pClientDataSetSolicitantes, "Nome", QStringLiteral("Nome"));
    pTabSheetTitulosDoRelatorio = Pagina(QString::fromUtf8("Títulos do Exame"), "Relação de Títulos do Exame",
                                         pDBGridTitulosDoRelatorio, m.pClientDataSetTitulosDoRelatorio, "Titulo",
                                         QString::fromUtf8("Título"));
    pTabSheetConvenios->setObjectName(QStringLiteral("pTabSheetConvenios"));
    pTabSheetResponsaveis->setObjectName(QStringLiteral("pTabSheetResponsaveis"));
    pTabSheetSolicitantes->setObjectName(QStringLiteral("pTabSheetSolicitantes"));
    pTabSheetTitulosDoRelatorio->setObjectName(QStringLiteral("pTabSheetTitulosDoRelatorio"));
    pDBGridConvenios->setObjectName(QStringLiteral("pDBGridConvenios"));
    pDBGridSolicitantes->setObjectName(QStringLiteral("pDBGridSolicitantes"));
    pDBGridTitulosDoRelatorio->setObjectName(QStringLiteral("pDBGridTitulosDoRelatorio"));
    // Physicians carry a CRM and a signature: they are edited in their own dialog.
    pDBGridResponsaveis->setObjectName(QStringLiteral("pDBGridResponsaveis"));
    // Replaces the single column that Pagina gave this grid.
    pDBGridResponsaveis->SetColumns({{QStringLiteral("Nome"), QStringLiteral("Nome"), {}},
                                     {QStringLiteral("CRM"), QStringLiteral("CRM"), {}}});
    pDBGridResponsaveis->SetReadOnly(true);
    // The name takes the spare width. Stretching of the last section is turned off so that the CRM
    // column keeps its own size.
    pDBGridResponsaveis->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    pDBGridResponsaveis->horizontalHeader()->setStretchLastSection(false);
    // Double-clicking a physician does the same as the Alterar button, because the cells
    // themselves cannot be edited.
    connect(pDBGridResponsaveis, &QAbstractItemView::doubleClicked, this, [this] { pBotaoAlterarClick(); });
    // The design's default page.
    pPageControl->setCurrentWidget(pTabSheetTitulosDoRelatorio);

    auto *botoes = new QHBoxLayout;
    botoes->addWidget(pBotaoInserir);
    botoes->addWidget(pBotaoDeletar);
    botoes->addWidget(pBotaoAlterar);
    botoes->addStretch();
    botoes->addWidget(pBotaoOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pPageControl);
    layout->addLayout(botoes);
    resize(460, 380);

    for (QPushButton *b : {pBotaoOk, pBotaoInserir, pBotaoDeletar, pBotaoAlterar})
        b->setAutoDefault(false);
    // Stays off until AtualizaBotoes first runs, on showing, and finds the physicians' page
    // active.
    pBotaoAlterar->setEnabled(false);
    // Ok gets no automatic modal result, unlike in the two phrase windows. The handler sets it
    // itself, after the pending row has been accepted.
    connect(pBotaoOk, &QPushButton::clicked, this, [this] { pBotaoOkClick(); });
    connect(pBotaoInserir, &QPushButton::clicked, this, [this] { pBotaoInserirClick(); });
    connect(pBotaoDeletar, &QPushButton::clicked, this, [this] { pBotaoDeletarClick(); });
    connect(pBotaoAlterar, &QPushButton::clicked, this, [this] { pBotaoAlterarClick(); });
    // The page made active before the showing is taken when the window shows.
    connect(pPageControl, &QTabWidget::currentChanged, this, [this](int pagina) {
        if (isVisible())
            PageControlChange(pagina);
    });
}

// Builds one page around its own dataset and hands the grid back through grade. The delete button
// must already exist, as each grid is given it here.
QWidget *TpFrmBibliotecaUmaLinha::Pagina(const QString &nome, const char *cabecalho, TGradeEditavel *&grade,
                                         TClientDataSet &dataSet, const char *campo, const QString &titulo)
{
    auto *pagina = new QWidget;
    auto *rotulo = new QLabel(QString::fromUtf8(cabecalho), pagina);
    grade = new TGradeEditavel(pagina, dataSet, {{QString::fromUtf8(campo), titulo, {}}}, Unidade, LinhaTecla);
    // "&Deletar" cancels a row being typed itself.
    grade->MantemPendenteAoIrPara(pBotaoDeletar);
    // The callback does not say which dataset changed. AtualizaBotoes looks at the active page's
    // dataset, so a change on a hidden page cannot enable the button wrongly.
    grade->OnMudancaDosDados = [this] { AtualizaBotoes(); };
    auto *layout = new QVBoxLayout(pagina);
    layout->addWidget(rotulo);
    layout->addWidget(grade);
    pPageControl->addTab(pagina, nome);
    return pagina;
}

// Maps a tab index to a dataset owned by the data module. An index outside the four pages, such as
// -1 for no tab, gives null, and callers have to allow for that.
TClientDataSet *TpFrmBibliotecaUmaLinha::DataSetDe(int pagina) const
{
    TpDataModuleKinvexFirebird &m = Modulo();
    switch (pagina) {
    case PaginaConvenios: return &m.pClientDataSetConvenios;
    case PaginaResponsaveis: return &m.pClientDataSetResponsaveis;
    case PaginaSolicitantes: return &m.pClientDataSetSolicitantes;
    case PaginaTitulos: return &m.pClientDataSetTitulosDoRelatorio;
    default: return nullptr;
    }
}

// The counterpart of DataSetDe for the grids, with the same indexes and the same null result for
// an unknown page.
TGradeEditavel *TpFrmBibliotecaUmaLinha::GradeDe(int pagina) const
{
    switch (pagina) {
    case PaginaConvenios: return pDBGridConvenios;
    case PaginaResponsaveis: return pDBGridResponsaveis;
    case PaginaSolicitantes: return pDBGridSolicitantes;
    case PaginaTitulos: return pDBGridTitulosDoRelatorio;
    default: return nullptr;
    }
}

void TpFrmBibliotecaUmaLinha::showEvent(QShowEvent *event)
{
    ModalDialog::showEvent(event);
    FormActivate();
}

void TpFrmBibliotecaUmaLinha::FormActivate()
{
    // Posts nothing, unlike PageControlChange, because no page is being left when the window
    // shows.
    dataSetDaPagina_ = DataSetDe(pPageControl->currentIndex());
    AtualizaBotoes();
}

void TpFrmBibliotecaUmaLinha::PageControlChange(int pagina)
{
    // The tab has already changed when this runs, but the pointer still names the page being left.
    // Moving the pointer first would look for the pending row in the wrong dataset.
    if (dataSetDaPagina_)
        biblioteca::GravaPendente(*dataSetDaPagina_, Unidade, __LINE__);
    dataSetDaPagina_ = DataSetDe(pagina);
    AtualizaBotoes();
}

// Evaluated on every change of a page's dataset, where the class library did it on each
// drawing of a cell.
void TpFrmBibliotecaUmaLinha::AtualizaBotoes()
{
    const TClientDataSet *d = dataSetDaPagina_;
    // The pointer is null until the first showing, and that counts as nothing to delete.
    pBotaoDeletar->setEnabled(d && d->Active() && !d->IsEmpty());
    pBotaoAlterar->setEnabled(pPageControl->currentIndex() == PaginaResponsaveis);
}

void TpFrmBibliotecaUmaLinha::pBotaoInserirClick()
{
    if (!dataSetDaPagina_)
        return;
    TClientDataSet &d = *dataSetDaPagina_;
    // Tells a completed Append from one that failed inside Executa. Without a new row, neither the
    // focus nor the physician dialog is touched.
    bool inserido = false;
    biblioteca::Executa(d, Unidade, LinhaInserir, [&] {
        d.Append();
        inserido = true;
    });
    if (!inserido)
        return;
    if (TGradeEditavel *g = GradeDe(pPageControl->currentIndex()))
        g->setFocus();
    // The physicians' grid is read-only, so the new row is filled in through the dialog while it
    // is still pending.
    if (pPageControl->currentIndex() == PaginaResponsaveis && pFrmAlteracaoResponsavel)
        pFrmAlteracaoResponsavel->ShowModal();
}

void TpFrmBibliotecaUmaLinha::pBotaoDeletarClick()
{
    if (!dataSetDaPagina_)
        return;
    if (pPageControl->currentIndex() == PaginaResponsaveis) {
        DeletaResponsavel();
        return;
    }
    TClientDataSet &d = *dataSetDaPagina_;
    // A row being typed is cancelled instead of deleted: pressing Inserir and then Deletar drops
    // the new row. A delete is tried only when nothing is being edited.
    if (biblioteca::Editando(d))
        biblioteca::Executa(d, Unidade, __LINE__, [&] { d.Cancel(); });
    else if (d.Active() && !d.IsEmpty())
        biblioteca::Executa(d, Unidade, __LINE__, [&] { d.Delete(); }); // the dataset asks first
}

// Refuses to delete a physician whom an exam still refers to. pBotaoDeletarClick has checked that
// dataSetDaPagina_ is set before calling this.
void TpFrmBibliotecaUmaLinha::DeletaResponsavel()
{
    TClientDataSet &d = *dataSetDaPagina_;
    if (!d.Active() || d.IsEmpty())
        return;
    bool usado = false;
    try {
        const int id = d.FieldByName(QStringLiteral("ID")).AsInteger();
        // The physician counts as used when the query returns at least one row. With three exams
        // for this ID the list is not empty and usado becomes true; with none it stays false. A
        // read-only transaction is enough, as nothing is written.
        usado = !inTransaction(
                     Modulo().pDatabaseKinvex,
                     [id](Transaction &t) {
                         Statement s(t, QStringLiteral("SELECT * FROM EXAMES WHERE ID_RESPONSAVEL=:ID"));
                         s.setParam(QStringLiteral("ID"), std::int32_t(id));
                         return s.fetchAll();
                     },
                     Transaction::Access::ReadOnly)
                     .empty();
    } catch (const EDatabaseError &erro) {
        // If the query fails, it is unknown whether exams refer to the physician, so the deletion
        // is given up after the error is shown.
        Modulo().MostraErroBaseDeDados(erro, d, Unidade, LinhaConsultaResponsavel);
        return;
    }
    if (usado) {
        platform::ui::MessageBox(StrId(41333), StrId(47322), platform::ui::MessageIcon::None,
                                 platform::ui::MessageButtons::Ok);
        return;
    }
    biblioteca::Executa(d, Unidade, LinhaDeletarResponsavel, [&] { d.Delete(); }); // the dataset asks first
}

void TpFrmBibliotecaUmaLinha::pBotaoAlterarClick()
{
    // The check is needed for calls that do not come from the button, which is enabled on this
    // page alone.
    if (pPageControl->currentIndex() != PaginaResponsaveis || !pFrmAlteracaoResponsavel)
        return;
    TClientDataSet &d = Modulo().pClientDataSetResponsaveis;
    pFrmAlteracaoResponsavel->ShowModal();
    // Runs whatever result the dialog gave, so that the grid shows the rows as they are stored
    // now.
    biblioteca::Executa(d, Unidade, __LINE__, [&] { d.Refresh(); });
}

void TpFrmBibliotecaUmaLinha::pBotaoOkClick()
{
    // With no dataset chosen there is nothing to post and the window simply closes with mrOk.
    if (dataSetDaPagina_ && !biblioteca::GravaPendente(*dataSetDaPagina_, Unidade, __LINE__))
        return; // refused, and said why: the window stays open
    SetModalResult(platform::ui::mrOk);
}

void TpFrmBibliotecaUmaLinha::keyPressEvent(QKeyEvent *event)
{
    // "&Ok" is also the Escape button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape does not discard a pending row: it is posted as with Ok, and a refusal keeps the
        // window open.
        pBotaoOk->click();
        return;
    }
    ModalDialog::keyPressEvent(event);
}

// Guards the ways of closing that do not pass through pBotaoOkClick, such as the close box. After
// Ok the posting is tried here once more, when the row has already been accepted.
void TpFrmBibliotecaUmaLinha::done(int result)
{
    if (dataSetDaPagina_ && !biblioteca::GravaPendente(*dataSetDaPagina_, Unidade, __LINE__)) {
        // Clears the result of the refused close, so that the window can go on and be closed later
        // with a new one.
        SetModalResult(platform::ui::mrNone);
        return;
    }
    ModalDialog::done(result);
}
