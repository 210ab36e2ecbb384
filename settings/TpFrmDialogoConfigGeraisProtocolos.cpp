// The "Protocolos" page of the general settings dialog: the protocol library of each ergometer
// with its stages, the active protocol of each ergometer, the factory restore and the page's
// other buttons. The rows live in the data module's datasets, whose rules (defaults, refusals,
// the delete cascade, writing at once) run underneath; the page adds what the user does with
// them.

#include "settings/TpFrmDialogoConfigGerais.h"

#include "components/TKinvex.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalResult.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/EChaveNaoEncontrada.h"
#include "settings/TpFrmConfigurarPA.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace platform::db;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::ui::MessageBox;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;

namespace {

// Passed to the data module with each database error reported from this page, together with the
// source line, so that the report says where it came from.
const QString Unidade = QStringLiteral("TpFrmDialogoConfigGerais");

// For literals with accented letters, such as the "á" of "Estágios": the bytes are read as UTF-8.
// Plain ASCII texts can use QStringLiteral instead.
QString Texto(const char *utf8) { return QString::fromUtf8(utf8); }

// The comparison is exact and case-sensitive. An empty type, as read from a row not yet filled in,
// counts as a staged protocol because it matches neither word.
bool RampaOuManual(const QString &tipo)
{
    return tipo == QLatin1String("Rampa") || tipo == QLatin1String("Manual");
}

// True while the current row holds changes that are neither posted nor cancelled. The key and exit
// handlers test it before they post, and the delete button uses it to choose its path.
bool Editando(const TClientDataSet &d)
{
    return d.State() == TDataSetState::dsEdit || d.State() == TDataSetState::dsInsert;
}

// A null field and an empty text are treated alike, so a cell that was typed in and then cleared
// again counts as blank.
bool Vazio(const TField &campo)
{
    return campo.IsNull() || campo.AsString().isEmpty();
}

// Reads the current row only, so the answer changes as soon as the dataset moves. Code that needs
// a value after a delete or a search must take it beforehand.
QString Campo(const TClientDataSet &d, const char *nome)
{
    return d.FieldByName(QString::fromLatin1(nome)).AsString();
}

// A refusal of the protocol rules, shown with the caption of the grid or button concerned.
void MostraRecusa(const EChaveNaoEncontrada &recusa, StrId titulo)
{
    MessageBox(platform::text::fromCp1252(recusa.what()), titulo, MessageIcon::None, MessageButtons::Ok);
}

// Block-read mode: no display refresh and no scroll events until it ends.
class LeituraEmBloco {
public:
    // The constructor and the destructor form a pair, so a function that holds one of these can
    // return or throw from the middle and the controls still come back. The datasets are released
    // in the reverse order.
    LeituraEmBloco(TClientDataSet &a, TClientDataSet &b) : a_(a), b_(b)
    {
        a_.DisableControls();
        b_.DisableControls();
    }
    ~LeituraEmBloco()
    {
        b_.EnableControls();
        a_.EnableControls();
    }
    // A copy would run the destructor a second time and enable the controls once more than they
    // were disabled.
    LeituraEmBloco(const LeituraEmBloco &) = delete;
    LeituraEmBloco &operator=(const LeituraEmBloco &) = delete;

private:
    // Held by reference, so both datasets must outlive the block.
    TClientDataSet &a_, &b_;
};

// Builds one grid of the page. Each column gives the field name, the title and the list of
// choices, which is empty for free typing. The parent widget owns the grid, so the page never
// deletes it. With redimensiona false the user cannot drag the column widths.
TDBGrid *Grade(QWidget *pai, const char *nome, std::vector<TDBGridColumn> colunas, bool redimensiona = true)
{
    auto *grade = new TDBGrid(pai);
    grade->setObjectName(QString::fromLatin1(nome));
    grade->SetColumns(std::move(colunas));
    grade->horizontalHeader()->setSectionResizeMode(redimensiona ? QHeaderView::Interactive : QHeaderView::Fixed);
    grade->horizontalHeader()->setDefaultSectionSize(112);
    grade->setMinimumHeight(120);
    return grade;
}

// The object name lets the button be found by name. An ampersand in the text marks the shortcut
// letter, so these letters should stay distinct within the page.
QPushButton *Botao(QWidget *pai, const char *nome, const char *texto)
{
    auto *botao = new QPushButton(Texto(texto), pai);
    botao->setObjectName(QString::fromLatin1(nome));
    return botao;
}

} // namespace

// ---- The page and its bindings ----

void TpFrmDialogoConfigGerais::CriaProtocolos()
{
    // Builds the widgets and connects their events, but touches no dataset. That is left to
    // LigaProtocolos, so the page can be created before the data module is known.
    QWidget *p = pTabSheetProtocolos = new QWidget(pPageControlConfig);
    p->setObjectName(QStringLiteral("pTabSheetProtocolos"));
    pPageControlConfig->addTab(p, QStringLiteral("Protocolos"));
    auto *layout = new QGridLayout(p);

    // "Rampa" and "Manual" are the same words that RampaOuManual compares with. A change of
    // spelling here must be made there too, or ramp protocols would be shown in the stage grids.
    const QStringList tipos{Texto("Estágios"), QStringLiteral("Rampa"), QStringLiteral("Manual")};
    pGroupBoxTabelaNomesProtocolos = new QGroupBox(Texto("Protocolos disponíveis (esteira rolante)"), p);
    pGroupBoxTabelaNomesProtocolos->setObjectName(QStringLiteral("pGroupBoxTabelaNomesProtocolos"));
    auto *ln = new QVBoxLayout(pGroupBoxTabelaNomesProtocolos);
    pDBGridNomesProtocolosEsteira =
        Grade(pGroupBoxTabelaNomesProtocolos, "pDBGridNomesProtocolosEsteira",
              {{QStringLiteral("Nome"), QStringLiteral("Nome"), {}},
               {QStringLiteral("Tipo"), QStringLiteral("Tipo"), tipos},
               {QStringLiteral("Tipo_Velocidade"), QStringLiteral("Velocidade"), {QStringLiteral("mph"), QStringLiteral("km/h")}}});
    // Both name grids edit the same Tipo_Velocidade field. Its choices are mph and km/h for the
    // treadmill and W and kgfm for the bicycle, so the meaning of the field depends on the
    // ergometer of the row.
    pDBGridNomesProtocolosBicicleta =
        Grade(pGroupBoxTabelaNomesProtocolos, "pDBGridNomesProtocolosBicicleta",
              {{QStringLiteral("Nome"), QStringLiteral("Nome"), {}},
               {QStringLiteral("Tipo"), QStringLiteral("Tipo"), tipos},
               {QStringLiteral("Tipo_Velocidade"), QStringLiteral("Unidade"), {QStringLiteral("W"), QStringLiteral("kgfm")}}});
    // The page starts in its treadmill form. FiltraProtocolosPorErgometro and MostraGradesEstagios
    // swap the grids later.
    pDBGridNomesProtocolosBicicleta->hide();
    for (TDBGrid *g : {pDBGridNomesProtocolosEsteira, pDBGridNomesProtocolosBicicleta})
        g->setColumnWidth(0, 150);
    ln->addWidget(pDBGridNomesProtocolosEsteira);
    ln->addWidget(pDBGridNomesProtocolosBicicleta);
    auto *bn = new QHBoxLayout;
    pBotaoAdicionaProtocolo = Botao(pGroupBoxTabelaNomesProtocolos, "pBotaoAdicionaProtocolo", "&Adicionar protocolo");
    pBotaoApagaProtocolo = Botao(pGroupBoxTabelaNomesProtocolos, "pBotaoApagaProtocolo", "&Deletar  protocolo");
    bn->addWidget(pBotaoAdicionaProtocolo);
    bn->addWidget(pBotaoApagaProtocolo);
    ln->addLayout(bn);
    layout->addWidget(pGroupBoxTabelaNomesProtocolos, 0, 0);

    pGroupBoxEstagios = new QGroupBox(Texto("Estágios"), p);
    pGroupBoxEstagios->setObjectName(QStringLiteral("pGroupBoxEstagios"));
    auto *le = new QVBoxLayout(pGroupBoxEstagios);
    // The order of the columns matters: titles are changed by position. Velocidade is column 1 in
    // the two stage grids and column 0 in the two ramp grids, and the title methods below use
    // exactly these numbers.
    pDBGridProtocoloEsteira = Grade(pGroupBoxEstagios, "pDBGridProtocoloEsteira",
                                    {{QStringLiteral("Tempo"), QStringLiteral("Tempo"), {}},
                                     {QStringLiteral("Velocidade"), QStringLiteral("Velocidade (mph)"), {}},
                                     {QStringLiteral("Elevacao"), Texto("Elevação (%)"), {}}});
    pDBGridProtocoloEsteiraRampa = Grade(pGroupBoxEstagios, "pDBGridProtocoloEsteiraRampa",
                                         {{QStringLiteral("Velocidade"), QStringLiteral("Vel Ini (km/h)"), {}},
                                          {QStringLiteral("Elevacao"), QStringLiteral("El Ini (%)"), {}},
                                          {QStringLiteral("Tempo"), QStringLiteral("Tempo Reg"), {}},
                                          {QStringLiteral("TempoRampaProva"), QStringLiteral("Tempo Prova"), {}}});
    // The bicycle grids reuse the treadmill's fields: Velocidade holds the load and Elevacao the
    // rpm. That is why titles and display formats have to change with the ergometer.
    pDBGridProtocoloBicicleta = Grade(pGroupBoxEstagios, "pDBGridProtocoloBicicleta",
                                      {{QStringLiteral("Tempo"), QStringLiteral("Tempo"), {}},
                                       {QStringLiteral("Velocidade"), QStringLiteral("Carga"), {}},
                                       {QStringLiteral("Elevacao"), QStringLiteral("rpm"), {}}});
    pDBGridProtocoloBicicletaRampa = Grade(pGroupBoxEstagios, "pDBGridProtocoloBicicletaRampa",
                                           {{QStringLiteral("Velocidade"), QStringLiteral("Carga Ini"), {}},
                                            {QStringLiteral("Elevacao"), QStringLiteral("rpm"), {}},
                                            {QStringLiteral("Tempo"), QStringLiteral("Tempo Reg"), {}},
                                            {QStringLiteral("TempoRampaProva"), QStringLiteral("Tempo Prova"), {}}},
                                           false);
    // All four stage grids share one place in the layout. They are hidden first so that a single
    // one can be shown there.
    for (TDBGrid *g : {pDBGridProtocoloEsteira, pDBGridProtocoloEsteiraRampa, pDBGridProtocoloBicicleta,
                       pDBGridProtocoloBicicletaRampa}) {
        le->addWidget(g);
        g->hide();
    }
    pDBGridProtocoloEsteira->show();
    auto *be = new QHBoxLayout;
    pBotaoAdicionaEstagio = Botao(pGroupBoxEstagios, "pBotaoAdicionaEstagio", "Adicio&nar estágio");
    pBotaoApagaEstagio = Botao(pGroupBoxEstagios, "pBotaoApagaEstagio", "Deletar estági&o");
    be->addWidget(pBotaoAdicionaEstagio);
    be->addWidget(pBotaoApagaEstagio);
    le->addLayout(be);
    layout->addWidget(pGroupBoxEstagios, 0, 1);

    pGroupBoxProtocoloAtivo = new QGroupBox(QStringLiteral("Protocolo ativo"), p);
    pGroupBoxProtocoloAtivo->setObjectName(QStringLiteral("pGroupBoxProtocoloAtivo"));
    auto *la = new QVBoxLayout(pGroupBoxProtocoloAtivo);
    pEditProtocoloDefault = new QLineEdit(pGroupBoxProtocoloAtivo);
    pEditProtocoloDefault->setObjectName(QStringLiteral("pEditProtocoloDefault"));
    // The box only mirrors the active protocol. It is filled by code, and the choice itself is
    // made with the button below it.
    pEditProtocoloDefault->setReadOnly(true);
    pBotaoDefineProtocoloDefault =
        Botao(pGroupBoxProtocoloAtivo, "pBotaoDefineProtocoloDefault", "&Marcar como protocolo padrão");
    pBotaoDefaultProtocolos = Botao(pGroupBoxProtocoloAtivo, "pBotaoDefaultProtocolos", "&Restaurar protocolos de fábrica");
    la->addWidget(pEditProtocoloDefault);
    la->addWidget(pBotaoDefineProtocoloDefault);
    la->addWidget(pBotaoDefaultProtocolos);
    la->addStretch();
    layout->addWidget(pGroupBoxProtocoloAtivo, 1, 0);

    auto *direita = new QVBoxLayout;
    auto *treinamento = new QGroupBox(Texto("Treinamento e recuperação"), p);
    auto *lt = new QVBoxLayout(treinamento);
    pCheckBoxTreinamento = new QCheckBox(QStringLiteral("&Utilizar treinamento"), treinamento);
    pCheckBoxTreinamento->setObjectName(QStringLiteral("pCheckBoxTreinamento"));
    pBotaoConfiguraRecuperacao = Botao(treinamento, "pBotaoConfiguraRecuperacao", "Con&figurar  recuperação");
    lt->addWidget(pCheckBoxTreinamento);
    lt->addWidget(pBotaoConfiguraRecuperacao);
    direita->addWidget(treinamento);
    auto *formula = new QGroupBox(Texto("Fórmula para cálculo de VO2Max"), p);
    auto *lf = new QVBoxLayout(formula);
    pLabelNomeFormula = new QLabel(formula);
    pLabelNomeFormula->setObjectName(QStringLiteral("pLabelNomeFormula"));
    pBotaoConfigurarFormulaVO2 = Botao(formula, "pBotaoConfigurarFormulaVO2", "Configurar");
    lf->addWidget(pLabelNomeFormula);
    lf->addWidget(pBotaoConfigurarFormulaVO2);
    direita->addWidget(formula);
    pBotaoAvisos = Botao(p, "pBotaoAvisos", "Avisos");
    direita->addWidget(pBotaoAvisos);
    direita->addStretch();
    layout->addLayout(direita, 1, 1);

    connect(pBotaoAdicionaProtocolo, &QPushButton::clicked, this, [this] { pBotaoAdicionaProtocoloClick(); });
    connect(pBotaoApagaProtocolo, &QPushButton::clicked, this, [this] { pBotaoApagaProtocoloClick(); });
    connect(pBotaoAdicionaEstagio, &QPushButton::clicked, this, [this] { pBotaoAdicionaEstagioClick(); });
    connect(pBotaoApagaEstagio, &QPushButton::clicked, this, [this] { pBotaoApagaEstagioClick(); });
    connect(pBotaoDefineProtocoloDefault, &QPushButton::clicked, this, [this] { pBotaoDefineProtocoloDefaultClick(); });
    connect(pBotaoDefaultProtocolos, &QPushButton::clicked, this, [this] { pBotaoDefaultProtocolosClick(); });
    connect(pBotaoAvisos, &QPushButton::clicked, this, [this] { pBotaoAvisosClick(); });

    // Each callback captures its own grid pointer by value, since one handler serves several grids
    // and must know which of them the event came from.
    for (TDBGrid *g : {pDBGridNomesProtocolosEsteira, pDBGridNomesProtocolosBicicleta}) {
        g->OnKeyDown = [this, g](int &tecla, Qt::KeyboardModifiers) { pDBGridProtocoloEsteiraKeyDown(*g, tecla); };
        g->OnKeyPress = [this, g](QChar &tecla) { pDBGridNomesProtocolosKeyPress(*g, tecla); };
        g->OnExit = [this, g](QWidget *foco) { pDBGridNomesProtocolosExit(*g, foco); };
    }
    for (TDBGrid *g : {pDBGridProtocoloEsteira, pDBGridProtocoloBicicleta, pDBGridProtocoloBicicletaRampa})
        g->OnKeyDown = [this, g](int &tecla, Qt::KeyboardModifiers) { pDBGridProtocoloEsteiraKeyDown(*g, tecla); };
    for (TDBGrid *g : {pDBGridProtocoloEsteira, pDBGridProtocoloEsteiraRampa, pDBGridProtocoloBicicleta,
                       pDBGridProtocoloBicicletaRampa})
        g->OnExit = [this, g](QWidget *foco) { pDBGridProtocoloExit(*g, foco); };
}

// Ties the page to the data module. The two name grids share the protocol dataset and the four
// stage grids share the stage dataset, so hidden grids follow the same current row as the visible
// one. Without a data module the page stays unbound, and the methods that start from a user action
// or an event find moduloProtocolos_ null and leave the data alone.
void TpFrmDialogoConfigGerais::LigaProtocolos()
{
    moduloProtocolos_ = pDataModuleKinvexFirebird;
    if (!moduloProtocolos_)
        return;
    TpDataModuleKinvexFirebird &m = *moduloProtocolos_;
    for (TDBGrid *g : {pDBGridNomesProtocolosEsteira, pDBGridNomesProtocolosBicicleta})
        g->SetDataSet(&m.pClientDataSetProtocolos);
    for (TDBGrid *g : {pDBGridProtocoloEsteira, pDBGridProtocoloEsteiraRampa, pDBGridProtocoloBicicleta,
                       pDBGridProtocoloBicicletaRampa})
        g->SetDataSet(&m.pClientDataSetEstagios);
    // From here on, a move to another protocol or a change in one of its fields reaches the page
    // through ObservadorProtocolos.
    m.pClientDataSetProtocolos.AddObserver(&observadorProtocolos_);
    // The data module calls back into the page through these two hooks. They capture this, so
    // DesligaProtocolos has to clear them before the dialog is gone.
    m.Servicos.AtualizaBotoesProtocolos = [this] { AtualizaBotoesProtocolos(); };
    m.Servicos.CancelaNovoProtocolo = [this] { CancelaNovoProtocolo(); };
}

// Undoes LigaProtocolos. The grid callbacks are cleared before the test for the module, so they go
// even when the module was destroyed first or was never bound.
void TpFrmDialogoConfigGerais::DesligaProtocolos()
{
    // The grids outlive this part of the dialog while it is destroyed, and focus moves then.
    for (TDBGrid *g : {pDBGridNomesProtocolosEsteira, pDBGridNomesProtocolosBicicleta, pDBGridProtocoloEsteira,
                       pDBGridProtocoloEsteiraRampa, pDBGridProtocoloBicicleta, pDBGridProtocoloBicicletaRampa}) {
        g->OnKeyDown = nullptr;
        g->OnKeyPress = nullptr;
        g->OnExit = nullptr;
    }
    if (!moduloProtocolos_)
        return;
    moduloProtocolos_->pClientDataSetProtocolos.RemoveObserver(&observadorProtocolos_);
    moduloProtocolos_->Servicos.AtualizaBotoesProtocolos = nullptr;
    moduloProtocolos_->Servicos.CancelaNovoProtocolo = nullptr;
    // Clearing the pointer last makes a second call harmless and turns later page events into
    // early returns.
    moduloProtocolos_ = nullptr;
}

// Translates dataset events into the three change handlers of the page. After a scroll or a reload
// any field may differ, so all three run; after a single field change only the handler of that
// field does.
void TpFrmDialogoConfigGerais::ObservadorProtocolos::DataSetEvent(TClientDataSet &, DataEvent evento,
                                                                  const TField *campo)
{
    switch (evento) {
    // The module is going away with its dataset. Dropping the pointer here keeps DesligaProtocolos
    // from calling RemoveObserver on a destroyed object.
    case DataEvent::Destroyed: dialogo_.moduloProtocolos_ = nullptr; return;
    case DataEvent::Scrolled:
    case DataEvent::DataSetChanged:
    case DataEvent::ActiveChanged:
        dialogo_.pDBEditVerificacaoNomeChange();
        // Must run before the handler of Tipo_Velocidade, which picks its grid by
        // ProtocoloRampaOuManual, and that flag is brought up to date here from the new row.
        dialogo_.pDBEditVerificacaoTipoChange();
        dialogo_.pDBEditVerificacaoTipoVelocidadeChange();
        return;
    case DataEvent::FieldChanged:
        if (!campo)
            return;
        if (campo->FieldName().compare(QLatin1String("Nome"), Qt::CaseInsensitive) == 0)
            dialogo_.pDBEditVerificacaoNomeChange();
        else if (campo->FieldName().compare(QLatin1String("Tipo"), Qt::CaseInsensitive) == 0)
            dialogo_.pDBEditVerificacaoTipoChange();
        else if (campo->FieldName().compare(QLatin1String("Tipo_Velocidade"), Qt::CaseInsensitive) == 0)
            dialogo_.pDBEditVerificacaoTipoVelocidadeChange();
        return;
    default: return;
    }
}

// Index 1 is the bicycle. Any other index, including the -1 of a combo box with nothing selected,
// counts as the treadmill.
bool TpFrmDialogoConfigGerais::Bicicleta() const
{
    return pComboBoxErgometro->currentIndex() == 1;
}

// Returns a reference, so callers can assign through it to the number that belongs to the
// ergometer shown. The value -1 means no active protocol. Changing the ergometer combo box makes
// the next call return the other variable, but a reference already taken still points to the old
// one.
int &TpFrmDialogoConfigGerais::ProtocoloAtivo()
{
    return Bicicleta() ? ProtocoloAtivoBicicleta : ProtocoloAtivoEsteira;
}

// The data module does the reporting. Once it is unbound, the error is dropped without a message.
void TpFrmDialogoConfigGerais::MostraErroProtocolos(const std::exception &erro, const TClientDataSet &dataSet, int linha)
{
    if (moduloProtocolos_)
        moduloProtocolos_->MostraErroBaseDeDados(erro, dataSet, Unidade, linha);
}

// ---- Filter, captions, buttons ----

void TpFrmDialogoConfigGerais::FiltraProtocolosPorErgometro()
{
    if (!moduloProtocolos_)
        return;
    TpDataModuleKinvexFirebird &m = *moduloProtocolos_;
    TClientDataSet &p = m.pClientDataSetProtocolos, &pd = m.pClientDataSetProtocolosDefault;
    // Filtering is off while the filter text and the grids change, and goes on again once
    // everything matches the new ergometer.
    p.SetFiltered(false);
    pd.SetFiltered(false);
    const bool bicicleta = Bicicleta();
    const QString filtro = bicicleta ? QStringLiteral("Ergometro = 'Bicicleta'") : QStringLiteral("Ergometro = 'Esteira'");
    p.SetFilter(filtro);
    // The factory library gets the same filter, since RestauraProtocolosDeFabrica copies whatever
    // rows it shows.
    pd.SetFilter(filtro);
    pDBGridNomesProtocolosBicicleta->setVisible(bicicleta);
    pDBGridNomesProtocolosEsteira->setVisible(!bicicleta);
    if (bicicleta) {
        // Only the other ergometer's stage grids are hidden here. Which of the two remaining ones
        // to show depends on the type of the protocol and is settled further down.
        pDBGridProtocoloEsteira->hide();
        pDBGridProtocoloEsteiraRampa->hide();
    } else {
        pDBGridProtocoloBicicleta->hide();
        pDBGridProtocoloBicicletaRampa->hide();
    }
    pGroupBoxTabelaNomesProtocolos->setTitle(LoadStr(bicicleta ? 37017 : 37016));
    // The format belongs to the field, not to a grid. An Elevacao of 60 reads as 60 rpm on the
    // bicycle, while on the treadmill a slope of 2.5 keeps its decimal.
    m.pClientDataSetEstagios.FieldByName(QStringLiteral("Elevacao"))
        .SetDisplayFormat(bicicleta ? QStringLiteral("##0") : QStringLiteral("#0.0"));
    p.SetFiltered(true);
    pd.SetFiltered(true);

    // FindKey searches by the current index, so the index on the number has to be chosen before
    // the number is looked up.
    p.SetIndexName(QStringLiteral("NumeroProtocolo"));
    int &ativo = ProtocoloAtivo();
    if (p.FindKey({Value(std::int32_t(ativo))})) {
        pEditProtocoloDefault->setText(Campo(p, "Nome"));
        MostraGradesEstagios(bicicleta, ProtocoloRampaOuManual);
    } else {
        // The reference writes through to the ergometer's own variable. If protocol 7 was active
        // and no longer exists for this ergometer, the active number becomes -1 and the box is
        // emptied.
        ativo = -1;
        pEditProtocoloDefault->clear();
    }
    try {
        p.Refresh();
        m.pClientDataSetEstagios.Refresh();
        m.pClientDataSetEstagios.First();
    } catch (const EDatabaseError &erro) {
        MostraErroProtocolos(erro, p, __LINE__);
    }
}

// Opens both libraries to all ergometers again. The filter text is cleared as well as switched
// off, so turning filtering on later without a new text would not bring back the old selection.
void TpFrmDialogoConfigGerais::RemoveFiltroProtocolos()
{
    if (!moduloProtocolos_)
        return;
    TClientDataSet &p = moduloProtocolos_->pClientDataSetProtocolos, &pd = moduloProtocolos_->pClientDataSetProtocolosDefault;
    for (TClientDataSet *d : {&p, &pd}) {
        d->SetFiltered(false);
        d->SetFilter(QString());
    }
    try {
        p.Refresh();
        pd.Refresh();
    } catch (const EDatabaseError &erro) {
        MostraErroProtocolos(erro, p, __LINE__);
    }
}

// One stage grid of the ergometer shown: the ramp one for a ramp or manual protocol.
void TpFrmDialogoConfigGerais::MostraGradesEstagios(bool bicicleta, bool rampaOuManual)
{
    // The four stage conditions exclude one another, so exactly one stage grid is visible. For
    // bicycle and rampaOuManual both true, that is pDBGridProtocoloBicicletaRampa.
    pDBGridNomesProtocolosBicicleta->setVisible(bicicleta);
    pDBGridNomesProtocolosEsteira->setVisible(!bicicleta);
    pDBGridProtocoloBicicletaRampa->setVisible(bicicleta && rampaOuManual);
    pDBGridProtocoloBicicleta->setVisible(bicicleta && !rampaOuManual);
    pDBGridProtocoloEsteiraRampa->setVisible(!bicicleta && rampaOuManual);
    pDBGridProtocoloEsteira->setVisible(!bicicleta && !rampaOuManual);
}

// Puts the unit of the current protocol into the speed title. The loaded text leaves its bracket
// open, and the unit and the closing bracket are added here, giving an ending such as "km/h)".
// Callers must have checked moduloProtocolos_, which is used here without a test.
void TpFrmDialogoConfigGerais::AtualizaTituloVelocidadeEsteira(bool rampaOuManual)
{
    const QString unidade = Campo(moduloProtocolos_->pClientDataSetProtocolos, "Tipo_Velocidade");
    if (rampaOuManual)
        pDBGridProtocoloEsteiraRampa->SetColumnTitle(0, LoadStr(37033) + unidade + QLatin1Char(')'));
    else
        pDBGridProtocoloEsteira->SetColumnTitle(1, LoadStr(37032) + unidade + QLatin1Char(')'));
}

// A ramp or manual protocol has a single stage row, so the add button is available only while it
// has none; a staged protocol can always take another. While EdicaoProtocolosBloqueada is set the
// button is left as it is. Callers check moduloProtocolos_ first.
void TpFrmDialogoConfigGerais::RegraAdicionaEstagio(bool rampaOuManual)
{
    if (!EdicaoProtocolosBloqueada)
        pBotaoAdicionaEstagio->setEnabled(!rampaOuManual || moduloProtocolos_->pClientDataSetEstagios.IsEmpty());
}

// Sets the title and the number formats for the stage grid in use. It relies on
// ProtocoloRampaOuManual already matching the current row, so it must follow the update of that
// flag.
void TpFrmDialogoConfigGerais::AtualizaTitulosEstagios()
{
    if (!moduloProtocolos_)
        return;
    TClientDataSet &e = moduloProtocolos_->pClientDataSetEstagios;
    const QString unidade = Campo(moduloProtocolos_->pClientDataSetProtocolos, "Tipo_Velocidade");
    TDBGrid *grade;
    int coluna;
    QString titulo, formatoVelocidade, formatoElevacao;
    if (!Bicicleta()) {
        grade = ProtocoloRampaOuManual ? pDBGridProtocoloEsteiraRampa : pDBGridProtocoloEsteira;
        coluna = ProtocoloRampaOuManual ? 0 : 1;
        titulo = LoadStr(ProtocoloRampaOuManual ? 37033 : 37032) + unidade + QLatin1Char(')');
        formatoVelocidade = QStringLiteral("0.00");
        formatoElevacao = QStringLiteral("#0.0");
    } else {
        grade = ProtocoloRampaOuManual ? pDBGridProtocoloBicicletaRampa : pDBGridProtocoloBicicleta;
        coluna = ProtocoloRampaOuManual ? 0 : 1;
        formatoElevacao = QStringLiteral("#0");
        // Loads in W are shown as whole numbers and the other unit with two decimals: 150 W reads
        // 150, while 2.5 in kgfm reads 2.50.
        if (unidade == QLatin1String("W")) {
            titulo = LoadStr(37031);
            formatoVelocidade = QStringLiteral("###0");
        } else {
            titulo = LoadStr(ProtocoloRampaOuManual ? 37030 : 37029);
            formatoVelocidade = QStringLiteral("0.00");
        }
    }
    grade->SetColumnTitle(coluna, titulo);
    // Both formats sit on the fields of the shared stage dataset, so they affect all four grids,
    // and each viewport is asked to repaint below.
    e.FieldByName(QStringLiteral("Velocidade")).SetDisplayFormat(formatoVelocidade);
    e.FieldByName(QStringLiteral("Elevacao")).SetDisplayFormat(formatoElevacao);
    for (TDBGrid *g : {pDBGridProtocoloEsteira, pDBGridProtocoloEsteiraRampa, pDBGridProtocoloBicicleta,
                       pDBGridProtocoloBicicletaRampa})
        g->viewport()->update();
}

// Called by the data module through its Servicos hook. With at least one protocol it opens the
// stage grid in use and its buttons; with an empty library it locks them and forgets the active
// protocol. While editing is blocked nothing is touched, so this call cannot unlock the page.
void TpFrmDialogoConfigGerais::AtualizaBotoesProtocolos()
{
    if (EdicaoProtocolosBloqueada || !moduloProtocolos_)
        return;
    TClientDataSet &p = moduloProtocolos_->pClientDataSetProtocolos;
    const bool bicicleta = Bicicleta();
    if (!p.IsEmpty()) {
        TDBGrid *grade = bicicleta ? (ProtocoloRampaOuManual ? pDBGridProtocoloBicicletaRampa : pDBGridProtocoloBicicleta)
                                   : (ProtocoloRampaOuManual ? pDBGridProtocoloEsteiraRampa : pDBGridProtocoloEsteira);
        grade->SetReadOnly(false);
        pBotaoAdicionaEstagio->setEnabled(!ProtocoloRampaOuManual);
        pBotaoApagaProtocolo->setEnabled(true);
        pBotaoDefineProtocoloDefault->setEnabled(true);
        // Enabled from the first stage on. Keeping the last stage from being deleted is left to
        // pBotaoApagaEstagioClick, which can explain the refusal to the user.
        pBotaoApagaEstagio->setEnabled(!moduloProtocolos_->pClientDataSetEstagios.IsEmpty());
        return;
    }
    for (QPushButton *b : {pBotaoApagaProtocolo, pBotaoDefineProtocoloDefault, pBotaoAdicionaEstagio, pBotaoApagaEstagio})
        b->setEnabled(false);
    if (bicicleta) {
        pDBGridProtocoloBicicletaRampa->SetReadOnly(true);
        // With no protocol row there is no unit to show, so a fixed title replaces the one built
        // from Tipo_Velocidade.
        pDBGridProtocoloBicicletaRampa->SetColumnTitle(0, LoadStr(37055));
        pDBGridProtocoloBicicleta->SetReadOnly(true);
        ProtocoloAtivoBicicleta = -1;
    } else {
        pDBGridProtocoloEsteiraRampa->SetReadOnly(true);
        pDBGridProtocoloEsteiraRampa->SetColumnTitle(0, LoadStr(37054));
        pDBGridProtocoloEsteira->SetReadOnly(true);
        pDBGridProtocoloEsteira->SetColumnTitle(1, LoadStr(43242));
        ProtocoloAtivoEsteira = -1;
    }
}

// Lets the data module withdraw the mark of a protocol still being created, so that
// pBotaoAdicionaProtocoloClick no longer asks for its stages. It does nothing when no new protocol
// is pending.
void TpFrmDialogoConfigGerais::CancelaNovoProtocolo()
{
    if (NovoProtocolo) {
        NovoProtocolo = false;
        NumeroNovoProtocolo = -1;
    }
}

// ---- The current protocol row ----

void TpFrmDialogoConfigGerais::pDBEditVerificacaoNomeChange()
{
    // An inactive or empty dataset has no current row to read, so the page keeps its last
    // appearance.
    if (!moduloProtocolos_ || !moduloProtocolos_->pClientDataSetProtocolos.Active() ||
        moduloProtocolos_->pClientDataSetProtocolos.IsEmpty())
        return;
    TClientDataSet &p = moduloProtocolos_->pClientDataSetProtocolos;
    const bool bicicleta = Bicicleta();
    const bool rampa = RampaOuManual(Campo(p, "Tipo"));
    MostraGradesEstagios(bicicleta, rampa);
    // If the row is the active protocol, a rename appears in the box at once. Other rows leave the
    // box alone.
    if (p.FieldByName(QStringLiteral("Numero")).AsInteger() == ProtocoloAtivo())
        pEditProtocoloDefault->setText(Campo(p, "Nome"));
    if (!bicicleta)
        AtualizaTituloVelocidadeEsteira(rampa);
    RegraAdicionaEstagio(rampa);
}

// Derives ProtocoloRampaOuManual from the current row and then adapts everything that depends on
// it: titles, formats, the visible grid and the add button. The flag has to be set first, because
// AtualizaTitulosEstagios reads it instead of taking it as an argument.
void TpFrmDialogoConfigGerais::pDBEditVerificacaoTipoChange()
{
    if (!moduloProtocolos_ || !moduloProtocolos_->pClientDataSetProtocolos.Active() ||
        moduloProtocolos_->pClientDataSetProtocolos.IsEmpty())
        return;
    ProtocoloRampaOuManual = RampaOuManual(Campo(moduloProtocolos_->pClientDataSetProtocolos, "Tipo"));
    AtualizaTitulosEstagios();
    MostraGradesEstagios(Bicicleta(), ProtocoloRampaOuManual);
    if (!Bicicleta())
        AtualizaTituloVelocidadeEsteira(ProtocoloRampaOuManual);
    RegraAdicionaEstagio(ProtocoloRampaOuManual);
}

// A new unit changes both the speed or load title and, on the bicycle, the number of decimals, so
// the titles and formats are rebuilt together.
void TpFrmDialogoConfigGerais::pDBEditVerificacaoTipoVelocidadeChange()
{
    if (!moduloProtocolos_ || !moduloProtocolos_->pClientDataSetProtocolos.Active() ||
        moduloProtocolos_->pClientDataSetProtocolos.IsEmpty())
        return;
    AtualizaTitulosEstagios();
}

// ---- Questions about the library ----

bool TpFrmDialogoConfigGerais::ProtocoloNovoTemEstagios()
{
    if (!moduloProtocolos_)
        return false;
    const auto linhas = inTransaction(
        moduloProtocolos_->pDatabaseKinvex,
        [&](Transaction &t) {
            Statement consulta(t, QStringLiteral("SELECT * FROM ESTAGIOS WHERE NUMEROPROTOCOLO = :NUMEROPROTOCOLO"));
            consulta.setParam(QStringLiteral("NUMEROPROTOCOLO"), std::int32_t(NumeroNovoProtocolo));
            return consulta.fetchAll();
        },
        Transaction::Access::ReadOnly);
    return !linhas.empty();
}

// Locate moves the protocol dataset, so a successful call leaves the page on the active protocol.
// With an active number that matches no row, such as -1 for none, the answer is false.
bool TpFrmDialogoConfigGerais::ProtocoloAtivoRampaOuManual()
{
    if (!moduloProtocolos_)
        return false;
    TClientDataSet &p = moduloProtocolos_->pClientDataSetProtocolos;
    return p.Locate(QStringLiteral("Numero"), Value(std::int32_t(ProtocoloAtivo()))) && RampaOuManual(Campo(p, "Tipo"));
}

// ---- Active protocol and factory set ----

void TpFrmDialogoConfigGerais::SelecionaProtocoloAtivo(int numero, const QString &)
{
    if (!moduloProtocolos_)
        return;
    TpDataModuleKinvexFirebird &m = *moduloProtocolos_;
    TClientDataSet &p = m.pClientDataSetProtocolos, &e = m.pClientDataSetEstagios;
    // The filter comes first, so that both the test for an empty library and the searches see only
    // the protocols of the ergometer shown.
    FiltraProtocolosPorErgometro();
    if (p.IsEmpty())
        RestauraProtocolosDeFabrica();
    const bool bicicleta = Bicicleta();
    try {
        p.SetIndexName(QStringLiteral("NumeroProtocolo"));
        if (!p.FindKey({Value(std::int32_t(numero))})) {
            // This index is searched with two values, the ergometer and then the name. The index
            // on the number is put back before First, so the last fallback takes the first
            // protocol in number order.
            p.SetIndexName(QStringLiteral("NomeProtocolo"));
            const bool achou = p.FindKey({Value(bicicleta ? QStringLiteral("Bicicleta") : QStringLiteral("Esteira")),
                                          Value(bicicleta ? QStringLiteral("Astrand") : QStringLiteral("Bruce"))});
            p.SetIndexName(QStringLiteral("NumeroProtocolo"));
            if (!achou)
                p.First();
        }
        // Guarded: an empty library has no row to take.
        ProtocoloAtivo() = p.IsEmpty() ? -1 : p.FieldByName(QStringLiteral("Numero")).AsInteger();
    } catch (const EDatabaseError &) {
    }
    try {
        e.Refresh();
        e.First();
    } catch (const EDatabaseError &erro) {
        MostraErroProtocolos(erro, e, __LINE__);
    }
    // The log entry is written after the stages are refreshed, so it names the protocol and the
    // stage that are really current. The text is converted to code page 1252 for the logger.
    if (pKinvex)
        pKinvex->RegistraEvento(platform::text::toCp1252(QStringLiteral("Selecionou o protocolo ") + Campo(p, "Nome") +
                                                         QStringLiteral(" Estagio ") + QString::number(e.RecNo())),
                                4);
}

// Replaces the library of the ergometer shown with the factory set: delete every row that can go,
// then copy each factory protocol with its stages. Errors are reported row by row and the copying
// goes on with the next one. It changes the library only; choosing an active protocol afterwards
// is up to the caller.
void TpFrmDialogoConfigGerais::RestauraProtocolosDeFabrica()
{
    if (!moduloProtocolos_)
        return;
    TpDataModuleKinvexFirebird &m = *moduloProtocolos_;
    TClientDataSet &p = m.pClientDataSetProtocolos, &e = m.pClientDataSetEstagios;
    TClientDataSet &pd = m.pClientDataSetProtocolosDefault, &ed = m.pClientDataSetEstagiosDefault;
    // Turns off the question the data module asks before a delete, otherwise the user would have
    // to answer it for each protocol. It is turned on again right after the loop, before the
    // copying starts.
    m.ConfirmaExclusao = false;
    // The filter limits the deletion to one ergometer. Without it the loop would empty the library
    // of the other one as well.
    if (!p.Filtered())
        FiltraProtocolosPorErgometro();
    p.First();
    while (!p.IsEmpty()) {
        const int antes = p.RecordCount();
        try {
            p.Delete();
        } catch (const EDatabaseError &erro) {
            MostraErroProtocolos(erro, p, __LINE__);
        }
        // With 5 rows before the delete, 4 afterwards means progress and the loop goes on; 5 again
        // means the row was refused, and the loop stops.
        if (p.RecordCount() >= antes)
            break; // a row that cannot go would hold the loop forever
    }
    m.ConfirmaExclusao = true;

    for (pd.First(); !pd.Eof(); pd.Next()) {
        try {
            p.Append();
            // The number is not copied from the factory row. The new row has its own, which is
            // read back after the Post.
            for (const char *nome : {"Nome", "Tipo", "Tipo_Velocidade"})
                p.FieldByName(QString::fromLatin1(nome)).SetAsString(Campo(pd, nome));
            p.Post();
        } catch (const EDatabaseError &erro) {
            MostraErroProtocolos(erro, p, __LINE__);
            // A protocol that could not be saved has no row to hang stages on, so its stages are
            // skipped and the next protocol is tried.
            continue;
        }
        // This number ties the copied stages to their new protocol. The factory number would point
        // to a different row or to none.
        const int numero = p.FieldByName(QStringLiteral("Numero")).AsInteger();
        // No filter is set on ed here: the loop relies on that dataset showing just the stages of
        // the current row of pd.
        for (ed.First(); !ed.Eof(); ed.Next()) {
            try {
                e.Append();
                e.FieldByName(QStringLiteral("NumeroProtocolo")).SetAsInteger(numero);
                // Copied as variants, so times and numbers do not pass through a text form on the
                // way.
                for (const char *nome : {"Tempo", "Velocidade", "Elevacao", "TempoRampaProva"})
                    e.FieldByName(QString::fromLatin1(nome)).SetAsVariant(ed.FieldByName(QString::fromLatin1(nome)).AsVariant());
                e.Post();
            } catch (const EDatabaseError &erro) {
                MostraErroProtocolos(erro, e, __LINE__);
            }
        }
    }
}

// ---- Buttons ----

void TpFrmDialogoConfigGerais::pBotaoAdicionaProtocoloClick()
{
    if (!moduloProtocolos_)
        return;
    // Only one unfinished protocol at a time: the previous new one must have a stage before
    // another can be started.
    if (NovoProtocolo && !ProtocoloNovoTemEstagios()) {
        MessageBox(StrId(37053), StrId(37072), MessageIcon::None, MessageButtons::Ok);
        return;
    }
    TClientDataSet &p = moduloProtocolos_->pClientDataSetProtocolos;
    try {
        p.Append();
        // Set after Append, so a refused row does not leave the page believing that a new protocol
        // is pending.
        NovoProtocolo = true;
        QCoreApplication::processEvents();
        // The number is already there before the row is posted. ProtocoloNovoTemEstagios and the
        // delete button use it later to recognise this protocol.
        NumeroNovoProtocolo = p.FieldByName(QStringLiteral("Numero")).AsInteger();
    } catch (const EChaveNaoEncontrada &recusa) {
        MostraRecusa(recusa, StrId(37074));
        return;
    } catch (const EDatabaseError &erro) {
        MostraErroProtocolos(erro, p, __LINE__);
    }
    TDBGrid *grade = Bicicleta() ? pDBGridNomesProtocolosBicicleta : pDBGridNomesProtocolosEsteira;
    grade->setFocus();
    // Column 0 is the name, so the user can type it straight away.
    grade->SetSelectedIndex(0);
}

// Deletes the current protocol in one of three ways, depending on the state of the row: browsing,
// newly inserted, or being edited. Afterwards it makes sure that the active number still points to
// an existing protocol.
void TpFrmDialogoConfigGerais::pBotaoApagaProtocoloClick()
{
    if (!moduloProtocolos_)
        return;
    TpDataModuleKinvexFirebird &m = *moduloProtocolos_;
    TClientDataSet &p = m.pClientDataSetProtocolos, &e = m.pClientDataSetEstagios;
    // Holds back the display and the scroll events while rows disappear. It lasts until the
    // function returns, by whichever path, including while the messages below are shown.
    LeituraEmBloco bloco(p, e);
    // If the deleted protocol was the new one still waiting for stages, the mark goes too.
    // Otherwise the add button would go on asking for stages of a protocol that no longer exists.
    const auto esqueceNovo = [this](int numero) {
        if (numero == NumeroNovoProtocolo) {
            NovoProtocolo = false;
            NumeroNovoProtocolo = -1;
        }
    };

    if (p.State() == TDataSetState::dsBrowse) {
        if (!p.IsEmpty()) {
            // Taken before the delete, because afterwards the current row is another protocol.
            const int numero = p.FieldByName(QStringLiteral("Numero")).AsInteger();
            try {
                p.Delete();
            } catch (const platform::EAbort &) {
                return; // the user kept it
            } catch (const EDatabaseError &erro) {
                MostraErroProtocolos(erro, p, __LINE__);
            }
            esqueceNovo(numero);
        }
    } else if (Editando(p)) {
        // In this state the page asks the question itself, as the row is about to be cancelled or
        // deleted without the question of the data module.
        if (MessageBox(StrId(49932), StrId(49941), MessageIcon::None, MessageButtons::YesNo) != platform::ui::mrYes)
            return;
        const int numero = p.FieldByName(QStringLiteral("Numero")).AsInteger();
        if (p.State() == TDataSetState::dsInsert) {
            try {
                // The new protocol has not been saved, so there is no row to delete: its stages
                // are removed one by one and the insert is then cancelled. The loop stops if the
                // count does not fall, so a refused row cannot hold it forever.
                e.First();
                while (!e.IsEmpty()) {
                    const int antes = e.RecordCount();
                    e.Delete();
                    if (e.RecordCount() >= antes)
                        break;
                }
                p.Cancel();
            } catch (const EDatabaseError &erro) {
                MostraErroProtocolos(erro, e, __LINE__);
            }
        } else {
            // A protocol being renamed: its edit is dropped and the row itself goes, with its
            // stages, without asking again.
            const bool confirma = m.ConfirmaExclusao;
            try {
                // Cancel comes first and returns the row to its stored values, so Delete works on
                // a row that is no longer being edited.
                p.Cancel();
                m.ConfirmaExclusao = false;
                p.Delete();
            } catch (const EDatabaseError &erro) {
                MostraErroProtocolos(erro, p, __LINE__);
            }
            // Puts back the value found earlier, also after a database error, so that later
            // deletes ask or not as they did before.
            m.ConfirmaExclusao = confirma;
        }
        esqueceNovo(numero);
    }

    int &ativo = ProtocoloAtivo();
    // The active protocol survived, so nothing more is needed. Locate also brings the page back to
    // its row.
    if (p.Locate(QStringLiteral("Numero"), Value(std::int32_t(ativo))))
        return;
    if (p.IsEmpty()) {
        MessageBox(StrId(37051), StrId(49941), MessageIcon::None, MessageButtons::Ok);
        ativo = -1;
        pEditProtocoloDefault->clear();
    } else {
        const QString nome = Campo(p, "Nome");
        MessageBox(LoadStr(37052) + nome + QLatin1Char('.'), StrId(49941), MessageIcon::None, MessageButtons::Ok);
        // The row the dataset stands on after the delete takes over. If protocol 5 was active and
        // is gone, and the current row is 6, then 6 becomes active and the message names it.
        ativo = p.FieldByName(QStringLiteral("Numero")).AsInteger();
        pEditProtocoloDefault->setText(nome);
    }
    // Reached only when the active protocol had to change. Deleting some other protocol returns
    // earlier and does not mark the dialog.
    DialogoAlterado = true;
}

// Saves the stage being typed and opens a new one. If the pending stage is refused, Append is not
// reached and the user stays on the row to correct it.
void TpFrmDialogoConfigGerais::pBotaoAdicionaEstagioClick()
{
    if (!moduloProtocolos_)
        return;
    TClientDataSet &e = moduloProtocolos_->pClientDataSetEstagios;
    try {
        if (Editando(e))
            e.Post();
        e.Append();
    } catch (const platform::EAbort &) {
        // Refused by the stage rules, which said why.
    } catch (const EChaveNaoEncontrada &recusa) {
        MostraRecusa(recusa, StrId(37074));
    } catch (const EDatabaseError &erro) {
        MostraErroProtocolos(erro, e, __LINE__);
    }
    // The type is read from the row to find the visible stage grid. The focus goes there even
    // after a refusal, so the user can carry on typing.
    const bool rampa = RampaOuManual(Campo(moduloProtocolos_->pClientDataSetProtocolos, "Tipo"));
    TDBGrid *grade = Bicicleta() ? (rampa ? pDBGridProtocoloBicicletaRampa : pDBGridProtocoloBicicleta)
                                 : (rampa ? pDBGridProtocoloEsteiraRampa : pDBGridProtocoloEsteira);
    grade->setFocus();
}

// Keeps at least one stage in each protocol. A single row still being inserted is simply
// cancelled, a single saved row is refused with a message, and with two or more the current one is
// deleted.
void TpFrmDialogoConfigGerais::pBotaoApagaEstagioClick()
{
    if (!moduloProtocolos_)
        return;
    TClientDataSet &e = moduloProtocolos_->pClientDataSetEstagios;
    try {
        if (e.State() == TDataSetState::dsInsert && e.RecordCount() == 1)
            e.Cancel();
        else if (e.RecordCount() < 2)
            MessageBox(StrId(37050), StrId(49941), MessageIcon::None, MessageButtons::Ok);
        else
            e.Delete();
    } catch (const EDatabaseError &erro) {
        MostraErroProtocolos(erro, e, __LINE__);
    }
}

// Makes the current row the active protocol, unless its type does not suit the present settings.
// Both refusals leave the active protocol as it was.
void TpFrmDialogoConfigGerais::pBotaoDefineProtocoloDefaultClick()
{
    if (!moduloProtocolos_)
        return;
    TClientDataSet &p = moduloProtocolos_->pClientDataSetProtocolos;
    if (pComboBoxControlaErgometro->currentIndex() == 0 && ProtocoloRampaOuManual) {
        MessageBox(LoadStr(37049) + LoadStr(37048), StrId(49941), MessageIcon::None, MessageButtons::Ok);
        return;
    }
    // This test concerns "Rampa" alone; a manual protocol passes it. ForaDaFaseDeEsforco must be
    // true before a ramp can be made active.
    if (!ForaDaFaseDeEsforco && !p.IsEmpty() && Campo(p, "Tipo") == QLatin1String("Rampa")) {
        MessageBox(LoadStr(37047) + LoadStr(37046), StrId(49941), MessageIcon::None, MessageButtons::Ok);
        return;
    }
    if (p.IsEmpty()) {
        ProtocoloAtivo() = -1;
        ProtocoloRampaOuManual = false;
        pEditProtocoloDefault->clear();
    } else {
        ProtocoloAtivo() = p.FieldByName(QStringLiteral("Numero")).AsInteger();
        pEditProtocoloDefault->setText(Campo(p, "Nome"));
    }
    DialogoAlterado = true;
}

// The text of the question depends on the ergometer, since only the library shown is replaced.
// "No" is the default answer, so a hasty Enter does not wipe the user's own protocols.
void TpFrmDialogoConfigGerais::pBotaoDefaultProtocolosClick()
{
    const int resposta = MessageBox(LoadStr(37045) + LoadStr(Bicicleta() ? 37044 : 37043), StrId(49972),
                                    MessageIcon::None, MessageButtons::YesNo, platform::ui::mrNo);
    if (resposta != platform::ui::mrYes)
        return;
    RestauraProtocolosDeFabrica();
    for (TDBGrid *g : {pDBGridNomesProtocolosEsteira, pDBGridNomesProtocolosBicicleta})
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The old active number is meaningless after the restore. -1 is passed so that the search by
    // number fails and the standard protocol is chosen: Bruce or Astrand, or else the first row.
    SelecionaProtocoloAtivo(-1, QString());
    DialogoAlterado = true;
}

// Opens the blood pressure alert dialog with the present settings and takes them back only on OK;
// closing it in another way changes nothing.
void TpFrmDialogoConfigGerais::pBotaoAvisosClick()
{
    TpFrmConfigurarPA avisos(this, ApresentarAlertaDeMedicaoDePressao, SegundosAlertaAntesDoEstagio,
                             SegundosAlertaDepoisDoEstagio);
    // The dialog lives on the stack, so this pointer is valid only while ShowModal runs and is
    // cleared at the end.
    pFrmConfigurarPA = &avisos;
    if (avisos.ShowModal() == platform::ui::mrOk) {
        ApresentarAlertaDeMedicaoDePressao = avisos.PegaHabilitado();
        // The seconds are taken over only with the alert switched on. Switching it off keeps the
        // earlier values, ready for the next time it is turned on.
        if (ApresentarAlertaDeMedicaoDePressao) {
            SegundosAlertaAntesDoEstagio = avisos.PegaSegundosAntes();
            SegundosAlertaDepoisDoEstagio = avisos.PegaSegundosDepois();
        }
        ConfiguracaoModificada = true;
    }
    pFrmConfigurarPA = nullptr;
}

// ---- Grid keys and exits ----

void TpFrmDialogoConfigGerais::pDBGridProtocoloEsteiraKeyDown(TDBGrid &grade, int &tecla)
{
    TClientDataSet *d = grade.DataSet();
    if (!d || !d->Active())
        return;
    // Both ways of saving share the same error handling, so a refused row ends in a message or in
    // silence instead of an exception leaving the key handler.
    const auto grava = [&] {
        try {
            if (tecla == Qt::Key_Down)
                d->Next(); // posts a changed row first; never appends
            else
                d->Post();
        } catch (const EChaveNaoEncontrada &recusa) {
            MostraRecusa(recusa, StrId(37074));
        } catch (const platform::EAbort &) {
            // Refused by the stage rules, which said why.
        } catch (const EDatabaseError &erro) {
            MostraErroProtocolos(erro, *d, __LINE__);
        }
    };
    if (tecla == Qt::Key_Down) {
        grava();
        // The move has already been made by Next. Passing the key on would let the grid act on it
        // again.
        tecla = 0;
        return;
    }
    // On the last row, for example row 4 of 4, Tab is swallowed so that the grid does not act on
    // it. On earlier rows it passes through.
    if (tecla == Qt::Key_Tab && d->RecNo() == d->RecordCount()) {
        tecla = 0;
        return;
    }
    // Enter and Escape have something to save or drop only while the row is being changed.
    if (!Editando(*d))
        return;
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        grava();
    } else if (tecla == Qt::Key_Escape) {
        try {
            d->Cancel();
        } catch (const EDatabaseError &erro) {
            MostraErroProtocolos(erro, *d, __LINE__);
        }
        NovoProtocolo = false;
    }
}

// A null character blocks typing in the type and unit columns. Their values come from the choice
// lists, and free text there would not match the words the page compares with.
void TpFrmDialogoConfigGerais::pDBGridNomesProtocolosKeyPress(TDBGrid &grade, QChar &tecla)
{
    const QString campo = grade.SelectedFieldName();
    if (campo.compare(QLatin1String("Tipo"), Qt::CaseInsensitive) == 0 ||
        campo.compare(QLatin1String("Tipo_Velocidade"), Qt::CaseInsensitive) == 0)
        tecla = QChar();
}

// Leaving the name grid saves the pending row. If saving fails for a reason other than a rule
// refusal, the focus returns to the grid so that the row is not left behind unsaved.
void TpFrmDialogoConfigGerais::pDBGridNomesProtocolosExit(TDBGrid &grade, QWidget *foco)
{
    if (!moduloProtocolos_)
        return;
    TClientDataSet &p = moduloProtocolos_->pClientDataSetProtocolos;
    // When the focus goes to the delete button the row must stay in edit, because
    // pBotaoApagaProtocoloClick chooses its path by that state. Posting here would first save the
    // very row the user wants to remove.
    if (!Editando(p) || foco == pBotaoApagaProtocolo)
        return;
    try {
        p.Post();
    } catch (const EChaveNaoEncontrada &recusa) {
        MostraRecusa(recusa, StrId(37074));
    } catch (...) {
        grade.setFocus();
    }
}

// Same idea as for the name grid, applied to the stages: leaving the grid posts the row, except on
// the way to the delete button, where a pending insert has to remain so that it can be cancelled.
void TpFrmDialogoConfigGerais::pDBGridProtocoloExit(TDBGrid &grade, QWidget *foco)
{
    if (!moduloProtocolos_)
        return;
    TClientDataSet &e = moduloProtocolos_->pClientDataSetEstagios;
    if (!Editando(e) || foco == pBotaoApagaEstagio)
        return;
    // Only a row with all three fields blank is spared. As soon as one of them is filled, the row
    // is posted and the stage rules decide whether it is complete.
    if (Vazio(e.FieldByName(QStringLiteral("Tempo"))) && Vazio(e.FieldByName(QStringLiteral("Velocidade"))) &&
        Vazio(e.FieldByName(QStringLiteral("Elevacao"))))
        return; // a row with nothing typed stays in edit
    try {
        e.Post();
    } catch (const EChaveNaoEncontrada &recusa) {
        MostraRecusa(recusa, StrId(37020));
    } catch (...) {
        // The focus goes back to the grid, where the row is still waiting to be corrected or
        // cancelled.
        grade.setFocus();
    }
}
