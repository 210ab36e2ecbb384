#pragma once
// TpJanelaMonitorECG: the workstation's main window. Its constructor and FormCreate make the
// program-wide objects, its first activation runs the start-up (settings, geometry, sampling
// constants, rhythm store, ergometer, acquisition unit ...) while the splash shows the progress,
// and its message table receives what the workers post (WM_ELETRO, WM_SEGUNDO, WM_NOVO_FLUXO,
// WM_LAUDO_FECHADO, WM_ESTEIRA_PERDIDA).
//
// Threads: window thread only, except that workers post to it (platform::ui::PostMessage). The
// program entry owns the window (global pJanelaMonitorECG); the window owns its controls, its
// timers and the program-wide objects it makes.

#include "platform/canvas/Colors.h"

#include <QCursor>
#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <optional>
#include <string>
#include <string_view>

class QAction;
class QLabel;
class QLineEdit;
class QCheckBox;
class QFont;
class QFrame;
class QMenu;
class QToolBar;
class QToolButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QSlider;
class QTime;
class TnaxGraph;
class QSpinBox;
class QSlider;
class TNAXFlowmeter;
class TCanalECG;
class TCanalPanel;
class TNAXCGauge;
class TNaxTimer;
class TEsteira;
class TCicloergometro;
class TTango;
class TRitmoOnLine;
class TRitmoOnLineDaAquisicao;
class TGravadorDeSalvaguarda;
class TEletro;
class TpFrmCorDoTracado;
class TArquivoRR;
class TAnimacao;
class IMonitorRitmo;
struct TEntradasContextoRitmo;
class QGroupBox;
class QSlider;
class QSpinBox;
class IMonitorRampa;
class IJanelaWatchDog;
class IJanelaWorklist;
class IFrmPaciente2;
class QCloseEvent;
class TWatchDog;
class TNAXFlowmeter;
class TnaxGraph;
namespace platform::canvas {
class TCanvasPanel;
}
namespace platform::timer {
class Clock;
class WindowTimer;
}
namespace platform::ui {
class WindowMessageHandlers;
}

class TpJanelaMonitorECG : public QMainWindow {
    Q_OBJECT
public:
    // Window thread. `relogio` drives the window's timers and the drivers it makes (the steady
    // clock in the program, a virtual clock in tests); it must outlive the window. Connects to
    // the database (pDataModuleKinvexFirebird, when it exists).
    explicit TpJanelaMonitorECG(platform::timer::Clock &relogio, QWidget *owner = nullptr);
    ~TpJanelaMonitorECG() override;

    void FormCreate();
    // The start-up, on the first activation only; later calls do nothing. An exception that
    // escapes it is shown and ends the program with CodigoFalhaNoArranque.
    void FormActivate();
    bool PrimeiraAtivacaoPendente() const { return primeiraAtivacao_; }
    // The start-up ran to its end.
    bool ArranqueConcluido() const { return arranqueConcluido_; }

    // Exit codes of the program.
    static constexpr int CodigoFalhaNoArranque = 4; // as kinvex::CodigoFalhaNoArranque
    // Tests: called at the start of the first activation (null: none); may throw.
    static std::function<void()> &GatilhoDeTeste();

    // ---- Window messages ----
    void TrataMensagemEletro(quintptr evento, qintptr valor);
    void MostraEstadoEletrodos(std::uint16_t bits);
    void DesenhaMedias();
    void MostraFrequenciaCardiaca(int frequencia);
    // Window thread. The unit's data stopped: the heart rate, its gauges and the measures show
    // no value until the next measurement arrives.
    void LimpaValoresAoVivo();
    // Window thread. What the acquisition watchdog reaches of this window (made on first use).
    IJanelaWatchDog &JanelaWatchDog();
    void HabilitaSalvar();
    void EsteiraDesconectada();
    // R-peak index and average panel 0..13; TCanalInexistente for another panel.
    void PosicionaMarcadoresMedia(int r, int painel);

    // ---- Operations of the later start-up steps and handlers; they start empty ----
    void SetFase(int fase);
    void PararAquisicao();
    // Minutes since local midnight, 0..1439.
    static int MinutosDoDia();
    void SetEstadoExame(int estado);
    void FormResize();
    void CriaErgometro();
    void InicializaEletro();
    void ConfiguraCanais(int numeroDerivacoes);
    void AplicaNomesCanais();
    virtual void RegistroConcluido(int longo);
    void DesenhaPainelMedidas();
    // Window thread. The measures panel's values blank (the names and the unit stay), as when no
    // exam is open.
    void LimpaPainelMedidas();
    // Processes every chronometer second counted and not processed yet.
    void ProcessaSegundo();
    // WM_NOVO_FLUXO: the panels, and while the chronometer runs in exercise (or in recovery when
    // so configured) a row of the ventilometry dataset and a point on the three graphs.
    virtual void TrataNovoFluxo(float volume, float fluxo, int frequencia);

    // The parameters of WM_NOVO_FLUXO: volume and minute ventilation as the bits of two floats
    // in wparam, the breathing rate in lparam.
    static quintptr EmpacotaFluxo(float volume, float fluxo);
    static void DesempacotaFluxo(quintptr wparam, float &volume, float &fluxo);

    // ---- Members shared by the window's parts ----
    std::array<TCanalECG *, 13> CanaisECG{};
    std::array<TCanalPanel *, 14> CanaisMedia{};
    std::uint8_t MedidorPressaoAberto = 0;
    std::uint8_t MedidorPressaoPronto = 0;
    std::uint8_t MedicaoPressaoEmCurso = 0;
    std::unique_ptr<QStringList> Manobras;
    std::uint8_t FormularioAtivo = 0;
    std::uint8_t ConfiguracaoModificadaSalva = 0;
    QWidget *BotaoRepeticao = nullptr;
    int ContadorCatraca = 0;
    TTango *Tango = nullptr;
    std::uint8_t ExameNaoSalvo = 0;
    std::uint8_t EletroBluetooth = 0;
    TNaxTimer *TimerCronometro = nullptr;
    TNaxTimer *TimerRampaVelocidade = nullptr;
    TNaxTimer *TimerRampaInclinacao = nullptr;
    TEsteira *Esteira = nullptr;
    TCicloergometro *Cicloergometro = nullptr;
    std::array<std::int32_t, 13> AmostraTela{};
    int FrequenciaCardiaca = 0;
    int Manobra = 0;
    int EstagioAtual = 0;
    QString DiretorioTemporario;
    std::uint8_t SemEletro = 1;
    int Fase = 0;
    int PressaoSistolica = 0, PressaoDiastolica = 0;
    std::uint8_t Velocidade50 = 0;
    int EstadoExame = 0;
    int PlataformaWindows = 0;
    std::uint16_t Minutos = 0, Segundos = 0, Horas = 0;
    int ContadorSegundos = 0;
    int TempoCronoEstagios = 0;
    int SegundosFimEstagio = 0, DuracaoEstagio = 0, TempoEstagioAnterior = 0;
    std::uint8_t AvancoManualPendente = 0;
    int TempoEstagio = 0;
    int ContadorMedidasPressao = 0;
    std::unique_ptr<QByteArray> TendenciaFC, TendenciaST;
    float AmostraST = 0;
    float VelocidadeManual = 0, InclinacaoManual = 0;
    float VelocidadeAlvo = 0, InclinacaoAlvo = 0;
    float VelocidadeRampa = 0, InclinacaoRampa = 0;
    float VelocidadeOuCarga = 0, Inclinacao = 0;
    int UnidadeDeCarga = 0;
    QString SituacaoErgometro;
    std::uint8_t CronometroDoEsforco = 0;
    std::uint8_t LimitacaoVelocidade = 0, VelocidadeRepouso = 0;
    float VO2MaxPrevisto = 0;
    int IntervaloPressaoRampa = 0;
    float DistanciaPercorrida = 0;
    int DuracaoEsforco = 0;
    std::uint8_t RegistroAguardandoImpressao = 0;
    int CanalTendenciaST = 1;
    int CanalFC = 1;
    int NumeroCanais = 13;
    std::unique_ptr<TArquivoRR> ArquivoRR; // the run's R-R file (open or not), made by the constructor
    std::uint8_t GravaIntervalosRR = 0;
    std::uint8_t DescartandoExame = 0;
    int TokenGdiPlus = 0;
    platform::canvas::TColor CorLabelPAS = 0, CorLabelPAD = 0;
    static constexpr platform::canvas::TColor CorNormalLabelPressao = 0xAAFFFF; // light yellow (R 255, G 255, B 170)
    std::uint8_t AlertaPressao = 0;
    std::uint8_t ProtocoloAlteravel = 1;
    std::unique_ptr<TWatchDog> WatchDog;
    std::uint8_t EsteiraConectada = 0;
    int DuracaoProtocolo = 0;
    std::uint8_t CronometroPausado = 0;
    // The paint-bucket cursor of the trace colouring (hot spot at the drop).
    QCursor CursorTinta;

    // ---- Controls (object names as the window's parts name them) ----
    QFrame *pPanelBorda = nullptr;
    platform::canvas::TCanvasPanel *PanelPD = nullptr, *PanelMA = nullptr, *PanelBD = nullptr,
                                   *PanelBE = nullptr, *PanelPE = nullptr;
    std::array<platform::canvas::TCanvasPanel *, 6> PanelV{}; // PanelV1 .. PanelV6
    QFrame *pPanelSaturacao = nullptr, *pPanelSATBarraSuperior = nullptr;
    platform::canvas::TCanvasPanel *pPanelQualidadeSinalBarraLateral = nullptr, *pPanelQualidadeSinalBarraSuperior = nullptr;
    QLabel *pLabelFC = nullptr, *pLabelFCBarraSuperior = nullptr;
    QLabel *pLabelPAS = nullptr, *pLabelPAD = nullptr;
    TNAXCGauge *pDSProgressFCMAX = nullptr, *pDSProgressFCMAXBarraSup = nullptr;
    TNAXCGauge *pDSProgressFCSUBMAX = nullptr, *pDSProgressFCSUBMAXBarraSup = nullptr;
    QFrame *pPanelBarraDeDetalhes = nullptr, *pPanelBarraFCSuperior = nullptr;
    QLineEdit *pEditPAS = nullptr, *pEditPAD = nullptr, *pEditManobraEstagio = nullptr, *pEditFase = nullptr,
              *pEditNomeProtocolo = nullptr;
    QToolBar *pToolbarBarraFerramentas = nullptr;
    QAction *pToolbarButtonSalvar = nullptr, *pMenuItemSalvar = nullptr;
    QAction *pToolbarButtonTendencias = nullptr, *pToolbarButtonMedias = nullptr, *pToolbarButtonMedidas = nullptr,
            *pToolbarButtonVentilometria = nullptr;
    QAction *pMenuItemTendencias = nullptr, *pMenuItemMedias = nullptr, *pMenuItemMedidas = nullptr,
            *pMenuItemVentilometria = nullptr;
    QAction *pMenuItemFiltroMuscular = nullptr, *pMenuItemFiltroRede = nullptr, *pMenuItemVelocidade = nullptr;
    QMenu *pMenuItemIdioma = nullptr;
    QCheckBox *pCheckBoxFilMusc = nullptr, *pCheckBoxFiltroRede = nullptr, *pCheckBoxFiltroPassaAlta = nullptr,
              *pCheckBoxFiltroPassaBaixa = nullptr;
    QCheckBox *pCheckBoxRegistroAutomatico = nullptr, *pCheckBoxImpressaoOnLine = nullptr;
    QLabel *pLabelVelocidade25 = nullptr, *pLabelVelocidade50 = nullptr;
    QToolButton *pSpeedButtonBalde = nullptr;
    platform::canvas::TCanvasPanel *pPanelCorTracado = nullptr;
    QToolButton *pBotaoControles = nullptr, *pSpeedButtonBase = nullptr, *pBotao1mV = nullptr,
                *pSpeedButtonCongelar = nullptr, *pSpeedButtonMonitor = nullptr, *pSpeedButtonMonitorBarraSup = nullptr;
    QFrame *pPanelEsquerdoCanais = nullptr, *pPanelDireitoCanais = nullptr;
    QFrame *pPanelEsquerdoNoteBook = nullptr;
    QStackedWidget *pNotebookEsquerdo = nullptr;
    QStackedWidget *pNotebookPressao = nullptr;
    QToolButton *pBtnMonitorVentilometria = nullptr;
    QLabel *pPanelVE = nullptr, *pPanelVC = nullptr, *pPanelFreqResp = nullptr, *pPanelReservaResp = nullptr;
    QFrame *pShapeStatusVentilometria = nullptr;
    TAnimacao *pAnimateCatraca = nullptr; // the flowmeter's turnstile

    // ---- Acquisition start and stop, the live traces and the filters (AquisicaoDaJanela.cpp) ----
    void IniciarAquisicao();
    // One pending display point onto the traces (and, every 51st call of a Bluetooth unit, the
    // battery gauges); false when the unit had none.
    bool AtualizaTracados();
    // The drain timer's tick: every point the unit has queued, in order, then one repaint of
    // each trace panel drawn. Returns how many points were drawn.
    int DrenaAmostrasTela();
    void SuspendeAquisicao();
    void pSpeedButtonMonitorClick();
    void pSpeedButtonMonitorBarraSupClick();
    void AplicaFiltroMuscular();
    void AplicaFiltroRede();
    void pCheckBoxFilMuscClick();
    void pCheckBoxFiltroRedeClick();
    void pCheckBoxFilMuscBarraSupClick();
    void pCheckBoxFilRedeBarraSupClick();
    void pMenuItemFiltroMuscularClick();
    void pMenuItemFiltroRedeClick();
    QCheckBox *pCheckBoxFilMuscBarraSup = nullptr, *pCheckBoxFilRedeBarraSup = nullptr;
    QTimer *TimerTracados = nullptr; // the 16 ms drain of the display queue
    int ContadorBateria = 0;         // the battery refresh counter
    bool MeiaTaxaRitmo = false;      // the rhythm trace's half-rate toggle

    // ---- The traces, the average panels and the pane layout (CanaisDaJanela.cpp) ----
    // Start-up: the 13 traces and 14 average panels (with a unit open).
    void CriaTracados();
    // Lays the live panes out for the central frame's size and the channel mode; a pass that
    // finds the frame's height and the mode unchanged leaves the baselines.
    void AjustaPaineis();
    // The rows of one layout pass: the rhythm strip's height and the baselines of the 13 traces
    // (-1: the trace is not shown in this mode). Integer division throughout.
    struct GeometriaPaineis {
        int alturaRitmo = 0;
        std::array<int, 13> linhas{};
    };
    static GeometriaPaineis CalculaPaineis(int alturaQuadro, int alturaEsquerda, int modo);
    // The 13 screen names and the rhythm-lead name of a mode without an exam open, from the
    // settings' 13 and 3 names.
    struct NomesDaTela {
        std::array<QString, 13> nomes;
        QString ritmo;
    };
    static NomesDaTela NomesSemExame(int modo, int canalRitmo, const std::array<QString, 13> &nomes13,
                                     const std::array<QString, 3> &nomes3);
    // The same from the open exam's 13 and 3 names.
    static NomesDaTela NomesDoExame(int modo, int canalRitmo, const std::array<QString, 13> &nomes13,
                                    const std::array<QString, 3> &nomes3);
    QString NomeCanalRitmo; // the rhythm-lead name the screen shows
    // Sensitivity labels and the colours of the channel labels; nothing without a unit.
    void AtualizaRotulosCanais();
    // The heart-rate lead labels take the name of the unit's heart-rate lead's trace.
    void AtualizaRotulosFC();
    // Start-up with a unit: the 14 average panels on their controls (after CriaTracados).
    void CriaMedias();
    // The colour behind the traces (a Windows colour value) and what shows it.
    void AlteraCorDoFormulario(platform::canvas::TColor cor);
    platform::canvas::TColor CorDoFormulario = platform::canvas::clBlack;
    // The text colour of the channel labels for the form's colour, and the colour of the
    // measure values (Windows colour values).
    static platform::canvas::TColor CorDosRotulos(platform::canvas::TColor corDoFormulario);
    static platform::canvas::TColor CorDasMedidas(platform::canvas::TColor corDoFormulario);
    // The largest font size, from 2 up, whose text height plus 2 first reaches `altura`.
    static int TamanhoFonteBotao(int altura, const QFont &base);
    // The channel buttons 0..12 (12: the rhythm strip) and the panels holding buttons 0..11
    // (pPanelDI .. pPanelAVF, pPanelV1 .. pPanelV6), with the spacers above the two columns.
    std::array<QToolButton *, 13> pBotaoConfiguraCanal{};
    std::array<QFrame *, 12> pPanelBotaoCanal{};
    QFrame *pPanelSobreDI = nullptr, *pPanelSobreV1 = nullptr, *pPanelCentralBotoes = nullptr;
    // Per lead 0..11 and the rhythm strip (12): the sensitivity value and its "mm" and "mV".
    std::array<QLabel *, 13> pLabelSensibilidade{}, pLabelMm{}, pLabelMv{};
    // The average panels' controls: 0..5 and 6..11, the two large ones, the three of 3 leads.
    platform::canvas::TCanvasPanel *pPanelMedias1 = nullptr, *pPanelMedias2 = nullptr, *pPanelMediaCM5 = nullptr,
                                   *pPanelMediaDobrada = nullptr;
    std::array<platform::canvas::TCanvasPanel *, 3> pPanelMedia{}; // pPanelMedia1 .. pPanelMedia3
    // Titles: the 12 leads' averages (pStaticTextDI .. pStaticTextV6), the 3-lead averages, the
    // large panel, the measure page's leads (pLabelMedidaDI .. pLabelMedidaV6) and CM5.
    std::array<QLabel *, 12> pStaticTextCanal{}, pLabelMedida{};
    std::array<QLabel *, 3> pStaticTextNomeCanal{};
    QLabel *pStaticTextCM5 = nullptr, *pLabelNomeCM5 = nullptr;
    // The heart-rate lead's name in the side bar and the top bar.
    QLabel *pLabelCanalFCMediaBarraEsq = nullptr, *pLabelNomeCanalFCMediaBarraSup = nullptr;
    // The layout memory of the previous pass.
    int LarguraQuadroAnterior = -1, AlturaQuadroAnterior = -1, ModoAnterior = -1;
    int LarguraTracadoAnterior = -1, AlturaTracadoAnterior = -1; // the left trace panel's
    int AlturaTracadoDireitoAnterior = -1;                        // the right one's
    bool AjustandoPaineis = false; // a layout pass is running
    // The window's resize (FormResize, once the controls exist and the window shows): the live
    // panes laid out again and the 3-lead averages fitted to their page.
    void resizeEvent(QResizeEvent *event) override;
    platform::canvas::TCanvasPanel *pPanelTracadoEsquerdo = nullptr, *pPanelTracadoDireito = nullptr,
                                   *pPanelInferiorRitmo = nullptr;

    // The unit currently open (null: none). Set by the unit detection.
    TEletro *Eletro() const;

    // ---- Acquisition unit detection (window thread; the units found are owned through pEletro) ----
    // Finds and opens the unit: the saved or fixed type, else a search; its outcome is SemEletro,
    // pEletro and the unit's Erro.
    // (InicializaEletro is declared with the start-up operations above.)
    // Opens a unit of type `tipo` (1..4) into *eletro; `porta` ("COM1:") in, the port used out.
    // Returns the unit's status (0: found and hand-shake passed).
    int AbrirEletroSalvo(TEletro **eletro, int tipo, QString &porta);
    // Searches every unit kind; `tipo` out: the type of the last candidate. Returns its status.
    int ProcurarEletro(TEletro **eletro, int &tipo, QString &porta);
    // Appends the names of the machine's serial ports ("COM7:"), in the catalog's order.
    void ListaPortasSeriais(QStringList &lista);
    // The firmware check of a Bluetooth unit: -1 old version format, 0 up to date, 1 outdated
    // (the question was asked).
    int VerificaFirmwareEletro();
    void pTimerSimuladorAtivoTimer();
    void pTimerMarcapassoTimer();
    QTimer *pTimerSimuladorAtivo = nullptr, *pTimerMarcapasso = nullptr;
    // The unit's panels of the top bar and the side bar.
    QLabel *pLabelSATBarraSuperior = nullptr, *pLabelBluetoothBarraSuperior = nullptr,
           *pLabelBluetoothBarraLateral = nullptr, *pLabelBateriaBarraSuperior = nullptr, *pLabelBattery = nullptr,
           *pLabelSimulador = nullptr;
    TNAXCGauge *pDSProgressBatteryLevelSup = nullptr, *pDSProgressBatteryLevel = nullptr;

    // ---- Ergometer creation, settings apply and small operations (ErgometroDaJanela.cpp) ----
    // Window thread, like every member of this block.
    // Shows the settings dialog modally (on the page the caller chose) and applies what the user
    // confirmed. While a new exam runs, the protocol and stage cursors are put back on the exam's
    // unless the exam's protocol is reloaded.
    void AplicaConfiguracoes();
    // (CriaErgometro, declared with the start-up operations: deletes the ergometer object and
    // makes the one the settings name, the treadmill started through IniciaEsteira.)
    // Prepares the treadmill object (maintenance hooks of model 10), opens its port and sets
    // EsteiraConectada; clears the stop modes in any case.
    void IniciaEsteira();
    // Sends the current stage's values (or the rest speed) to the ergometer.
    void HabilitaEscolhaProtocolo(bool permitido);
    bool GetCronometroPausado() const { return CronometroPausado != 0; }
    void SetCronometroPausado(bool pausado) { CronometroPausado = pausado ? 1 : 0; }
    // Replaces the treadmill driver by a new one on the settings' port and model (nothing
    // without a treadmill); Esteira must be read again afterwards.
    void ReiniciarEsteira();
    // The cycle ergometer's OnCadencia; a cadence of another object than Cicloergometro (one
    // replaced meanwhile) is dropped.
    void MostraCadencia(TCicloergometro *Sender, int rpm);
    // Around a change of the interface language: the settings-changed flag and two combo
    // indexes of the settings dialog kept.
    void AntesDeTraduzir();
    void DepoisDeTraduzir();
    // The local time MinutosDoDia reads; empty: the system's. Tests set it.
    static std::function<QTime()> &HoraLocal();
    // Operations of other parts of the window that this block calls; they start empty.
    virtual void RetomaErgometro();
    void pToolbarButtonMediasClick();
    // The controls below (made by the constructor).
    void CriaControlesErgometro();
    // The maker's treadmill maintenance item and the protocol item (their menus come later).
    QAction *pMenuItemConfigP300 = nullptr, *pMenuItemProtocolo = nullptr;
    // (The cadence bar, the training edits and the recovery stop button are the lower bar's.)
    // The second ventilometry graph: minute ventilation against heart rate or against load.
    TnaxGraph *pNaxGraphVEFC = nullptr, *pNaxGraphVECarga = nullptr;
    QLabel *pStaticVEFC = nullptr, *pStaticVECarga = nullptr;
    // ---- strip records and exam buttons (RegistrosDaJanela.cpp) ----
    // Window thread, like every member of the window. The record buttons (F8, F9, F7).
    void pBotaoRegistroDeRepousoClick();
    // Appends a strip-record row of type 0 short, 1 long or 2 rest and asks the unit for its
    // snapshot. Refused (an information entry in the event log) while a snapshot is pending.
    void CriaRegistro(int tipo);
    // The pressure record (F6).
    void pBotaoRegistroPressaoClick();
    // (RegistroConcluido, above, takes the completion's parameter: the request it names and its
    // flag, TEletro::SinalDaCaptura.)
    // The snapshot time-out: the pending row removed, the request withdrawn, the controls back.
    void CapturaExpirada();
    // Online printing of records: started now when no print run is going on, else queued until
    // the running one ends. Records are never printed inside another run.
    void ImprimeRegistroOnLine(bool ultimosDois);
    void DescarregaFilaImpressao();
    std::size_t ImpressoesNaFila() const { return filaImpressao_.size(); }
    // The exam buttons.
    void pBotaoFaseClick();
    void pBotaoControlesClick();
    void pBotaoNotaClick();
    void pBotaoComandosEsteiraClick();
    void pBotaoControleBikeClick();
    void pMenuItemEmissaoLaudoClick();
    void pToolbarButtonLaudoClick();
    void pMenuItemRitmoClick();
    // The parameter of the pending snapshot request (0: none) and its row's NumeroRegistro.
    qintptr PedidoRegistro = 0;
    int NumeroRegistroPendente = 0;
    // Seconds of the window's clock a snapshot may take before it is given up.
    static constexpr int EsperaCapturaMs = 10000;
    // The date and time stored in DATAHORA (tests replace it).
    static std::function<QDateTime()> &RelogioDataHora();
    QToolButton *pBotaoRegistroCurto = nullptr, *pBotaoRegistroLongo = nullptr, *pBotaoRegistroDeRepouso = nullptr,
                *pBotaoRegistroPressao = nullptr, *pBotaoFase = nullptr, *pBotaoNota = nullptr,
                *pBotaoComandosEsteira = nullptr, *pBotaoControleBike = nullptr;
    QAction *pToolbarButtonFechar = nullptr, *pMenuItemFechar = nullptr, *pToolbarButtonRegistros = nullptr,
            *pMenuItemRegistros = nullptr, *pMenuItemEmissaoLaudo = nullptr,
            *pToolbarButtonLaudo = nullptr, *pMenuItemRitmo = nullptr, *pToolbarButtonRitmo = nullptr;
    QLabel *pPanelNumRegistros = nullptr;
    // Brings the window back three times, 5 s apart, after an online print; window's clock.
    platform::timer::WindowTimer *pTimerFocoImpressao = nullptr;
    int TicksFocoImpressao = 0; // ticks of pTimerFocoImpressao since it was started
    platform::timer::WindowTimer *pTimerCapturaRegistro = nullptr; // the snapshot time-out
    // Operations of other parts that the buttons and records call; they start empty.
    void LimitaVelocidade();
    void VelocidadeDeRepouso();
    void LimitaCarga();
    void CargaDeRepouso();
    void AbreJanelas(int janela);
    void pMenuItemAnamneseIndicacaoClick();
    // The pressure trend graph's new point (a new graph when `novo`).
    // ---- phases, ergometer status lines and stage identification (FasesDaJanela.cpp) ----
    // Window thread, all of them.
    // The lower bar's six pages (made by the constructor), in pPanelBarraInferiorCentralizado,
    // which stands centred in pPanelBarraInferior at its own width.
    void CriaNotebookFases();
    // Centres pPanelBarraInferiorCentralizado in pPanelBarraInferior (each half truncated), on
    // every resize of the bar.
    void pPanelBarraInferiorResize();
    QFrame *pPanelBarraInferior = nullptr;
    QWidget *pPanelBarraInferiorCentralizado = nullptr;
    // Creates the R-R interval file of the current patient (the exercise entry calls it when
    // GravaIntervalosRR is set): "Intervalos R-R - <name>.txt" in the folder RR of the product
    // folder; an earlier file of that name is kept under a time-stamped name. False, with one
    // error entry in the event log, when it cannot be created.
    bool CriaArquivoRR();
    // The R-R file's name for a patient's name: the name made one file-name component.
    static QString NomeArquivoRR(const QString &nomePaciente);
    // The folder of the R-R files: ProductFolder() + "/RR".
    static QString PastaArquivosRR();
    // Refresh line 1, refresh line 2, zero the distance, clear line 1, clear line 2.
    // The texts of those lines: treadmill line 1 (speed km/h, grade %, distance km), the manual
    // page's speed panel, and the protocol line (treadmill line 2 and the cycle page).
    static QString LinhaEsteira1(double velocidade, double inclinacao, double distancia, bool mph);
    static QString PainelVelocidadeManual(double velocidade, bool mph);
    static QString LinhaProtocolo(const QString &protocolo, const QString &tipo, const QString &situacao, int estagio);
    // The stage code of this moment: a stage number in exercise, -2..-8 elsewhere, -1 none.
    int NumeroEstagioAtual();
    // The EstagioNome text of a stage code and its two ergometer values.
    QString MontaNomeEstagio(int estagio, float valor1, float valor2);
    // The ergometer values of this moment (speed km/h and grade %, or load and cadence); left
    // as they were in phases that set none.
    // Commands the ergometer and refreshes the manual-control buttons.
    void AjustaErgometroManual(float valor1, float valor2);
    void pBotaoEstagioAnteriorClick();
    void pBotaoProximoEstagioClick();
    // The chronometer's start/stop toggle and zeroing, and the manual stage advance.
    // What the rhythm store's blocks take from the window now, and its publication.
    TEntradasContextoRitmo EntradasContextoRitmo() const;
    void AtualizaContextoRitmo();
    // Registers the window with pRitmoOnLine (after a new store is made) and publishes.
    void RegistraMonitorRitmo();
    std::unique_ptr<IMonitorRitmo> MonitorRitmo; // the window as the rhythm store reads it
    int FaseAnterior = 0; // the phase before SetFase's last change (the exercise entry reads it)
    QStackedWidget *pNotebookFases = nullptr;
    QLabel *pLabelManobraEstagio = nullptr;
    QToolButton *pBotaoEstagioAnterior = nullptr, *pBotaoProximoEstagio = nullptr;
    QLabel *pLinhaControlaEsteira1 = nullptr, *pLinhaControlaEsteira2 = nullptr;
    QGroupBox *pGroupBoxTreino = nullptr;
    QLabel *pLabelVelocidadeTreino = nullptr, *pUnidadeVelocidadeTreino = nullptr, *pLabelInclinacaoTreino = nullptr,
           *pLabelUnidadeInclinacaoTreino = nullptr;
    QLineEdit *pEditVelocidade = nullptr, *pEditInclinacao = nullptr;
    QToolButton *pBotaoPararRecuperacao = nullptr;
    QSpinBox *pUpDownUnidadeDeCarga = nullptr;
    QLabel *pPanelVelManual = nullptr, *pPanelElevManual = nullptr;
    QToolButton *pBitBtnAumentaVelocidade = nullptr, *pBitBtnReduzVelocidade = nullptr,
                *pBitBtnAumentaElevacao = nullptr, *pBitBtnReduzElevacao = nullptr;
    QLabel *pLabelCarga = nullptr, *pLabelRpm = nullptr, *pLabelEstagio = nullptr;
    QSlider *pTrackBarCadencia = nullptr;
    QLabel *pPanelCargaManual = nullptr, *pPanelCadenciaManual = nullptr;
    QSpinBox *pUpDownUnidadeCargaManual = nullptr;
    QToolButton *pBotaoAumentaCarga = nullptr, *pBotaoDiminuiCarga = nullptr;
    // ---- Protocol load, stage advance and entering exercise (ProtocoloDaJanela.cpp) ----
    // Window thread, all of them. They move the data module's Estagios cursor, which is the
    // current stage.
    // Loads the settings' active protocol of the current ergometer: its name on screen, its
    // total time, and in a live exam the exam's row and the ergometer set-up of the phase.
    void CarregaProtocolo();
    // Enters the next stage in exercise (manual: by the operator; else at the stage's end time).
    // The stage of the elapsed chronometer time: 0 not live or not in exercise, 40 the protocol
    // time is over, 30 positioned. Never moves back.
    int PosicionaEstagio();
    // The exercise phase's entry (SetFase's branch for 30), after the common entry stored the
    // new phase; `faseAnterior` is the phase left.
    void EntraNoEsforco(int faseAnterior);
    // A stage time "mm:ss" as minutes x 100 + seconds; platform::EConvertError when it is not
    // one. The coded value in seconds.
    static int CodificaTempoEstagio(const QString &tempo);
    static int SegundosDoTempoEstagio(int codificado);
    // The operator's prompt of the current stage (treadmill): speed and grade in the display
    // unit.
    QString TextoDoEstagio() const;
    // The lower bar's stage controls this part uses, made when missing (by the constructor).
    void CriaControlesProtocolo();
    // Operations of other parts called here (the VO2 panels).
    QAction *pMenuItemConfiguracao = nullptr;
    // The flowmeter of the ventilometry, for the whole run (owned by the window).
    TNAXFlowmeter *pVentrel = nullptr;
    // ---- Chronometer, per-second work, pressure entry, stage clock (CronometroDaJanela.cpp) ----
    // Window thread unless said otherwise.
    // Timer thread: one chronometer second counted and posted with its number (WM_SEGUNDO).
    void CronometroTimer();
    // WM_SEGUNDO: second `segundo` of chronometer run `epoca`: shows it and processes every
    // second not processed yet up to it, once and in order; a second of an earlier run (posted
    // before a Zero) is dropped.
    void TrataSegundo(quintptr segundo, qintptr epoca);
    // The work of one chronometer second; Horas, Minutos and Segundos read that second.
    void ProcessaUmSegundo(int segundo);
    // The exam's work of chronometer second S (in a running exam).
    void TrabalhoDoSegundo(int S);
    // Seconds counted since the last Zero (any thread).
    int SegundosContados() const { return segundosContados_.load(); }
    void pBotaoIniciaParaCronoClick();
    void pBotaoZeraCronoClick();
    void AtualizaVO2METDP(int pas);
    // The estimated VO2 of the ergometer values read now (ValoresErgometro), at the chronometer's
    // time, a cycle load taken in the unit in force (UnidadeDeCarga); 0 without pCalculoVO2.
    float VO2DoMomento(float valor1, float valor2) const;
    void pToolbarButtonSalvarClick();
    void pMenuItemSalvarClick();
    // The pressure entry. `tecla` in/out: a null character when the key is consumed.
    void ValidaDigito(QLineEdit *edit, QChar &tecla, int minimo, int maximo);
    void pEditPASChange();
    void pEditPADChange();
    void pEditPressaoExit(QLineEdit *edit);
    void pEditPressaoClick(QLineEdit *edit);
    void pBotaoPASAnteriorClick();
    void pBotaoPASProximaClick();
    void pBotaoPADAnteriorClick();
    void pBotaoPADProximaClick();
    // The stage clock and the pressure monitor.
    void pTimerCronoEstagiosTimer();
    void ZeraCronoEstagios();
    void MostraCronoEstagios(int minutos, int segundos);
    void HabilitaPressao(bool ligado);
    void TangoPronto(TTango *sender);
    void TangoMedidaPronta(TTango *sender, int pas, int pad, int fc, char statusPas, char statusPad, char statusFc);
    void pButtonMedirPressaoClick();
    // The font colour of a pressure label (LabelPAS, LabelPAD).
    static platform::canvas::TColor CorDaFonte(const QLabel *label);
    static void AlteraCorDaFonte(QLabel *label, platform::canvas::TColor cor);
    // Operations of the neighbouring parts of the window that the per-second work calls; they
    // start empty here.
    virtual void pBotaoRegistroCurtoClick();
    virtual void pBotaoRegistroLongoClick();
    virtual void AvancaEstagio(bool manual);
    virtual void SalvaExame(bool quieto);
    virtual void EnviaValoresEstagio();
    virtual void AtualizaPainelEsteira(bool linha1, bool linha2, bool zeraDistancia, bool limpaLinha1, bool limpaLinha2);
    virtual void AtualizaPainelCiclo();
    virtual void ValoresErgometro(float &valor1, float &valor2);
    virtual void AtualizaTendencias(bool reinicia);
    virtual void RedesenhaTendencias();
    TNaxTimer *pTimerCronoEstagios = nullptr;
    platform::timer::WindowTimer *pTimerReinicioVentrel = nullptr; // the flowmeter's restart after a start
    std::uint8_t AvancoManualOcorreu = 0; // a manual advance seen by the count-up stage clock
    QLabel *pPanelCrono = nullptr, *pPanelCronoEstagios = nullptr, *pPanelVO2 = nullptr, *pPanelMET = nullptr,
           *pPanelDP = nullptr;
    QToolButton *pBotaoIniciaParaCrono = nullptr, *pBotaoZeraCrono = nullptr;
    QToolButton *pBotaoPASAnterior = nullptr, *pBotaoPASProxima = nullptr, *pBotaoPADAnterior = nullptr,
                *pBotaoPADProxima = nullptr, *pButtonMedirPressao = nullptr;
    // ---- exam state (EstadoDoExameDaJanela.cpp) ----
    // SetEstadoExame (declared above) enters exam state 0 (no exam), 10 (new exam running), 20
    // (stored exam open) or 30 (exam finished, not saved): the controls of the window, the
    // settings dialog and the control panels, what belongs to the state, and in state 30 the
    // exam's summary row. Window thread.
    // The exam's strip records say it is a resting ECG (12 leads, every record at rest);
    // sets and returns the data module's ECGRepouso. The exam's own Registros cursor stays.
    bool VerificaECGDeRepouso();
    // Asks to redo the exam's calculations when the stored age no longer matches the birth date.
    void VerificaDataNascimento();
    // Pre-exercise and peak values of the Ergometrias row from the strip and pressure records,
    // unless the peak values were edited by hand.
    void AtualizaValoresDoEsforco();
    // The exam row's summary of the exercise (trend samples when asked, distance, duration,
    // table), posted; a database error goes to the error window with `linhaDoErro`.
    void GravaResumoDoEsforco(bool comTendencias, int linhaDoErro);
    // Makes the exam controls that no other part of the window made (constructor).
    void CriaControlesDoExame();
    // Every control the exam states switch, with its name (tests list their states).
    std::vector<std::pair<QString, QObject *>> ControlesDoEstadoDoExame() const;
    // Operations of other parts the states call; they start empty.
    void CalculaVO2MaxPrevisto();
    void ParaRampas();
    // ImpressaoMedias as it was before a resting ECG switched it off; taken from the settings at
    // the first SetEstadoExame of the run.
    bool ImpressaoMediasSalva = true;
    bool ImpressaoMediasTomada = false;
    QAction *pToolbarButtonWorklist = nullptr;
    QAction *pToolbarButtonImprimir = nullptr;
    QAction *pToolbarButtonAnamnese = nullptr;
    QAction *pToolbarButtonTabelas = nullptr;
    QAction *pToolbarButtonCalculos = nullptr;
    QAction *pToolbarButtonGraficos = nullptr;
    QAction *pToolbarButtonEnviarExameAoPACS = nullptr;
    QAction *pMenuItemExportarExame = nullptr;
    QAction *pMenuItemImportarExame = nullptr;
    QAction *pMenuItemConfigurarImpressao = nullptr;
    QAction *pMenuItemImprimir = nullptr;
    QAction *pMenuItemAnamneseIndicacao = nullptr;
    QAction *pMenuItemTabelas = nullptr;
    QAction *pMenuItemCalculos = nullptr;
    QAction *pMenuItemGraficos = nullptr;
    QAction *pMenuItemErgometro = nullptr;
    QAction *pMenuItemConfigVentilometria = nullptr;
    TnaxGraph *pNaxGraphST = nullptr;
    TnaxGraph *pNaxGraphFC = nullptr;
    TnaxGraph *pNaxGraphPA = nullptr;
    TnaxGraph *pNaxGraphVE = nullptr;

    // ---- New, open, close and save of an exam; the program's close (ExameDaJanela.cpp) ----
    // The commands: Paciente > "&Novo", "&Abrir", "&Fechar"; "&Salvar"; "&Sair".
    void pMenuItemNovoClick();
    void pMenuItemAbrirClick();
    void pMenuItemFecharClick();
    void pMenuItemSairClick();
    // Starts a new exam for the current patient: resposta -1 a stress test, -4 a resting ECG;
    // arco: the kind arc of its study UID (1 from New, 4 for a stress test started from Open).
    void IniciaExame(int resposta, int arco = 1);
    // The new exam's rows with their DICOM identity (accession number, study UID).
    void IdentificacaoDicom(int arco);
    // A resting ECG's heart-rate limits: the predicted maximum M and trunc(M x 0.85) on the
    // gauges and their labels.
    void MostraLimitesFCRepouso();
    // The UID prefix: the root, the arc and the digits of the serial number from its first
    // digit on (leading zeros dropped; left out when there are none), joined by single dots.
    static QByteArray PrefixoUID(const QString &raiz, int arco, const QByteArray &numeroSerie);
    // The maker of UIDs (one prefix in, one UID out; empty when it cannot make one): the DICOM
    // layer's, unless a test replaced it.
    static std::function<std::optional<std::string>(std::string_view)> &GeradorUID();
    void VerificaResponsavel();
    // Closes the open exam, saving or discarding it as the user answers: 6 (yes, or nothing to
    // ask), 7 (no) or 2 (cancel, or a save that failed: the exam stays open).
    int FechaExame();
    // SalvaExame (declared above) saves the exam of state 20 or 30 (the rhythm question unless
    // quiet) and leaves it open in state 20. When the database refuses the save, the error is
    // shown, the exam keeps its state, its cached changes and its rhythm file, Salvar is enabled
    // again and this is set (cleared by every save that stores the exam).
    bool SalvamentoRecusado = false;
    // ---- the unsaved exam's safeguard (SalvaguardaDaJanela.cpp) ----
    // Hands the open exam's rows to the safeguard's writer while the exam is live and not saved
    // (states 10 and 30), and has the file removed in the other states. Called after each
    // record, phase change, stage and state change. Window thread; does nothing before the
    // start-up made the writer.
    void AtualizaSalvaguarda();
    // At start-up, before the writer exists: an exam a run left unsaved (its safeguard in the
    // product folder) is offered back. Yes stores it with its rhythm file as a saved exam and
    // opens it; No keeps both files under time-stamped names and says where; a damaged file is
    // reported and kept the same way. A restore the database refuses keeps both files where
    // they are. Window thread.
    void OfereceExameNaoSalvo();
    // Makes the writer (the start-up's last step). Window thread.
    void IniciaSalvaguarda();
    // The safeguard's path and the rhythm file's, both in the product folder: a restart that
    // empties the temporary folder (a power cut, a reboot) keeps the rhythm with its exam.
    QString CaminhoSalvaguarda() const;
    QString CaminhoRitmoSalvaguardado() const;
    // The rhythm store's folder, ending with '/': the product folder (made when missing), or the
    // temporary folder when that cannot be made.
    QString PastaDoRitmo() const;
    std::unique_ptr<TGravadorDeSalvaguarda> salvaguarda_;
    void FormCloseQuery(bool &podeFechar);
    void FormClose();
    void closeEvent(QCloseEvent *event) override;
    // Set when the end was asked for by other means than the window (a termination signal):
    // the close asks no exit confirmation; the exam's questions still come.
    bool SaidaSemConfirmacao = false;
    // The patient dialog while New or Open shows it (null otherwise); the window owns it.
    IFrmPaciente2 *FrmPaciente2 = nullptr;
    QAction *pMenuItemNovo = nullptr, *pMenuItemAbrir = nullptr, *pMenuItemSair = nullptr;
    QAction *pToolbarButtonNovo = nullptr, *pToolbarButtonAbrir = nullptr;
    QLabel *pLabelFCMAX = nullptr, *pLabelFCMAX2 = nullptr, *pLabelFCSUBMAX = nullptr, *pLabelFCSUBMAX2 = nullptr;
    // The commands' actions and the heart-rate limit labels (made by the constructor).
    void CriaControlesExame();
    // ---- menus, toolbar and keys (MenusDaJanela.cpp) ----
    // Window thread, all of them.
    // Puts every command into the menu bar, the toolbar and the trace pop-up menu in their
    // order, with captions and hints, and connects each to its handler (constructor, last).
    void CriaMenus();
    // Tests: called with the handler's name before a menu item, toolbar button or key runs it;
    // returning true skips the handler. Null: none.
    static std::function<bool(const QString &)> &GanchoDeComandos();
    // The function keys, seen before the focused control. True when the key is swallowed.
    bool FormKeyDown(int tecla, Qt::KeyboardModifiers modificadores, Qt::MouseButtons botoes);
    // View switching: the left notebook's pages and the two bars.
    void pToolbarButtonTendenciasClick();
    void pToolbarButtonMedidasClick();
    void pToolbarButtonVentilometriaClick();
    void pMenuItemTendenciasClick();
    void pMenuItemMedidasClick();
    void pMenuItemMediasClick();
    void pMenuItemVentilometriaClick();
    void pMenuItemBarradeDetalhesClick();
    void pMenuItemBarradeFerramentasClick();
    void pMenuItemRegistrosClick();
    void pMenuItemTabelasClick();
    void pMenuItemCalculosClick();
    void pMenuItemGraficosClick();
    void pMenuItemSobreClick();
    // The result windows' chain (AbreJanelas, declared above): 100 the strip-record viewer, 200
    // the report text window, 400 the rhythm review; 99, 300 and any other code end it. The
    // viewer and the review leave the next code.
    int MostraVisualizadorRegistros();
    int MostraRevisaoRitmo();
    // Salvar enabled when a stored or finished exam has unsaved changes and strip records.
    void HabilitaSalvarAposResultados();
    // The exam's values from its records, when its datasets are open; then the results computed
    // again on a temporary results window.
    void RecalculaResultados();
    // After the anamnesis: the maximal heart-rate gauges and labels take `fcMaxima` (the
    // predicted maximum), the submaximal ones 85 % of it, truncated. A value the gauges cannot
    // take (not above their minimum) changes nothing.
    void AtualizaMedidoresFCMaxima(int fcMaxima);
    // The settings dialog on one of its pages, then applied.
    void AbreConfiguracoesNaPagina(QWidget *pagina);
    // The channel dialog of the trace button `botao` (its "Tag", else its index, is the channel
    // 0..12); nothing without an open unit.
    void pBotaoConfiguraCanal0Click(QToolButton *botao);
    // The sensitivity in mm/mV and the dialog's index: 5, 10, other -> 0, 1, 2; 0, 2, other ->
    // 5, 20, 10.
    static int IndiceDaSensibilidade(int mmPorMv);
    static int SensibilidadeDoIndice(int indice);
    // Printer set-up, printing and the background colour.
    void pMenuItemConfigurarImpressaoClick();
    void pMenuItemImprimirClick();
    void pMenuItemAlterarCordoFundoClick();
    // The colour the paint bucket applies (pPanelCorTracado's).
    void pPanelCorTracadoClick();
    // The open exam exported to an exchange file, and an exchange file imported as a new exam
    // (ExportacaoDaJanela.cpp). Import leaves the exam datasets closed.
    void pMenuItemExportarExameClick();
    void pMenuItemImportarExameClick();
    // The file name the export proposes: the patient's name, " - ", the exam's number and ".kvn",
    // as one file-name component.
    static QString NomeArquivoExportacao(const QString &nomePaciente, const QString &numeroExame);
    // Handlers of later parts; they start empty.
    void pMenuItemConfigVentilometriaClick();
    void pMenuItemConfigP300Click();
    void ConfiguracoesDicomClick();
    void Responsveis1Click();
    void pMenuItemConfigConfigurarBaseDeDadosClick();
    void pTimerFocoImpressaoTimer();
    void pToolbarButtonWorklistClick();
    void pToolbarButtonEnviarExameAoPACSClick();
    // One step of the worklist's "Enviar Todos": opens the exam its hidden labels name and sends it.
    void EnviarExameDaWorklist();
    // The live panes: their repaint, the paint bucket, freeze, sweep speed, base and 1 mV.
    void pPaintBoxEsquerdoPaint();
    void pPaintBoxDireitoPaint();
    void pPaintBoxInferiorPaint();
    // A click at height `y` of pane `tag` (0 left, 1 right, 2 the rhythm strip).
    void pPaintBoxEsquerdoMouseDown(int tag, int y);
    // The channel a click at height `y` of pane `tag` (left pane's height `altura`) falls on.
    static int CanalDoClique(int tag, int y, int altura, int numeroCanais, int canalRitmo);
    void pBotaoBaldeClick();
    void pMenuItemVelocidadeClick();
    void pSpeedButtonCongelarClick();
    void pSpeedButtonBaseClick();
    void pBotao1mVClick();
    // The trace-colour scope dialog while the bucket is down (a child of the window).
    TpFrmCorDoTracado *pFrmCorDoTracado = nullptr;
    QAction *pMenuItemBarradeFerramentas = nullptr, *pMenuItemBarradeDetalhes = nullptr,
            *pMenuItemSobre = nullptr, *pMenuItemUsuario = nullptr, *pMenuItemAptidao = nullptr,
            *pMenuItemAmbiente = nullptr, *pMenuItemNomesCanais = nullptr, *pMenuItemImpressao = nullptr,
            *pMenuItemConfigDicom = nullptr, *pMenuItemResponsaveis = nullptr,
            *pMenuItemConfigConfigurarBaseDeDados = nullptr, *pMenuItemAlterarCordoFundo = nullptr;
    QMenu *pPopupMenuConfiguracoes = nullptr;
    // ---- recovery, ramps and stop modes (RecuperacaoDaJanela.cpp) ----
    // Window thread, all of them.
    // The recovery phase's entry (SetFase's branch for 40), after the common entry stored it.
    void EntraNaRecuperacao();
    // Gives the ramp timers their ticks and "Parar" its click (constructor).
    void LigaRecuperacao();
    // Timer thread: a ramp tick posts one step to the window.
    void RampaVelocidadeTimer();
    void RampaInclinacaoTimer();
    // One ramp step, done only while its timer runs and no stop mode is on.
    void PassoRampaVelocidade();
    void PassoRampaInclinacao();
    // LimitaVelocidade, VelocidadeDeRepouso, LimitaCarga and CargaDeRepouso share one shape.
    enum ModoParada { ModoLimitaVelocidade, ModoVelocidadeDeRepouso, ModoLimitaCarga, ModoCargaDeRepouso };
    void ModoDeParada(ModoParada modo);
    // The training page's "Parar".
    void pBotaoPararRecuperacaoClick();
    static constexpr float VelocidadeDeRepousoEsteira = 2.41f; // km/h
    // ---- averaged beats, measures and trends (MediasDaJanela.cpp) ----
    // Window thread. The measure labels of the "Medidas" and 3-lead pages, the "Tendências"
    // page with its three charts and their design values (constructor, after the exam controls).
    void CriaControlesMedidas();
    // Window thread. The measures page on the form's colour; the measure titles in the labels'
    // colour and the values of the current layout in the measures' colour.
    void AtualizaCoresMedidas();
    // Window thread. Colours and pen widths of the six charts from the settings; all six cleared.
    void AplicaCoresGraficos();
    // Window thread. A chart's click: its colour dialog; on OK the chart's colours go into the
    // settings at the chart's index and its family is redrawn.
    void GraficosClick(TnaxGraph *grafico);
    // Window thread. One bar (systolic to diastolic) of the pressure dataset's current row at the
    // chronometer's time; limpa clears the pressure chart first.
    void AdicionaPressaoTendencia(bool limpa);
    // The ventilometry charts' redraws (the ventilometry part); empty here.
    void RedesenhaGraficoVE();
    void RedesenhaGraficoVECarga();
    void RedesenhaGraficoVEFC();

    // ---- Ventilometry (VentilometriaDaJanela.cpp) ----
    // Window thread unless said otherwise.
    // The flowmeter's events and the turnstile's timer (once, after the flowmeter is made).
    void LigaEventosVentrel();
    // Start-up: opens the flowmeter (49295 when it cannot), asks for the tubes to be taken off,
    // sets the component from the settings, sends "C" and "O" with their pauses on the window's
    // clock, says the tubes may go back; VentilometroIniciado tells whether it opened.
    void IniciaVentilometro();
    // The flowmeter's reader thread: they only post to the window thread.
    void pVentrelNewFlow(TNAXFlowmeter *sender, float &volume, float &fluxo, int &frequencia);
    void pVentrelDataReceived(TNAXFlowmeter *sender, std::uint16_t &amostra);
    // WM_CATRACA: a strong flow was seen; the turnstile turns for one to two seconds more.
    void TrataPedidoCatraca();
    void pTimerCatracaTimer();
    // The power of the ergometer values: the load on a cycle; on a treadmill (speed km/h, grade
    // %) 0.5 m v^2 + sin(grade x 0.45 degrees) m g v with the weight m in kg.
    static float PotenciaVentilometria(bool ciclo, float valor1, float valor2, double peso);
    // trunc((1 - VE / VVM) x 100); 0 when the VVM is not above 0.
    static int ReservaVentilatoria(float ve, float vvm);
    // Rescales and extends the three graphs with the row just recorded.
    void AdicionaPontoVentilometria(float ve, float potencia, float fc);
    void pBtnMonitorVentilometriaClick();
    platform::timer::WindowTimer *pTimerCatraca = nullptr; // 1000 ms, on the window's clock
    // The measure labels: unit, names per slot (0: CM5, 1..6: DI..aVF), values per slot
    // (0..11: the leads, 12: CM5); the 3-lead page's unit, names and values per slot.
    QLabel *pStaticTextUnidade = nullptr, *pStaticTextUnidade3D = nullptr;
    std::array<std::array<QLabel *, 7>, 2> pLabelNomeMedidaTela{};
    std::array<std::array<QLabel *, 13>, 2> pLabelMedidaTela{};
    std::array<std::array<QLabel *, 3>, 2> pLabelMedidaMedia{}, pLabelMedidaCanal{};
    // The holders of the enlarged panel's two measures (slot 1: pPanelMedidaAmpR, slot 2:
    // pPanelMedidaSTY) and of the 3-lead page's measures per slot and panel.
    QWidget *pPanelMedidaAmpR = nullptr, *pPanelMedidaSTY = nullptr;
    std::array<std::array<QWidget *, 3>, 2> pPanelMedidaCanal{};
    // The trend page's chart titles.
    QLabel *pStaticTextTituloGraficoST = nullptr, *pStaticTextTituloGraficoFC = nullptr,
           *pStaticTextTituloGraficoPA = nullptr;
    // The last trend point drawn (minutes, bpm, mV unscaled), kept between samples.
    float TempoUltimoPontoTendencia = 0, FCUltimoPontoTendencia = 0, STUltimoPontoTendencia = 0;
    // Window thread. The average panels' paint, resize and click handlers (bound by
    // CriaControlesMedidas to pPanelMedias1/2, pPanelMediaCM5, pPanelMediaDobrada, pPanelMedia[k]
    // and the 3-lead page). The resizes do nothing before FormularioAtivo.
    void pPaintBoxMedias1Paint();
    void pPaintBoxMedias2Paint();
    void pPaintBoxMediaCM5Paint();
    void pPaintBoxMediaDobradaPaint();
    void pPaintBoxCanalPaint(int k);
    void pPanelMedias1Resize();
    void pPanelMedias2Resize();
    void pPanelMediaCM5Resize();
    void pPanelMediaDobradaResize();
    void pPanelMedias3CanaisResize();
    void pPaintBoxMedias1MouseDown(int y);
    void pPaintBoxMedias2MouseDown(int y);
    void pPaintBoxMediaDobradaClick();
    void pPaintBoxCanalMouseDown(int k);
    // The fiducial dialog for `canal` titled with `nome`; on OK the unit takes the rule and the
    // three offsets and the averages are redrawn. Nothing without a unit.
    void AjustaFiduciais(int canal, const QString &nome);
    // The 3-lead page (holder of pPanelMedia[0..2]).
    QWidget *pPanelMedias3Canais = nullptr;

    // ---- manual ergometer controls (ControlesManuaisDaJanela.cpp) ----
    // Window thread, all of them.
    // The training edits' entry and key filter, the unit up-downs, the +/- buttons and their
    // repetition (constructor, after the lower bar's pages).
    void LigaControlesManuais();
    // The training edits left (or Enter): the typed value clamped, shown and sent while the
    // chronometer runs. A text that is not a number raises platform::EConvertError, after the
    // shown value was kept in the data module's TextoAnteriorEdicao.
    void pEditVelocidadeExit();
    void pEditInclinacaoExit();
    // Either unit up-down moved to `unidade` (0 W, 1 kgfm): the present effort re-sent in that
    // unit; moving to the unit already in use does nothing.
    void pUpDownUnidadeDeCargaClick(int unidade);
    void pBitBtnAumentaVelocidadeClick();
    void pBitBtnReduzVelocidadeClick();
    void pBitBtnAumentaElevacaoClick();
    void pBitBtnReduzElevacaoClick();
    void pBotaoAumentaCargaClick();
    void pBotaoDiminuiCargaClick();
    // A +/- button pressed and released: the held button's step repeats meanwhile.
    void pBitBtnControleEsteiraMouseDown(QWidget *botao);
    void pBitBtnControleEsteiraMouseUp();
    void TimerBotaoControleEsteiraTimer();
    // Ends the repetition (the next hold waits 500 ms for its first repeat).
    void ParaRepeticao();
    QGroupBox *pGroupBoxCargaManual = nullptr;
    platform::timer::WindowTimer *TimerBotaoControleEsteira = nullptr; // 400 ms at first, off

protected:
    bool event(QEvent *e) override;

private:
    void CriaControles();
    // The lower part of the form laid out once every part has made its controls: the details
    // bar in two rows (the readings, then the commands), the phase pages and the exam bar, in a
    // frame that scrolls when the screen is too low for it (DisposicaoDaJanela.cpp).
    void DispoeParteInferior();
    // The record and exam buttons, the record count and the snapshot time-out.
    void CriaControlesRegistros();
    // The buttons as they come back after a completion or a time-out.
    void RestauraBotoesRegistro();
    // Puts the cursor on the pending row, in edit or insert state; false when it is gone.
    bool PosicionaRegistroPendente();
    // What the three record buttons share: a record of type `tipo` (see CriaRegistro) unless no
    // unit is there; with online printing the record and exam buttons go grey, and Fechar too
    // when bloqueiaFechar, until the record is done.
    void BotaoRegistro(int tipo, bool bloqueiaFechar);
    // SetEstadoExame's steps (EstadoDoExameDaJanela.cpp): the state kept, one function per
    // state with `repouso` and `comEletro` as they were when the state was asked for, and what
    // every state ends with. LiberaModosEPressao: the pressure labels in their normal colours, no
    // alert pending, the panels' stop-mode buttons up (states 30 and 0).
    void GuardaEstadoExame(int estado);
    void EntraExameNovo(bool repouso, bool comEletro);       // 10
    void EntraExameGravado(bool repouso);                    // 20
    void EntraExameFinalizado(bool repouso, bool comEletro); // 30
    void EntraSemExame(bool repouso, bool comEletro);        // 0 and any other
    void PassosComunsDoEstado(int estado);
    void LiberaModosEPressao();
    // Online prints waiting: the last two records or the current one, and the record's number.
    std::deque<std::pair<bool, int>> filaImpressao_;
    QObject *centralConectada_ = nullptr; // the printing centre whose run ends release the queue
    // The unit's panels, labels and timers (made by the constructor after CriaControles).
    void CriaControlesEletro();
    // The chronometer's, stage clock's and pressure controls (CronometroDaJanela.cpp).
    void CriaControlesCronometro();
    // The hand-shake of a candidate with status 0; true when it passed.
    bool HandShake(TEletro &eletro);
    // Frees *eletro (command 20 first) and sets it to null.
    static void LiberaEletro(TEletro **eletro);
    // What follows a failed attempt: true to try again (with `porta` and the state moved on).
    struct EstadoTentativas;
    bool TentaDeNovo(TEletro **eletro, EstadoTentativas &estado, QString &porta);
    void CriaControlesAquisicao();
    // The monitoring buttons' shared steps.
    void AbreEletroEInicia();
    void SoltaMonitoracao(QToolButton *botao);
    // The large average panels' drawing after a resize (12: CM5, 13: doubled).
    void DesenhaMediaGrande(int painel);
    void CriaControlesCanais();
    // Titles of the average panels at their rows; the three 3-lead panels' heights.
    void PosicionaTitulosMedias();
    void EstadoSemEletro();
    void Dispatch();

    platform::timer::Clock &relogio_;
    // Set by the flowmeter's thread when it posts WM_CATRACA, cleared by the window thread.
    std::atomic<bool> catracaPedida_{false};
    // The last point drawn on the ventilometry graphs.
    struct PontoVentilometria {
        float minutos = 0, ve = 0, potencia = 0, fc = 0;
    };
    PontoVentilometria pontoAnteriorVE_;
    // One graph from all ventilometry rows: X the field / divisor, Y the VE; the VVM line to the
    // axis' end (from its origin when `comOrigem`).
    void RedesenhaVentilometria(TnaxGraph *g, const char *campoX, float divisorX, bool comOrigem);
    platform::ui::WindowMessageHandlers *mensagens_ = nullptr;
    std::unique_ptr<TRitmoOnLineDaAquisicao> ritmoDaAquisicao_;
    std::array<std::unique_ptr<TCanalECG>, 13> tracados_;   // CanaisECG's owners
    std::array<std::unique_ptr<TCanalPanel>, 14> medias_;   // CanaisMedia's owners
    // What the ramp dialogs use of the window, registered while the window lives.
    std::unique_ptr<IMonitorRampa> monitorRampa_;
    // What the watchdog reaches of the window.
    std::unique_ptr<IJanelaWatchDog> janelaWatchDog_;
    // What the worklist window reaches of the window, registered while the window lives.
    std::unique_ptr<IJanelaWorklist> janelaWorklist_;
    void RegistraJanelaDoWorklist();
    // The worklist button's two roads: the exam of the worklist window's hidden labels opened,
    // or a new exam (resposta -1 stress test, -4 resting ECG) with the chosen order's identity.
    void AbreExameDoWorklist();
    void IniciaExameDoWorklist(int resposta);
    // The chronometer: seconds counted by the timer thread, the run they belong to (a Zero
    // starts a new run) and, on the window thread, the last second processed.
    std::atomic<int> segundosContados_{0};
    std::atomic<int> epocaCronometro_{0};
    int segundoProcessado_ = 0;
    bool primeiraAtivacao_ = true;
    bool arranqueConcluido_ = false;
};

extern TpJanelaMonitorECG *pJanelaMonitorECG;
// The open acquisition unit (null while none was ever opened); owned by the main window.
extern TEletro *pEletro;

