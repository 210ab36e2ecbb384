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
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QAction;
class QLabel;
class QLineEdit;
class QCheckBox;
class QFrame;
class QMenu;
class QToolBar;
class QToolButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class TCanalECG;
class TCanalPanel;
class TNAXCGauge;
class TNaxTimer;
class TEsteira;
class TCicloergometro;
class TTango;
class TRitmoOnLine;
class TRitmoOnLineDaAquisicao;
class TEletro;
class IMonitorRampa;
class IJanelaWatchDog;
class IFrmPaciente2;
class QCloseEvent;
class TWatchDog;
namespace platform::canvas {
class TCanvasPanel;
}
namespace platform::timer {
class Clock;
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
    void ProcessaSegundo();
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
    void *ArquivoRR = nullptr;
    std::uint8_t GravaIntervalosRR = 0;
    std::uint8_t DescartandoExame = 0;
    int TokenGdiPlus = 0;
    platform::canvas::TColor CorLabelPAS = 0, CorLabelPAD = 0;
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
    QLabel *pAnimateCatraca = nullptr;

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
    QString NomeCanalRitmo; // the rhythm-lead name the screen shows
    // The layout memory of the previous pass.
    int LarguraQuadroAnterior = -1, AlturaQuadroAnterior = -1, ModoAnterior = -1;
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

    // ---- New, open, close and save of an exam; the program's close (ExameDaJanela.cpp) ----
    // The commands: Paciente > "&Novo", "&Abrir", "&Fechar"; "&Salvar"; "&Sair".
    void pMenuItemNovoClick();
    void pMenuItemAbrirClick();
    void pMenuItemFecharClick();
    void pMenuItemSalvarClick();
    void pMenuItemSairClick();
    // Starts a new exam for the current patient: resposta -1 a stress test, -4 a resting ECG;
    // arco: the kind arc of its study UID (1 from New, 4 for a stress test started from Open).
    void IniciaExame(int resposta, int arco = 1);
    // The new exam's rows with their DICOM identity (accession number, study UID).
    void IdentificacaoDicom(int arco);
    // The UID prefix: the root, the arc and the digits of the serial number from its first
    // digit on (leading zeros dropped; left out when there are none), joined by single dots.
    static QByteArray PrefixoUID(const QString &raiz, int arco, const QByteArray &numeroSerie);
    // The maker of UIDs (one prefix in, one UID out; empty when it cannot make one): the DICOM
    // layer's, unless a test replaced it.
    static std::function<std::optional<std::string>(std::string_view)> &GeradorUID();
    void VerificaECGDeRepouso();
    void VerificaDataNascimento();
    void VerificaResponsavel();
    void pMenuItemAnamneseIndicacaoClick(QObject *sender);
    // Closes the open exam, saving or discarding it as the user answers: 6 (yes, or nothing to
    // ask), 7 (no) or 2 (cancel, or a save that failed: the exam stays open).
    int FechaExame();
    // Saves the exam of state 20 or 30 (the rhythm question unless `quiet`) and leaves it open in
    // state 20. False when the database refused the save: the error was shown, the exam keeps
    // its state, its cached changes and its rhythm file, and Salvar is enabled again.
    bool SalvaExame(bool quiet);
    void FormCloseQuery(bool &podeFechar);
    void FormClose();
    void closeEvent(QCloseEvent *event) override;
    // Set when the end was asked for by other means than the window (a termination signal):
    // the close asks no exit confirmation; the exam's questions still come.
    bool SaidaSemConfirmacao = false;
    // The patient dialog while New or Open shows it (null otherwise); the window owns it.
    IFrmPaciente2 *FrmPaciente2 = nullptr;
    QAction *pMenuItemNovo = nullptr, *pMenuItemAbrir = nullptr, *pMenuItemFechar = nullptr, *pMenuItemSair = nullptr;
    QAction *pToolbarButtonNovo = nullptr, *pToolbarButtonAbrir = nullptr, *pToolbarButtonFechar = nullptr;
    QLabel *pLabelFCMAX = nullptr, *pLabelFCMAX2 = nullptr, *pLabelFCSUBMAX = nullptr, *pLabelFCSUBMAX2 = nullptr;
    // The commands' actions and the heart-rate limit labels (made by the constructor).
    void CriaControlesExame();

protected:
    bool event(QEvent *e) override;

private:
    void CriaControles();
    // The unit's panels, labels and timers (made by the constructor after CriaControles).
    void CriaControlesEletro();
    // The hand-shake of a candidate with status 0; true when it passed.
    bool HandShake(TEletro &eletro);
    // Frees *eletro (command 20 first) and sets it to null.
    static void LiberaEletro(TEletro **eletro);
    // What follows a failed attempt: true to try again (with `porta` and the state moved on).
    struct EstadoTentativas;
    bool TentaDeNovo(TEletro **eletro, EstadoTentativas &estado, QString &porta);
    void CriaControlesAquisicao();
    void EstadoSemEletro();
    void Dispatch();

    platform::timer::Clock &relogio_;
    platform::ui::WindowMessageHandlers *mensagens_ = nullptr;
    std::unique_ptr<TRitmoOnLineDaAquisicao> ritmoDaAquisicao_;
    std::array<std::unique_ptr<TCanalECG>, 13> tracados_;   // CanaisECG's owners
    std::array<std::unique_ptr<TCanalPanel>, 14> medias_;   // CanaisMedia's owners
    // What the ramp dialogs use of the window, registered while the window lives.
    std::unique_ptr<IMonitorRampa> monitorRampa_;
    // What the watchdog reaches of the window.
    std::unique_ptr<IJanelaWatchDog> janelaWatchDog_;
    bool primeiraAtivacao_ = true;
    bool arranqueConcluido_ = false;
};

extern TpJanelaMonitorECG *pJanelaMonitorECG;
// The open acquisition unit (null while none was ever opened); owned by the main window.
extern TEletro *pEletro;

