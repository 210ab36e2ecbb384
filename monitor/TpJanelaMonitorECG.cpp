#include "monitor/TpJanelaMonitorECG.h"

#include "devices/TNAXFlowmeter.h"

#include "records/TSalvaguardaDoExame.h"

#include "components/TCanalECG.h"
#include "components/TCanalPanel.h"
#include "components/TKinvex.h"
#include "components/TnaxGraph.h"
#include "components/TNAXCalibradorMonitor.h"
#include "components/TNAXCGauge.h"
#include "components/TNaxTimer.h"
#include "devices/IRitmoOnLine.h"
#include "devices/TAnimacao.h"
#include "devices/TArquivoRR.h"
#include "devices/RitmoOnLineDaAquisicao.h"
#include "devices/TCicloergometro.h"
#include "devices/TEletro.h"
#include "devices/TEsteira.h"
#include "devices/IJanelaWatchDog.h"
#include "devices/TTango.h"
#include "devices/TWatchDog.h"
#include "monitor/TpFrmSplashKinvex.h"
#include "patients/IJanelaWorklist.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/paths/Paths.h"
#include "platform/system/Prioridades.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageNumbers.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowMessageHandlers.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"
#include "records/TRitmoOnLine.h"
#include "reports/TpFrmLaudo.h"
#include "review/TCalculoVO2.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/IMonitorRampa.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTime>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

TpJanelaMonitorECG *pJanelaMonitorECG = nullptr;
TEletro *pEletro = nullptr;

using platform::canvas::TCanvasPanel;
using platform::text::LoadStr;
namespace ui = platform::ui;

namespace {
constexpr platform::canvas::TColor Vermelho = 255;
constexpr platform::canvas::TColor Verde = 32768;

QFrame *Painel(QWidget *pai, const char *nome)
{
    auto *p = new QFrame(pai);
    p->setObjectName(nome);
    p->setFrameShape(QFrame::StyledPanel);
    return p;
}

TCanvasPanel *Eletrodo(QWidget *pai, QHBoxLayout *linha, const char *nome, const char *rotulo)
{
    auto *p = new TCanvasPanel(pai);
    p->setObjectName(nome);
    p->setFixedSize(30, 18);
    p->setToolTip(QString::fromLatin1(rotulo));
    p->SetColor(Verde);
    linha->addWidget(p);
    return p;
}

TNAXCGauge *Medidor(QWidget *pai, QLayout *l, const char *nome)
{
    auto *g = new TNAXCGauge(pai);
    g->setObjectName(nome);
    g->SetKind(gkHorizontalBar);
    g->SetMaxValue(220);
    g->setFixedHeight(16);
    g->SetForeColor(platform::canvas::clLime);
    l->addWidget(g);
    return g;
}

QToolButton *Botao(QWidget *pai, QLayout *l, const char *nome, const QString &texto)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(texto);
    l->addWidget(b);
    return b;
}

QCheckBox *Caixa(QWidget *pai, QLayout *l, const char *nome, const QString &texto)
{
    auto *c = new QCheckBox(texto, pai);
    c->setObjectName(nome);
    l->addWidget(c);
    return c;
}

QLineEdit *Edit(QWidget *pai, QLayout *l, const char *nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setMinimumWidth(90);
    e->setMaximumWidth(140);
    l->addWidget(e);
    return e;
}

QAction *Acao(QObject *pai, const char *nome, const QString &texto)
{
    auto *a = new QAction(texto, pai);
    a->setObjectName(nome);
    return a;
}

// The gauge's colours for a heart rate against its maximum.
void CorDoMedidor(TNAXCGauge *g, int frequencia, bool submaximo)
{
    const bool abaixo = frequencia < g->MaxValue();
    if (abaixo) {
        g->SetForeColor(platform::canvas::clLime);
        g->setProperty("CorDoTexto", platform::canvas::clBlack);
    } else {
        g->SetForeColor(submaximo ? platform::canvas::clYellow : platform::canvas::clRed);
        g->setProperty("CorDoTexto", submaximo ? platform::canvas::clBlack : platform::canvas::clWhite);
    }
}
// What the ramp dialogs use of the window: its members and ergometer objects. The cadence is
// the member Inclinacao.
class MonitorRampaDaJanela final : public IMonitorRampa {
public:
    explicit MonitorRampaDaJanela(TpJanelaMonitorECG &janela) : j_(janela) {}
    void CalculaVO2MaxPrevisto() override { j_.CalculaVO2MaxPrevisto(); }
    float VO2MaxPrevisto() const override { return j_.VO2MaxPrevisto; }
    void SetTempoCronoEstagios(int segundos) override { j_.TempoCronoEstagios = segundos; }
    bool GetCronometroPausado() const override { return j_.CronometroPausado != 0; }
    void SetCronometroPausado(bool pausado) override { j_.CronometroPausado = pausado ? 1 : 0; }
    bool TimerCronometroHabilitado() const override
    {
        return j_.TimerCronometro != nullptr && j_.TimerCronometro->Habilitado();
    }
    void HabilitaTimerCronometro() override
    {
        if (j_.TimerCronometro != nullptr)
            j_.TimerCronometro->Habilitar();
    }
    bool TimerCronoEstagiosHabilitado() const override
    {
        return j_.pTimerCronoEstagios != nullptr && j_.pTimerCronoEstagios->Habilitado();
    }
    void HabilitaTimerCronoEstagios() override
    {
        if (j_.pTimerCronoEstagios != nullptr)
            j_.pTimerCronoEstagios->Habilitar();
    }
    std::optional<TEsteiraRampa> Esteira() const override
    {
        if (j_.Esteira == nullptr)
            return std::nullopt;
        return TEsteiraRampa{j_.VelocidadeAlvo, j_.Esteira->VelocidadeAtual(), j_.InclinacaoAlvo};
    }
    std::optional<TCicloergometroRampa> Cicloergometro() const override
    {
        if (j_.Cicloergometro == nullptr)
            return std::nullopt;
        const TCicloergometro &c = *j_.Cicloergometro;
        return TCicloergometroRampa{c.PotenciaMaxima, c.PassoPotencia, float(c.TorqueMaximo), float(c.PassoTorque)};
    }
    float VelocidadeOuCarga() const override { return j_.VelocidadeOuCarga; }
    float Cadencia() const override { return j_.Inclinacao; }
    int UnidadeDeCarga() const override { return j_.UnidadeDeCarga; }

private:
    TpJanelaMonitorECG &j_;
};

// What the acquisition watchdog reaches of the window.
class JanelaDoWatchDog final : public IJanelaWatchDog {
public:
    explicit JanelaDoWatchDog(TpJanelaMonitorECG &janela) : j_(janela) {}
    TEletro *Eletro() const override { return pEletro; }
    int MinutosDoDia() const override { return TpJanelaMonitorECG::MinutosDoDia(); }
    bool FichaPacienteAberta() const override { return j_.FrmPaciente2 != nullptr; }
    bool PararAposInatividade() const override
    {
        return pFrmDialogoConfigGerais != nullptr && pFrmDialogoConfigGerais->pCheckBoxPararInativo->isChecked();
    }
    void PararAquisicao() override { j_.PararAquisicao(); }
    void SoltaBotaoMonitor() override
    {
        const QSignalBlocker bloqueio(j_.pSpeedButtonMonitor);
        j_.pSpeedButtonMonitor->setChecked(false);
    }
    void CorQualidadeSinal(platform::canvas::TColor cor) override
    {
        j_.pPanelQualidadeSinalBarraLateral->SetColor(cor);
        j_.pPanelQualidadeSinalBarraSuperior->SetColor(cor);
    }
    void DadosInterrompidos() override { j_.LimpaValoresAoVivo(); }

private:
    TpJanelaMonitorECG &j_;
};

// The sampling constants of 600 Hz: made here, or those made before (a process that builds
// the window twice, as tests do).
const TValoresProporcionaisAAmostragem &ConstantesDeAmostragem()
{
    try {
        return TValoresProporcionaisAAmostragem::Instancia();
    } catch (const TObjetoNaoInstanciado &) {
        return TValoresProporcionaisAAmostragem::CriaInstancia(600);
    }
}
} // namespace

std::function<void()> &TpJanelaMonitorECG::GatilhoDeTeste()
{
    static std::function<void()> gatilho;
    return gatilho;
}

TpJanelaMonitorECG::TpJanelaMonitorECG(platform::timer::Clock &relogio, QWidget *owner)
    : QMainWindow(owner), relogio_(relogio)
{
    // 1. The design.
    CriaControles();
    CriaControlesEletro();
    CriaControlesAquisicao();
    CriaControlesCanais();
    CriaControlesErgometro();
    CriaControlesRegistros();
    CriaNotebookFases();
    CriaControlesProtocolo();
    CriaControlesExame();
    // 2. "PAS" and "PAD" are drawn in light yellow; that is their normal colour.
    CorLabelPAS = CorLabelPAD = CorNormalLabelPressao;
    AlteraCorDaFonte(pLabelPAS, CorLabelPAS);
    AlteraCorDaFonte(pLabelPAD, CorLabelPAD);
    // 3. (the members start cleared)
    ProtocoloAlteravel = 1;
    SemEletro = 1;
    EsteiraConectada = 0;
    // 4.
    if (pKinvex == nullptr)
        pKinvex = new TKinvex();
    // 5. The platform identifier a Windows NT system reports.
    PlataformaWindows = 2;
    // 6.
    DiretorioTemporario = platform::paths::TempFolder();
    // 7. The paint-bucket cursor of the trace colouring.
    if (const QPixmap balde(QStringLiteral(":/kinvex/CursorTinta.png")); !balde.isNull())
        CursorTinta = QCursor(balde, 5, 25);
    // 8.
    FormularioAtivo = 1;
    // 9. The chronometer's and the ramps' timers, switched off; their parts give them work.
    TimerCronometro = new TNaxTimer(this, relogio_);
    TimerRampaVelocidade = new TNaxTimer(this, relogio_);
    TimerRampaInclinacao = new TNaxTimer(this, relogio_);
    LigaRecuperacao();
    LigaControlesManuais();
    CriaControlesCronometro();
    // 10.
    Manobras = std::make_unique<QStringList>();
    Manobra = 1;
    for (int id : {20843, 20842, 20841, 20840, 20839})
        Manobras->append(LoadStr(id));
    // 11.
    if (pDataModuleKinvexFirebird != nullptr)
        pDataModuleKinvexFirebird->ConectaBaseDeDados();
    // 12.
    pPanelBorda->hide();
    // 13.
    NumeroCanais = 13;
    CanalTendenciaST = 1;
    CanalFC = 1;
    ArquivoRR = std::make_unique<TArquivoRR>();
    GravaIntervalosRR = 0;
    Tango = nullptr;
    Dispatch();
    monitorRampa_ = std::make_unique<MonitorRampaDaJanela>(*this);
    RegistraMonitorRampa(monitorRampa_.get());
    RegistraJanelaDoWorklist();
    // Last: it makes only the exam controls no other part has made.
    CriaControlesDoExame();
    CriaControlesMedidas();
    CriaMenus();
    // Once every control is made: the lower bars as they show.
    DispoeParteInferior();
}

TpJanelaMonitorECG::~TpJanelaMonitorECG()
{
    WatchDog.reset(); // before what its checks reach
    // Its reader ends here: no sample posts to the window from now on.
    delete pVentrel;
    pVentrel = nullptr;
    delete Cicloergometro; // the treadmill and the pressure monitor are children
    Cicloergometro = nullptr;
    // Their ticks reach the window's members (the close may have freed them already).
    if (TimerCronometro != nullptr)
        TimerCronometro->Desabilitar();
    if (pTimerCronoEstagios != nullptr)
        pTimerCronoEstagios->Desabilitar();
    ParaRampas();
    if (MonitorRampa() == monitorRampa_.get())
        RegistraMonitorRampa(nullptr);
    if (JanelaWorklist() == janelaWorklist_.get())
        RegistraJanelaWorklist(nullptr);
    if (ritmoDaAquisicao_) {
        IRitmoOnLine::Registra(nullptr);
        ritmoDaAquisicao_.reset();
    }
    if (pRitmoOnLine != nullptr)
        pRitmoOnLine->SetMonitor(nullptr);
    // A unit still streaming keeps writing through its pointer: the file is closed and the
    // object left to the process's end.
    if (pEletro != nullptr && pEletro->ArquivoRR == ArquivoRR.get())
        ArquivoRR.release()->Fecha();
    if (pJanelaMonitorECG == this)
        pJanelaMonitorECG = nullptr;
}

TEletro *TpJanelaMonitorECG::Eletro() const { return pEletro; }

void TpJanelaMonitorECG::CriaControles()
{
    setObjectName("pJanelaMonitorECG");
    setWindowTitle("Kinvex");
    resize(1036, 744);
    auto *menu = menuBar();
    auto *arquivo = menu->addMenu("&Arquivo");
    arquivo->setObjectName("pMenuItemArquivo");
    pMenuItemSalvar = Acao(this, "pMenuItemSalvar", "&Salvar");
    arquivo->addAction(pMenuItemSalvar);
    auto *exibir = menu->addMenu("&Exibir");
    exibir->setObjectName("pMenuItemExibir");
    pMenuItemTendencias = Acao(this, "pMenuItemTendencias", QString::fromUtf8("&Tendências"));
    pMenuItemMedias = Acao(this, "pMenuItemMedias", QString::fromUtf8("&Médias"));
    pMenuItemMedidas = Acao(this, "pMenuItemMedidas", "Me&didas");
    pMenuItemVentilometria = Acao(this, "pMenuItemVentilometria", "&Ventilometria");
    for (QAction *a : {pMenuItemTendencias, pMenuItemMedias, pMenuItemMedidas, pMenuItemVentilometria}) {
        a->setCheckable(true);
        exibir->addAction(a);
    }
    auto *traçado = menu->addMenu(QString::fromUtf8("T&raçado"));
    traçado->setObjectName("pMenuItemTracado");
    pMenuItemFiltroMuscular = Acao(this, "pMenuItemFiltroMuscular", "Filtro &muscular");
    pMenuItemFiltroRede = Acao(this, "pMenuItemFiltroRede", "Filtro de &rede");
    pMenuItemVelocidade = Acao(this, "pMenuItemVelocidade", "&Velocidade");
    traçado->addActions({pMenuItemFiltroMuscular, pMenuItemFiltroRede, pMenuItemVelocidade});
    pMenuItemIdioma = menu->addMenu("&Idioma");
    pMenuItemIdioma->setObjectName("pMenuItemIdioma");

    pToolbarBarraFerramentas = addToolBar("Ferramentas");
    pToolbarBarraFerramentas->setObjectName("pToolbarBarraFerramentas");
    pToolbarButtonSalvar = Acao(this, "pToolbarButtonSalvar", "Salvar");
    pToolbarButtonTendencias = Acao(this, "pToolbarButtonTendencias", QString::fromUtf8("Tendências"));
    pToolbarButtonMedias = Acao(this, "pToolbarButtonMedias", QString::fromUtf8("Médias"));
    pToolbarButtonMedidas = Acao(this, "pToolbarButtonMedidas", "Medidas");
    pToolbarButtonVentilometria = Acao(this, "pToolbarButtonVentilometria", "Ventilometria");
    pToolbarBarraFerramentas->addAction(pToolbarButtonSalvar);
    for (QAction *a : {pToolbarButtonTendencias, pToolbarButtonMedias, pToolbarButtonMedidas,
                       pToolbarButtonVentilometria}) {
        a->setCheckable(true);
        pToolbarBarraFerramentas->addAction(a);
    }
    pToolbarButtonSalvar->setEnabled(false);
    pMenuItemSalvar->setEnabled(false);

    auto *central = new QWidget(this);
    central->setObjectName("pPanelFrameCentral");
    setCentralWidget(central);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(2, 2, 2, 2);

    // The top heart-rate bar (shown when the details bar is hidden).
    pPanelBarraFCSuperior = Painel(central, "pPanelBarraFCSuperior");
    {
        auto *l = new QHBoxLayout(pPanelBarraFCSuperior);
        pLabelFCBarraSuperior = new QLabel("0", pPanelBarraFCSuperior);
        pLabelFCBarraSuperior->setObjectName("pLabelFCBarraSuperior");
        l->addWidget(pLabelFCBarraSuperior);
        pDSProgressFCMAXBarraSup = Medidor(pPanelBarraFCSuperior, l, "pDSProgressFCMAXBarraSup");
        pDSProgressFCSUBMAXBarraSup = Medidor(pPanelBarraFCSuperior, l, "pDSProgressFCSUBMAXBarraSup");
        pPanelQualidadeSinalBarraSuperior = Eletrodo(pPanelBarraFCSuperior, l, "pPanelQualidadeSinalBarraSuperior", "Qualidade do sinal");
        pPanelSATBarraSuperior = Painel(pPanelBarraFCSuperior, "pPanelSATBarraSuperior");
        auto *sat = new QHBoxLayout(pPanelSATBarraSuperior);
        sat->addWidget(new QLabel("SAT", pPanelSATBarraSuperior));
        pPanelSATBarraSuperior->hide();
        l->addWidget(pPanelSATBarraSuperior);
    }
    pPanelBarraFCSuperior->hide();
    v->addWidget(pPanelBarraFCSuperior);

    auto *meio = new QHBoxLayout;
    v->addLayout(meio, 1);
    pPanelEsquerdoNoteBook = Painel(central, "pPanelEsquerdoNoteBook");
    pPanelEsquerdoNoteBook->setFixedWidth(220);
    {
        auto *l = new QVBoxLayout(pPanelEsquerdoNoteBook);
        pNotebookEsquerdo = new QStackedWidget(pPanelEsquerdoNoteBook);
        pNotebookEsquerdo->setObjectName("pNotebookEsquerdo");
        for (const char *pagina : {"Tendências", "Médias", "Medidas", "Médias3", "Ventilometria"}) {
            auto *w = new QLabel(QString::fromUtf8(pagina), pNotebookEsquerdo);
            w->setObjectName(QString::fromUtf8(pagina));
            pNotebookEsquerdo->addWidget(w);
        }
        l->addWidget(pNotebookEsquerdo);
        auto *vent = new QHBoxLayout;
        l->addLayout(vent);
        pBtnMonitorVentilometria = Botao(pPanelEsquerdoNoteBook, vent, "pBtnMonitorVentilometria", "OFF");
        pShapeStatusVentilometria = Painel(pPanelEsquerdoNoteBook, "pShapeStatusVentilometria");
        pShapeStatusVentilometria->setFixedSize(14, 14);
        vent->addWidget(pShapeStatusVentilometria);
        pAnimateCatraca = new TAnimacao(pPanelEsquerdoNoteBook);
        pAnimateCatraca->setObjectName("pAnimateCatraca");
        pAnimateCatraca->setFixedSize(24, 24);
        vent->addWidget(pAnimateCatraca);
        for (auto [membro, nome] : {std::pair{&pPanelVE, "pPanelVE"}, std::pair{&pPanelVC, "pPanelVC"},
                                    std::pair{&pPanelFreqResp, "pPanelFreqResp"},
                                    std::pair{&pPanelReservaResp, "pPanelReservaResp"}}) {
            *membro = new QLabel(pPanelEsquerdoNoteBook);
            (*membro)->setObjectName(nome);
            l->addWidget(*membro);
        }
    }
    meio->addWidget(pPanelEsquerdoNoteBook);

    pPanelBorda = Painel(central, "pPanelBorda");
    {
        auto *l = new QHBoxLayout(pPanelBorda);
        pPanelEsquerdoCanais = Painel(pPanelBorda, "pPanelEsquerdoCanais");
        pPanelDireitoCanais = Painel(pPanelBorda, "pPanelDireitoCanais");
        l->addWidget(pPanelEsquerdoCanais, 1);
        l->addWidget(pPanelDireitoCanais, 1);
    }
    meio->addWidget(pPanelBorda, 1);

    // The details bar: heart rate, gauges, pressures, electrodes, stage and phase, commands.
    pPanelBarraDeDetalhes = Painel(central, "pPanelBarraDeDetalhes");
    {
        auto *g = new QHBoxLayout(pPanelBarraDeDetalhes);
        auto *fc = new QVBoxLayout;
        g->addLayout(fc);
        pLabelFC = new QLabel("0", pPanelBarraDeDetalhes);
        pLabelFC->setObjectName("pLabelFC");
        QFont f = pLabelFC->font();
        f.setPointSize(22);
        f.setBold(true);
        pLabelFC->setFont(f);
        fc->addWidget(pLabelFC);
        pDSProgressFCMAX = Medidor(pPanelBarraDeDetalhes, fc, "pDSProgressFCMAX");
        pDSProgressFCSUBMAX = Medidor(pPanelBarraDeDetalhes, fc, "pDSProgressFCSUBMAX");

        auto *pa = new QGridLayout;
        g->addLayout(pa);
        pLabelPAS = new QLabel("PAS", pPanelBarraDeDetalhes);
        pLabelPAS->setObjectName("pLabelPAS");
        pLabelPAD = new QLabel("PAD", pPanelBarraDeDetalhes);
        pLabelPAD->setObjectName("pLabelPAD");
        pa->addWidget(pLabelPAS, 0, 0);
        pa->addWidget(pLabelPAD, 1, 0);
        auto *c0 = new QVBoxLayout, *c1 = new QVBoxLayout;
        pa->addLayout(c0, 0, 1);
        pa->addLayout(c1, 1, 1);
        pEditPAS = Edit(pPanelBarraDeDetalhes, c0, "pEditPAS");
        pEditPAD = Edit(pPanelBarraDeDetalhes, c1, "pEditPAD");
        pNotebookPressao = new QStackedWidget(pPanelBarraDeDetalhes);
        pNotebookPressao->setObjectName("pNotebookPressao");
        for (const char *pagina : {"Default", "MedidorPressao"}) {
            auto *w = new QWidget(pNotebookPressao);
            w->setObjectName(pagina);
            pNotebookPressao->addWidget(w);
        }
        pNotebookPressao->setFixedSize(60, 40);
        pa->addWidget(pNotebookPressao, 0, 2, 2, 1);

        auto *estado = new QVBoxLayout;
        g->addLayout(estado);
        pEditManobraEstagio = Edit(pPanelBarraDeDetalhes, estado, "pEditManobraEstagio");
        pEditFase = Edit(pPanelBarraDeDetalhes, estado, "pEditFase");
        pEditNomeProtocolo = Edit(pPanelBarraDeDetalhes, estado, "pEditNomeProtocolo");

        auto *eletrodos = new QVBoxLayout;
        g->addLayout(eletrodos);
        auto *linha = new QHBoxLayout;
        eletrodos->addLayout(linha);
        PanelMA = Eletrodo(pPanelBarraDeDetalhes, linha, "PanelMA", "MA");
        PanelBD = Eletrodo(pPanelBarraDeDetalhes, linha, "PanelBD", "BD");
        PanelBE = Eletrodo(pPanelBarraDeDetalhes, linha, "PanelBE", "BE");
        PanelPE = Eletrodo(pPanelBarraDeDetalhes, linha, "PanelPE", "PE");
        PanelPD = Eletrodo(pPanelBarraDeDetalhes, linha, "PanelPD", "PD");
        auto *linhaV = new QHBoxLayout;
        eletrodos->addLayout(linhaV);
        static const char *nomesV[] = {"PanelV1", "PanelV2", "PanelV3", "PanelV4", "PanelV5", "PanelV6"};
        static const char *rotulosV[] = {"V1", "V2", "V3", "V4", "V5", "V6"};
        for (int i = 0; i < 6; ++i)
            PanelV[i] = Eletrodo(pPanelBarraDeDetalhes, linhaV, nomesV[i], rotulosV[i]);
        pPanelQualidadeSinalBarraLateral = Eletrodo(pPanelBarraDeDetalhes, linha, "pPanelQualidadeSinalBarraLateral", "Qualidade do sinal");
        pPanelSaturacao = Painel(pPanelBarraDeDetalhes, "pPanelSaturacao");
        auto *sat = new QHBoxLayout(pPanelSaturacao);
        sat->addWidget(new QLabel(QString::fromUtf8("SATURAÇÃO"), pPanelSaturacao));
        pPanelSaturacao->hide();
        eletrodos->addWidget(pPanelSaturacao);

        auto *tracado = new QGridLayout;
        g->addLayout(tracado);
        auto *filtros = new QVBoxLayout;
        tracado->addLayout(filtros, 0, 0);
        pCheckBoxFilMusc = Caixa(pPanelBarraDeDetalhes, filtros, "pCheckBoxFilMusc", "Filtro muscular");
        pCheckBoxFiltroRede = Caixa(pPanelBarraDeDetalhes, filtros, "pCheckBoxFiltroRede", "Filtro de rede");
        pCheckBoxFiltroPassaAlta = Caixa(pPanelBarraDeDetalhes, filtros, "pCheckBoxFiltroPassaAlta", "Passa-alta");
        pCheckBoxFiltroPassaBaixa = Caixa(pPanelBarraDeDetalhes, filtros, "pCheckBoxFiltroPassaBaixa", "Passa-baixa");
        auto *registro = new QVBoxLayout;
        tracado->addLayout(registro, 0, 1);
        pCheckBoxRegistroAutomatico =
            Caixa(pPanelBarraDeDetalhes, registro, "pCheckBoxRegistroAutomatico", QString::fromUtf8("Registro automático"));
        pCheckBoxImpressaoOnLine =
            Caixa(pPanelBarraDeDetalhes, registro, "pCheckBoxImpressaoOnLine", QString::fromUtf8("Impressão on-line"));
        pLabelVelocidade25 = new QLabel("25 mm/s", pPanelBarraDeDetalhes);
        pLabelVelocidade25->setObjectName("pLabelVelocidade25");
        pLabelVelocidade50 = new QLabel("50 mm/s", pPanelBarraDeDetalhes);
        pLabelVelocidade50->setObjectName("pLabelVelocidade50");
        registro->addWidget(pLabelVelocidade25);
        registro->addWidget(pLabelVelocidade50);
        auto *botoes = new QHBoxLayout;
        tracado->addLayout(botoes, 1, 0, 1, 2);
        pSpeedButtonBalde = Botao(pPanelBarraDeDetalhes, botoes, "pSpeedButtonBalde", "Cor");
        pPanelCorTracado = new TCanvasPanel(pPanelBarraDeDetalhes);
        pPanelCorTracado->setObjectName("pPanelCorTracado");
        pPanelCorTracado->setFixedSize(18, 18);
        pPanelCorTracado->SetColor(Verde);
        botoes->addWidget(pPanelCorTracado);
        pBotaoControles = Botao(pPanelBarraDeDetalhes, botoes, "pBotaoControles", "Controles");
        pSpeedButtonBase = Botao(pPanelBarraDeDetalhes, botoes, "pSpeedButtonBase", "Base");
        pBotao1mV = Botao(pPanelBarraDeDetalhes, botoes, "pBotao1mV", "1 mV");
        pSpeedButtonCongelar = Botao(pPanelBarraDeDetalhes, botoes, "pSpeedButtonCongelar", "Congelar");
        pSpeedButtonMonitor = Botao(pPanelBarraDeDetalhes, botoes, "pSpeedButtonMonitor", QString::fromUtf8("Monitoração"));
        pSpeedButtonMonitorBarraSup = Botao(pPanelBarraDeDetalhes, botoes, "pSpeedButtonMonitorBarraSup", QString::fromUtf8("Monitoração 2"));
        pSpeedButtonMonitor->setCheckable(true);
        pSpeedButtonMonitorBarraSup->setCheckable(true);
        g->addStretch(1);
    }
    v->addWidget(pPanelBarraDeDetalhes);
}

// ---- Window messages ----

void TpJanelaMonitorECG::Dispatch()
{
    mensagens_ = new ui::WindowMessageHandlers(this);
    mensagens_->On(ui::WM_ELETRO, [this](quintptr w, qintptr l) { TrataMensagemEletro(w, l); });
    mensagens_->On(ui::WM_SEGUNDO, [this](quintptr w, qintptr l) { TrataSegundo(w, l); });
    mensagens_->On(ui::WM_NOVO_FLUXO, [this](quintptr w, qintptr l) {
        float volume = 0, fluxo = 0;
        DesempacotaFluxo(w, volume, fluxo);
        TrataNovoFluxo(volume, fluxo, static_cast<int>(l));
    });
    mensagens_->On(ui::WM_CATRACA, [this](quintptr, qintptr) { TrataPedidoCatraca(); });
    mensagens_->On(ui::WM_LAUDO_FECHADO, [this](quintptr, qintptr) { HabilitaSalvar(); });
    mensagens_->On(ui::WM_ESTEIRA_PERDIDA, [this](quintptr, qintptr) { EsteiraDesconectada(); });
}

quintptr TpJanelaMonitorECG::EmpacotaFluxo(float volume, float fluxo)
{
    static_assert(sizeof(quintptr) >= 2 * sizeof(float));
    std::uint32_t a = 0, b = 0;
    std::memcpy(&a, &volume, sizeof a);
    std::memcpy(&b, &fluxo, sizeof b);
    return (static_cast<quintptr>(b) << 32) | a;
}

void TpJanelaMonitorECG::DesempacotaFluxo(quintptr wparam, float &volume, float &fluxo)
{
    const auto a = static_cast<std::uint32_t>(wparam & 0xFFFFFFFFu);
    const auto b = static_cast<std::uint32_t>(wparam >> 32);
    std::memcpy(&volume, &a, sizeof a);
    std::memcpy(&fluxo, &b, sizeof b);
}

void TpJanelaMonitorECG::TrataMensagemEletro(quintptr evento, qintptr valor)
{
    // After the close freed the unit, what it posted before is dropped: the objects those events
    // reach are going. The rhythm blocks still go to the file while the store exists.
    if (FormularioAtivo == 0 && pEletro == nullptr && static_cast<int>(evento) != ui::EV_RITMO)
        return;
    switch (static_cast<int>(evento)) {
    case ui::EV_ELETRODOS:
        MostraEstadoEletrodos(static_cast<std::uint16_t>(valor & 0xFFFF));
        break;
    case ui::EV_REGISTRO_CONCLUIDO:
        RegistroConcluido(static_cast<int>(valor));
        break;
    case ui::EV_RITMO:
        if (pRitmoOnLine != nullptr)
            pRitmoOnLine->GravaBloco();
        break;
    case ui::EV_MEDIDAS:
        if (pEletro != nullptr)
            DesenhaPainelMedidas();
        break;
    case ui::EV_MEDIAS:
        if (SemEletro != 1 && pEletro != nullptr && !pEletro->Suspenso())
            DesenhaMedias();
        break;
    case ui::EV_FC:
        MostraFrequenciaCardiaca(static_cast<int>(valor));
        break;
    default:
        break;
    }
}

void TpJanelaMonitorECG::MostraEstadoEletrodos(std::uint16_t bits)
{
    const std::pair<TCanvasPanel *, std::uint16_t> paineis[] = {
        {PanelMA, 0x2},      {PanelBD, 0x4},      {PanelBE, 0x10},     {PanelPE, 0x20},
        {PanelV[0], 0x40},   {PanelV[1], 0x80},   {PanelV[2], 0x100},  {PanelV[3], 0x200},
        {PanelV[4], 0x400},  {PanelV[5], 0x800}};
    if ((bits & 0xFF0) == 0xFF0) {
        PanelPD->SetColor(Vermelho);
        for (const auto &[painel, bit] : paineis)
            painel->SetColor(Verde);
    } else {
        PanelPD->SetColor(Verde);
        for (const auto &[painel, bit] : paineis)
            painel->SetColor((bits & bit) != 0 ? Vermelho : Verde);
    }
    const bool saturado = (bits & 0x8000) != 0;
    pPanelSaturacao->setVisible(saturado);
    pPanelSATBarraSuperior->setVisible(saturado);
}

void TpJanelaMonitorECG::DesenhaMedias()
{
    if (CanaisMedia[0] == nullptr || pEletro == nullptr)
        return;
    TMedidasEletro m;
    pEletro->LeMedidas(m);
    const int n = m.ComprimentoMedias;
    const auto ajusta = [&](int painel, int canal, int margem) {
        TCanalPanel *c = CanaisMedia[painel];
        if (c == nullptr || m.Medias[canal].size() < static_cast<std::size_t>(n))
            return;
        c->AlteraLinhaDeBase(c->CalculaLinhaDeBase(m.Medias[canal].data(), n, 10, c->PegaRetangulo()) + margem);
        c->Desenha(m.Medias[canal].data(), n, false, false, 0, 0, true);
    };
    if (NumeroCanais == 3) {
        for (int canal : {0, 1, 6})
            ajusta(canal, canal, 4);
        for (int canal : {0, 1, 6})
            PosicionaMarcadoresMedia(m.PicoR[canal], canal);
        return;
    }
    for (int canal = 0; canal < 12; ++canal)
        if (CanaisMedia[canal] != nullptr && m.Medias[canal].size() >= static_cast<std::size_t>(n))
            CanaisMedia[canal]->Desenha(m.Medias[canal].data(), n, false, false, 0, 0, true);
    const int grande = (NumeroCanais == 12 && CanalTendenciaST >= 0 && CanalTendenciaST < 13) ? CanalTendenciaST : 12;
    ajusta(12, grande, 8);
    ajusta(13, grande, 8);
    for (int canal = 0; canal < 12; ++canal)
        PosicionaMarcadoresMedia(m.PicoR[canal], canal);
    PosicionaMarcadoresMedia(m.PicoR[grande], 12);
    PosicionaMarcadoresMedia(m.PicoR[grande], 13);
}

void TpJanelaMonitorECG::PosicionaMarcadoresMedia(int r, int painel)
{
    if (painel < 0 || painel > 13)
        throw TCanalInexistente(LoadStr(15625).toStdString());
    if (pEletro == nullptr)
        return;
    if (TCanalPanel *c = CanaisMedia[painel])
        c->AlteraMarcadores(r + pEletro->GetPontoIsoeletrico(), r + pEletro->GetPontoJ() + pEletro->GetPontoST());
}

void TpJanelaMonitorECG::MostraFrequenciaCardiaca(int frequencia)
{
    FrequenciaCardiaca = frequencia;
    pLabelFC->setText(QString::number(frequencia));
    pLabelFCBarraSuperior->setText(QString::number(frequencia));
    if (EstadoExame != 0)
        for (TNAXCGauge *g : {pDSProgressFCMAX, pDSProgressFCMAXBarraSup, pDSProgressFCSUBMAX, pDSProgressFCSUBMAXBarraSup})
            g->SetProgress(frequencia);
    CorDoMedidor(pDSProgressFCMAX, pDSProgressFCMAX->Progress(), false);
    CorDoMedidor(pDSProgressFCMAXBarraSup, pDSProgressFCMAXBarraSup->Progress(), false);
    CorDoMedidor(pDSProgressFCSUBMAX, pDSProgressFCSUBMAX->Progress(), true);
    CorDoMedidor(pDSProgressFCSUBMAXBarraSup, pDSProgressFCSUBMAXBarraSup->Progress(), true);
}

void TpJanelaMonitorECG::LimpaValoresAoVivo()
{
    // Only what is shown: FrequenciaCardiaca, which the trends and the records read, keeps the
    // last measured value.
    pLabelFC->clear();
    pLabelFCBarraSuperior->clear();
    for (TNAXCGauge *g : {pDSProgressFCMAX, pDSProgressFCMAXBarraSup, pDSProgressFCSUBMAX, pDSProgressFCSUBMAXBarraSup})
        g->SetProgress(g->MinValue());
    CorDoMedidor(pDSProgressFCMAX, pDSProgressFCMAX->Progress(), false);
    CorDoMedidor(pDSProgressFCMAXBarraSup, pDSProgressFCMAXBarraSup->Progress(), false);
    CorDoMedidor(pDSProgressFCSUBMAX, pDSProgressFCSUBMAX->Progress(), true);
    CorDoMedidor(pDSProgressFCSUBMAXBarraSup, pDSProgressFCSUBMAXBarraSup->Progress(), true);
    LimpaPainelMedidas();
}

IJanelaWatchDog &TpJanelaMonitorECG::JanelaWatchDog()
{
    if (!janelaWatchDog_)
        janelaWatchDog_ = std::make_unique<JanelaDoWatchDog>(*this);
    return *janelaWatchDog_;
}

void TpJanelaMonitorECG::HabilitaSalvar()
{
    if (EstadoExame != 20 && EstadoExame != 30)
        return;
    if (pDataModuleKinvexFirebird == nullptr)
        return;
    const auto &ergometrias = pDataModuleKinvexFirebird->pClientDataSetErgometrias;
    const auto &registros = pDataModuleKinvexFirebird->pClientDataSetRegistros;
    if ((ergometrias.ChangeCount() > 0 || ergometrias.Modified()) && registros.RecordCount() >= 1) {
        pToolbarButtonSalvar->setEnabled(true);
        pMenuItemSalvar->setEnabled(true);
    }
}

void TpJanelaMonitorECG::EsteiraDesconectada()
{
    if (EsteiraConectada != 1)
        return;
    // Cleared first: a second notice that arrives while the box is open finds it clear.
    EsteiraConectada = 0;
    ui::MessageBox(LoadStr(15588), LoadStr(47322), ui::MessageIcon::Error, ui::MessageButtons::Ok);
}

// ---- Start-up ----

void TpJanelaMonitorECG::FormCreate()
{
    // 1.
    if (pDataModuleKinvexFirebird != nullptr) {
        if (pPaciente == nullptr)
            pPaciente = new TPaciente(*pDataModuleKinvexFirebird);
        if (pErgometria == nullptr)
            pErgometria = new TErgometria(*pDataModuleKinvexFirebird, pFrmDialogoConfigGerais);
    }
    if (pCalculoVO2 == nullptr && pDataModuleKinvexFirebird != nullptr && pFrmDialogoConfigGerais != nullptr)
        pCalculoVO2 = new TCalculoVO2(*pDataModuleKinvexFirebird, *pFrmDialogoConfigGerais);
    // 2. The turnstile animation, inactive.
    pAnimateCatraca->CarregaRecurso(QStringLiteral("CATRACA1"));
    pAnimateCatraca->SetAtivo(false);
    // 3.
    pBtnMonitorVentilometria->setText("OFF");
    for (QLabel *l : {pPanelVE, pPanelVC, pPanelFreqResp, pPanelReservaResp})
        l->clear();
    pShapeStatusVentilometria->setStyleSheet("background: transparent;");
    pBtnMonitorVentilometria->setChecked(false);
    pBtnMonitorVentilometria->setEnabled(false);
}

bool TpJanelaMonitorECG::event(QEvent *e)
{
    const bool r = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate && primeiraAtivacao_)
        FormActivate();
    else if (e->type() == QEvent::Show && primeiraAtivacao_)
        // Without a window manager the window may never be activated: the start-up runs once
        // the window shows in any case.
        QTimer::singleShot(0, this, [this] {
            if (primeiraAtivacao_)
                FormActivate();
        });
    return r;
}

void TpJanelaMonitorECG::FormActivate()
{
    if (!primeiraAtivacao_)
        return;
    try {
        if (GatilhoDeTeste())
            GatilhoDeTeste()();
        TpFrmDialogoConfigGerais *cfg = pFrmDialogoConfigGerais;
        // 1. (no graphics library to start: TokenGdiPlus stays 0)
        // 2.
        if (cfg != nullptr)
            cfg->CarregaConfiguracoes();
        // 3.
        if (cfg != nullptr) {
            setGeometry(cfg->Esquerda, cfg->Topo, cfg->Largura, cfg->Altura);
            if (cfg->Maximizado)
                setWindowState(windowState() | Qt::WindowMaximized);
        }
        // 4.
        pMenuItemIdioma->menuAction()->setVisible(false);
        // 5. Monitor calibration (the stored keys are crossed, as the settings have always
        // written them: the calibrator reads them so).
        if (pKinvex != nullptr && pKinvex->pCalibradorMonitor != nullptr) {
            if (cfg != nullptr)
                pKinvex->pCalibradorMonitor->AplicaConfiguracao();
            pKinvex->RecarregaCalibracao();
        }
        // 6.
        const auto &amostragem = ConstantesDeAmostragem();
        if (pKinvex != nullptr && pKinvex->pCalibradorMonitor != nullptr)
            pKinvex->pCalibradorMonitor->AlteraTaxaDeAmostragem(amostragem.GetAmostragem());
        // 7.
        Fase = -1;
        SetFase(0);
        // 8.
        FormResize();
        // 9. The rhythm store, reached by the acquisition thread through its adapter; its file
        // beside the exam's recovery file.
        if (pRitmoOnLine == nullptr)
            pRitmoOnLine = new TRitmoOnLine(PastaDoRitmo());
        ritmoDaAquisicao_ = std::make_unique<TRitmoOnLineDaAquisicao>(*pRitmoOnLine);
        IRitmoOnLine::Registra(ritmoDaAquisicao_.get());
        RegistraMonitorRitmo();
        // 11, before the message passes of step 10: an activation delivered there must not run
        // the start-up again.
        primeiraAtivacao_ = false;
        // 10.
        if (pFrmSplashKinvex != nullptr) {
            pFrmSplashKinvex->pLabelMensagem->show();
            pFrmSplashKinvex->AlteraProgresso(20, LoadStr(15718));
        }
        // 12.
        FrequenciaCardiaca = 0;
        AplicaCoresGraficos();
        // 13.
        if (pFrmLaudo != nullptr && cfg != nullptr && cfg->ArquivoIni) {
            const platform::ini::TIniFile &ini = *cfg->ArquivoIni;
            const int estado = ini.ReadInteger("Laudo", "WindowState", 1);
            pFrmLaudo->setWindowState(Qt::WindowNoState);
            pFrmLaudo->setGeometry(ini.ReadInteger("Laudo", "Left", 8), ini.ReadInteger("Laudo", "Top", 200),
                                   ini.ReadInteger("Laudo", "Width", 1010), ini.ReadInteger("Laudo", "Height", 250));
            if (estado == 1)
                pFrmLaudo->setWindowState(Qt::WindowMaximized);
        }
        // 14.
        if (pFrmLaudo != nullptr)
            pFrmLaudo->JanelaPrincipal = this;
        // 15-16.
        if (cfg != nullptr) {
            AlteraCorDoFormulario(cfg->CorDoFundoDoEletro);
            pToolbarBarraFerramentas->setVisible(cfg->pCheckBoxMostraBarraFerramentas->isChecked());
            pPanelBarraDeDetalhes->setVisible(cfg->pCheckBoxMostraBarraDetalhes->isChecked());
            pPanelBarraFCSuperior->setVisible(!cfg->pCheckBoxMostraBarraDetalhes->isChecked());
            pMenuItemBarradeFerramentas->setChecked(cfg->pCheckBoxMostraBarraFerramentas->isChecked());
            pMenuItemBarradeDetalhes->setChecked(cfg->pCheckBoxMostraBarraDetalhes->isChecked());
            int pagina = -1;
            QAction *item = nullptr, *botao = nullptr;
            if (cfg->pCheckBoxTendenciasVisivel->isChecked()) {
                pagina = 0, item = pMenuItemTendencias, botao = pToolbarButtonTendencias;
            } else if (cfg->pCheckBoxMedidasVisivel->isChecked()) {
                pagina = 2, item = pMenuItemMedidas, botao = pToolbarButtonMedidas;
            } else if (cfg->pCheckBoxMediasVisivel->isChecked()) {
                pagina = NumeroCanais == 3 ? 3 : 1, item = pMenuItemMedias, botao = pToolbarButtonMedias;
            } else if (cfg->pCheckBoxVentilometriaVisivel->isChecked()) {
                pagina = 4, item = pMenuItemVentilometria, botao = pToolbarButtonVentilometria;
            }
            if (pagina >= 0) {
                pNotebookEsquerdo->setCurrentIndex(pagina);
                item->setChecked(true);
                botao->setChecked(true);
            }
            pPanelEsquerdoNoteBook->setVisible(pagina >= 0);
        }
        // 17.
        setEnabled(false);
        repaint();
        if (pFrmSplashKinvex != nullptr)
            pFrmSplashKinvex->raise();
        // 18.
        if (pFrmSplashKinvex != nullptr)
            pFrmSplashKinvex->AlteraProgresso(30, QString());
        CriaErgometro();
        if (pFrmSplashKinvex != nullptr)
            pFrmSplashKinvex->AlteraProgresso(40, QString());
        // 19.
        if (cfg == nullptr || !cfg->UsarMedidorPressao || cfg->ModeloMedidorPressao != 0) {
            MedidorPressaoAberto = 0;
            pNotebookPressao->setCurrentIndex(0);
        } else {
            pNotebookPressao->setCurrentIndex(1);
            Tango = new TTango(this);
            Tango->SetTangoPronto([this](TTango *t) { TangoPronto(t); });
            Tango->SetMedidaPronta([this](TTango *t, int pas, int pad, int fc, char sp, char sd, char sf) {
                TangoMedidaPronta(t, pas, pad, fc, sp, sd, sf);
            });
            Tango->AlteraPorta(cfg->PortaSerialMedidorPressao);
            if (Tango->Abrir() != 0) {
                ui::MessageBox(LoadStr(15710) + QString::number(cfg->PortaSerialMedidorPressao) + LoadStr(15709),
                               LoadStr(47322), ui::MessageIcon::Error, ui::MessageButtons::Ok);
                MedidorPressaoAberto = 0;
            } else {
                MedidorPressaoAberto = 1;
            }
        }
        // 20. The FC, ST and PA graphs again (the six are set at step 12).
        AplicaCoresGraficos();
        // 21. The acquisition watchdog, paused until acquisition starts.
        WatchDog = std::make_unique<TWatchDog>(JanelaWatchDog(), &relogio_);
        // 22.
        if (pFrmSplashKinvex != nullptr) {
            pFrmSplashKinvex->pLabelMensagem->show();
            pFrmSplashKinvex->AlteraProgresso(0, QString());
            pFrmSplashKinvex->raise();
        }
        setEnabled(false);
        // 23.
        InicializaEletro();
        // 24.
        if (SemEletro == 1) {
            EstadoSemEletro();
        } else {
            // 25. The traces and filters; the priorities: the
            // application's for every thread, the acquisition thread's applied by that thread.
            if (cfg != nullptr) {
                platform::system::AplicaPrioridadeDaAplicacao(cfg->PrioridadeAplicacao);
                if (pEletro != nullptr)
                    pEletro->SetPrioridade(cfg->PrioridadeTracado);
            }
            CriaTracados();
            CriaMedias();
            if (cfg != nullptr) {
                pCheckBoxRegistroAutomatico->setChecked(cfg->RegistroAutomaticoAtivo);
                pCheckBoxImpressaoOnLine->setChecked(cfg->ImpressaoOnLine);
            }
            pPanelBorda->show();
            if (pFrmSplashKinvex != nullptr)
                pFrmSplashKinvex->AlteraProgresso(90, LoadStr(15718));
            AtualizaRotulosCanais();
            DesenhaPainelMedidas();
            if (pEletro != nullptr && pEletro->Erro.load() == 0)
                IniciarAquisicao();
        }
        // 26.
        ConfiguraCanais(cfg != nullptr ? cfg->NumeroDerivacoes : 13);
        AplicaNomesCanais();
        // 27.
        PressaoSistolica = 120;
        PressaoDiastolica = 80;
        pEditPAS->setText(QString::number(PressaoSistolica));
        pEditPAD->setText(QString::number(PressaoDiastolica));
        pEditManobraEstagio->setText(LoadStr(20842));
        pEditFase->setText(LoadStr(15719));
        Velocidade50 = 0;
        Horas = Segundos = Minutos = 0;
        TempoEstagio = ContadorMedidasPressao = ContadorSegundos = 0;
        // 28.
        SetEstadoExame(0);
        // 29. The second ventilometry graph: against load or against heart rate.
        {
            const bool carga = cfg != nullptr && cfg->GraficoVECarga;
            pNaxGraphVECarga->setVisible(carga);
            pStaticVECarga->setVisible(carga);
            pNaxGraphVEFC->setVisible(!carga);
            pStaticVEFC->setVisible(!carga);
        }
        // 30.
        if (cfg != nullptr && cfg->UtilizarVentilometria)
            IniciaVentilometro();
        if (cfg == nullptr || !cfg->UtilizarVentilometria || !cfg->VentilometroIniciado) {
            pToolbarButtonVentilometria->setEnabled(false);
            pMenuItemVentilometria->setEnabled(false);
        }
        // 31.
        if (pDataModuleKinvexFirebird != nullptr) {
            const auto &protocolos = pDataModuleKinvexFirebird->pClientDataSetProtocolos;
            if (protocolos.Active() && !protocolos.IsEmpty())
                pEditNomeProtocolo->setText(protocolos.FieldByName(QStringLiteral("Nome")).AsString());
        }
        // 32.
        setEnabled(true);
        if (cfg != nullptr)
            cfg->ConfiguracaoModificada = false;
        // 33.
        if (pEletro != nullptr && cfg != nullptr)
            pEletro->SetModoST(cfg->TempoAposY_MedidaST);
        // 34.
        GravaIntervalosRR = (cfg != nullptr && cfg->GravarRR != 0) ? 1 : 0;
        ArquivoRR->GravaIntervalosRR = GravaIntervalosRR != 0;
        FormResize();
        // 36.
        if (pFrmSplashKinvex != nullptr) {
            pFrmSplashKinvex->AlteraProgresso(100, LoadStr(15718));
            pFrmSplashKinvex->hide();
        }
        if (pDataModuleKinvexFirebird != nullptr && pDataModuleKinvexFirebird->Servicos.Progresso != nullptr)
            pDataModuleKinvexFirebird->Servicos.Progresso->Fecha();
    } catch (...) {
        // A start-up stopped half-way leaves a disabled, useless window: say why and end.
        primeiraAtivacao_ = false;
        ui::ShowException(this, std::current_exception());
        QCoreApplication::exit(CodigoFalhaNoArranque);
        return;
    }
    // 37. An exam a run left unsaved, then the safeguard of the exams to come.
    try {
        OfereceExameNaoSalvo();
    } catch (...) {
        ui::HandleEscapedException(this, std::current_exception());
    }
    IniciaSalvaguarda();
    arranqueConcluido_ = true;
}

void TpJanelaMonitorECG::EstadoSemEletro()
{
    for (QAction *a : {pMenuItemFiltroMuscular, pMenuItemFiltroRede, pMenuItemVelocidade, pToolbarButtonTendencias,
                       pToolbarButtonMedias, pToolbarButtonMedidas, pToolbarButtonVentilometria, pMenuItemTendencias,
                       pMenuItemMedias, pMenuItemMedidas, pMenuItemVentilometria})
        a->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{
             pCheckBoxFilMusc, pCheckBoxFiltroRede, pCheckBoxFiltroPassaAlta, pCheckBoxFiltroPassaBaixa,
             pLabelVelocidade25, pLabelVelocidade50, pSpeedButtonBalde, pPanelCorTracado, pBotaoControles,
             pCheckBoxRegistroAutomatico, pCheckBoxImpressaoOnLine, pSpeedButtonBase, pBotao1mV,
             pSpeedButtonCongelar, pSpeedButtonMonitor, pSpeedButtonMonitorBarraSup, pPanelEsquerdoCanais,
             pPanelDireitoCanais, pPanelEsquerdoNoteBook})
        w->setEnabled(false);
    pPanelBorda->hide();
}
