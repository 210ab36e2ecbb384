/*
 * Builds a window of three tabbed pages, each a read-only grid bound to one of the data module's
 * datasets, with an edit and a delete button below it. The buttons, and a double-click on the
 * first two grids, lead to click handlers that pass through Edita or Exclui. Both check that the
 * page's button is enabled, so HabilitaBotoes, run at show and after each confirmed delete,
 * decides which actions can start. A delete works on the dataset's current row. Deleting a
 * ventilometry row also rewrites the threshold marks in the exam's record, because they are row
 * positions and later rows move up.
 */
#include "review/TpFrmTabela.h"

#include "platform/db/TClientDataSet.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "review/OperacaoNaTabela.h"
#include "review/TpFrmEdicaoTabela.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

using platform::db::TClientDataSet;
using platform::db::TDBGrid;

namespace {

constexpr const char *Unidade = "frmTabela";

// Dereferences the global pointer without a test, so the data module must exist before the form is
// constructed and for as long as its handlers can run.
TpDataModuleKinvexFirebird &Modulo()
{
    return *pDataModuleKinvexFirebird;
}

// The caption is decoded as UTF-8, so it may carry accents; the object name is read as Latin-1 and
// should stay plain ASCII.
QPushButton *Botao(QWidget *pai, const char *nome, const char *texto)
{
    auto *b = new QPushButton(QString::fromUtf8(texto), pai);
    b->setObjectName(QLatin1String(nome));
    // Qt makes push buttons in a dialog auto-default, which lets Enter press one of them. Turned
    // off, so that Enter does not start an edit or a delete by accident.
    b->setAutoDefault(false);
    return b;
}

// One page: its grid over the dataset with the columns given, the edit and delete buttons below.
TDBGrid *Pagina(QWidget *pagina, const char *nomeGrade, TClientDataSet &dataSet, std::vector<platform::db::TDBGridColumn> colunas,
                QPushButton *editar, QPushButton *deletar)
{
    auto *grade = new TDBGrid(pagina);
    grade->setObjectName(QLatin1String(nomeGrade));
    // Whole rows selected, before the grid takes the dataset's current row.
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->SetReadOnly(true);
    // Double-click is one of Qt's usual triggers for editing inside a cell. With no triggers it
    // stays free for the edit window, which the constructor connects to it.
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->horizontalHeader()->setDefaultSectionSize(76);
    grade->horizontalHeader()->setStretchLastSection(true);
    grade->SetColumns(std::move(colunas));
    grade->SetDataSet(&dataSet);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(editar);
    botoes->addWidget(deletar);
    botoes->addStretch();
    auto *layout = new QVBoxLayout(pagina);
    layout->addWidget(grade);
    // The button row was created without a parent; adding it here hands its ownership to the
    // page's layout.
    layout->addLayout(botoes);
    return grade;
}

QString T(const char *s)
{
    return QString::fromUtf8(s);
}

// The place a ventilatory threshold mark holds after row `excluida` (a position) was deleted:
// a later row moves up one, the deleted row itself is no longer marked.
int MarcaAposExclusao(int marca, int excluida)
{
    // A negative mark means no row is marked and passes through unchanged. With position 3
    // deleted, mark 5 becomes 4, mark 3 becomes -1 and mark 2 stays 2.
    if (marca < 0)
        return marca;
    if (marca == excluida)
        return -1;
    return marca > excluida ? marca - 1 : marca;
}

} // namespace

// The order matters: the pages come first because they are the buttons' parents, the buttons come
// before the grids because Pagina places them in its layout, and the connections come last because
// they need both. The grids keep pointing at the module's datasets, so the module must outlive
// this form.
TpFrmTabela::TpFrmTabela(QWidget *owner) : FormularioDaRevisao(owner)
{
    setObjectName(QStringLiteral("pFrmTabela"));
    setWindowTitle(QStringLiteral("Tabela de Resumo dos Registros"));
    resize(760, 480);
    TpDataModuleKinvexFirebird &m = Modulo();

    pPageControlTabela = new QTabWidget(this);
    pPageControlTabela->setObjectName(QStringLiteral("pPageControlTabela"));
    pTabSheetRegistrosECG = new QWidget(pPageControlTabela);
    pTabSheetRegistrosECG->setObjectName(QStringLiteral("pTabSheetRegistrosECG"));
    pTabSheetRegistrosPressao = new QWidget(pPageControlTabela);
    pTabSheetRegistrosPressao->setObjectName(QStringLiteral("pTabSheetRegistrosPressao"));
    pTabSheetVentilometria = new QWidget(pPageControlTabela);
    pTabSheetVentilometria->setObjectName(QStringLiteral("pTabSheetVentilometria"));
    pPageControlTabela->addTab(pTabSheetRegistrosECG, QStringLiteral("Registros de ECG"));
    pPageControlTabela->addTab(pTabSheetRegistrosPressao, T("Registros da Pressão"));
    pPageControlTabela->addTab(pTabSheetVentilometria, QStringLiteral("Ventilometria"));

    // The same captions and mnemonics serve all three pages. They do not clash, because Qt ignores
    // the shortcuts of widgets that are not visible and only one page shows at a time.
    const char *editar = "&Editar o registro selecionado";
    const char *deletar = "&Deletar o registro selecionado";
    pBotaoEditarRegistroECG = Botao(pTabSheetRegistrosECG, "pBotaoEditarRegistroECG", editar);
    pBotaoDeletarRegistroECG = Botao(pTabSheetRegistrosECG, "pBotaoDeletarRegistroECG", deletar);
    pBotaoEditarRegistroPressao = Botao(pTabSheetRegistrosPressao, "pBotaoEditarRegistroPressao", editar);
    pBotaoDeletarRegistroPressao = Botao(pTabSheetRegistrosPressao, "pBotaoDeletarRegistroPressao", deletar);
    pBotaoEditarRegistroVentilometria = Botao(pTabSheetVentilometria, "pBotaoEditarRegistroVentilometria", editar);
    pBotaoDeletarRegistroVentilometria = Botao(pTabSheetVentilometria, "pBotaoDeletarRegistroVentilometria", deletar);

    // Each entry gives the dataset's field name first and the caption second, so renaming a field
    // in the dataset means changing it here too.
    pDBGridTabelaRegistros = Pagina(pTabSheetRegistrosECG, "pDBGridTabelaRegistros", m.pClientDataSetRegistros,
                                    {{QStringLiteral("EstagioNome"), T("Estágio"), {}},
                                     {QStringLiteral("Tempo"), {}, {}},
                                     {QStringLiteral("Fc"), QStringLiteral("FC"), {}},
                                     {QStringLiteral("NivelPTJRitmo"), QStringLiteral("STJ"), {}},
                                     {QStringLiteral("NivelSTRitmo"), QStringLiteral("STY"), {}},
                                     {QStringLiteral("InclSTRitmo"), QStringLiteral("IncST"), {}},
                                     {QStringLiteral("AmplRRitmo"), QStringLiteral("AmpR"), {}},
                                     {QStringLiteral("Vo2"), QStringLiteral("VO2"), {}},
                                     {QStringLiteral("Met"), QStringLiteral("MET"), {}}},
                                    pBotaoEditarRegistroECG, pBotaoDeletarRegistroECG);
    pDBGridTabelaPressao = Pagina(pTabSheetRegistrosPressao, "pDBGridTabelaPressao", m.pClientDataSetRegistrosPressao,
                                  {{QStringLiteral("EstagioNome"), T("Estágio"), {}},
                                   {QStringLiteral("Tempo"), {}, {}},
                                   {QStringLiteral("Pas"), QStringLiteral("PAS"), {}},
                                   {QStringLiteral("Pad"), QStringLiteral("PAD"), {}},
                                   {QStringLiteral("Dp"), QStringLiteral("DP"), {}},
                                   {QStringLiteral("Fc"), QStringLiteral("FC"), {}}},
                                  pBotaoEditarRegistroPressao, pBotaoDeletarRegistroPressao);
    // This dataset spells its fields differently from the other two: Estagio instead of
    // EstagioNome, and FC instead of Fc. Entries cannot simply be copied between the pages.
    DBGrid1 = Pagina(pTabSheetVentilometria, "DBGrid1", m.pClientDataSetVentilometria,
                     {{QStringLiteral("Estagio"), T("Estágio"), {}},
                      {QStringLiteral("Tempo"), {}, {}},
                      {QStringLiteral("VE"), {}, {}},
                      {QStringLiteral("VC"), {}, {}},
                      {QStringLiteral("FreqResp"), QStringLiteral("FR"), {}},
                      {QStringLiteral("FC"), {}, {}}},
                     pBotaoEditarRegistroVentilometria, pBotaoDeletarRegistroVentilometria);

    pBotaoOk = Botao(this, "pBotaoOk", "&OK");
    SetButtonModalResult(pBotaoOk, platform::ui::mrOk);
    auto *rodape = new QHBoxLayout;
    rodape->addStretch();
    rodape->addWidget(pBotaoOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pPageControlTabela);
    layout->addLayout(rodape);

    connect(pBotaoEditarRegistroECG, &QPushButton::clicked, this, [this] { pBotaoEditarRegistroECGClick(); });
    connect(pBotaoEditarRegistroPressao, &QPushButton::clicked, this, [this] { pBotaoEditarRegistroPressaoClick(); });
    connect(pBotaoEditarRegistroVentilometria, &QPushButton::clicked, this,
            [this] { pBotaoEditarRegistroVentilometriaClick(); });
    connect(pBotaoDeletarRegistroECG, &QPushButton::clicked, this, [this] { pBotaoDeletarRegistroECGClick(); });
    connect(pBotaoDeletarRegistroPressao, &QPushButton::clicked, this, [this] { pBotaoDeletarRegistroPressaoClick(); });
    connect(pBotaoDeletarRegistroVentilometria, &QPushButton::clicked, this,
            [this] { pBotaoDeletarRegistroVentilometriaClick(); });
    // A double-click reaches the handler without going through the button, which is why Edita
    // tests the button's enabled state itself.
    connect(pDBGridTabelaRegistros, &QAbstractItemView::doubleClicked, this, [this] { pBotaoEditarRegistroECGClick(); });
    connect(pDBGridTabelaPressao, &QAbstractItemView::doubleClicked, this, [this] { pBotaoEditarRegistroPressaoClick(); });
}

TpFrmTabela::~TpFrmTabela() = default;

void TpFrmTabela::FormShow()
{
    HabilitaBotoes();
    // Returns to the first page before the ventilometry tab may be hidden, so the page being
    // hidden is never the current one.
    pPageControlTabela->setCurrentIndex(0);
    const bool ventilometria = pFrmDialogoConfigGerais != nullptr && pFrmDialogoConfigGerais->UtilizarVentilometria;
    // The index is looked up from the page widget instead of being fixed at 2, so the right tab is
    // hidden even if the tabs are reordered.
    const int pagina = pPageControlTabela->indexOf(pTabSheetVentilometria);
    pPageControlTabela->setTabEnabled(pagina, ventilometria);
    pPageControlTabela->setTabVisible(pagina, ventilometria);
}

void TpFrmTabela::HabilitaBotoes()
{
    TpDataModuleKinvexFirebird &m = Modulo();
    const struct {
        TClientDataSet &dados;
        QPushButton *editar, *deletar;
    } paginas[] = {
        {m.pClientDataSetRegistros, pBotaoEditarRegistroECG, pBotaoDeletarRegistroECG},
        {m.pClientDataSetRegistrosPressao, pBotaoEditarRegistroPressao, pBotaoDeletarRegistroPressao},
        {m.pClientDataSetVentilometria, pBotaoEditarRegistroVentilometria, pBotaoDeletarRegistroVentilometria},
    };
    for (const auto &p : paginas) {
        // A closed dataset counts as one without rows. Active is tested first, so IsEmpty is asked
        // only of an open dataset.
        const bool comLinhas = p.dados.Active() && !p.dados.IsEmpty();
        p.editar->setEnabled(comLinhas);
        p.deletar->setEnabled(comLinhas);
    }
}

void TpFrmTabela::Edita(QPushButton *botao, int tipo)
{
    if (!botao->isEnabled())
        return;
    // The editor lives only for this call. TipoTabela has to be set before ShowModal, which
    // returns when the editor closes; no row is passed, only the kind of table.
    TpFrmEdicaoTabela editor(this);
    editor.TipoTabela = tipo;
    editor.ShowModal();
}

void TpFrmTabela::pBotaoEditarRegistroECGClick()
{
    Edita(pBotaoEditarRegistroECG, TpFrmEdicaoTabela::TabelaECG);
}

void TpFrmTabela::pBotaoEditarRegistroPressaoClick()
{
    Edita(pBotaoEditarRegistroPressao, TpFrmEdicaoTabela::TabelaPressao);
}

void TpFrmTabela::pBotaoEditarRegistroVentilometriaClick()
{
    Edita(pBotaoEditarRegistroVentilometria, TpFrmEdicaoTabela::TabelaVentilometria);
}

// Returns what tabelas::Executa reported, or false if the delete never started. The ventilometry
// handler relies on this to move its marks only after a successful delete.
bool TpFrmTabela::Exclui(TClientDataSet &dataSet, QPushButton *botao, int linha)
{
    using namespace platform::ui;
    // The button shows the state at the last HabilitaBotoes, so the dataset itself is tested as
    // well before the user is asked.
    if (!botao->isEnabled() || !dataSet.Active() || dataSet.IsEmpty())
        return false;
    // Anything other than an explicit Yes keeps the row.
    if (MessageBox(platform::text::StrId(90200), QStringLiteral("Kinvex"), MessageIcon::Question,
                   MessageButtons::YesNo) != mrYes)
        return false;
    const bool excluido = tabelas::Executa(dataSet, Unidade, linha, [&] { dataSet.Delete(); });
    // Runs whether or not the delete succeeded. When the last row has gone, this disables both
    // buttons of the page, and the next attempt stops at the first test above.
    HabilitaBotoes();
    return excluido;
}

void TpFrmTabela::pBotaoDeletarRegistroECGClick()
{
    Exclui(Modulo().pClientDataSetRegistros, pBotaoDeletarRegistroECG, 98);
}

void TpFrmTabela::pBotaoDeletarRegistroPressaoClick()
{
    Exclui(Modulo().pClientDataSetRegistrosPressao, pBotaoDeletarRegistroPressao, 120);
}

void TpFrmTabela::pBotaoDeletarRegistroVentilometriaClick()
{
    TpDataModuleKinvexFirebird &m = Modulo();
    TClientDataSet &ventilometria = m.pClientDataSetVentilometria;
    // The threshold marks are positions in the rows' order: the deleted row's position.
    const int posicao = ventilometria.Active() ? ventilometria.RecNo() - 1 : -1;
    // Exclui comes first in the condition, so the delete is attempted even when the position is
    // unknown; in that case the marks are left alone.
    if (!Exclui(ventilometria, pBotaoDeletarRegistroVentilometria, 155) || posicao < 0)
        return;
    TClientDataSet &exame = m.pClientDataSetErgometrias;
    if (!exame.Active() || exame.IsEmpty())
        return;
    tabelas::Executa(exame, Unidade, 155, [&] {
        // The new values are collected before anything is written, so the exam's record is not
        // touched when no mark moves. With marks at 2 and 6 and position 4 deleted, only the
        // second is collected, as 5.
        std::vector<std::pair<platform::db::TField *, int>> novas;
        for (const char *nome : {"NroRegistroLA", "NroRegistroLAII"}) {
            platform::db::TField &marca = exame.FieldByName(QLatin1String(nome));
            // A null field is a threshold that was never marked; it stays null instead of being
            // read as a number.
            if (marca.IsNull())
                continue;
            const int nova = MarcaAposExclusao(marca.AsInteger(), posicao);
            if (nova != marca.AsInteger()) {
                novas.emplace_back(&marca, nova);
            }
        }
        if (novas.empty())
            return;
        // Edit is called only from browse state. A record already being edited or inserted keeps
        // its pending changes, and the Post below stores them together with the marks.
        if (exame.State() == platform::db::TDataSetState::dsBrowse)
            exame.Edit();
        // A mark whose own row was deleted is written as -1, not as null.
        for (auto &[marca, nova] : novas)
            marca->SetAsInteger(nova);
        exame.Post();
    });
}
