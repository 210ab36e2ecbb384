#pragma once
// TEsteira: the treadmill driver. One serial port, eleven models (ModelosEsteira.h) behind one
// interface: the owner picks the model and the port, opens the link, switches the commanding
// on and then only asks for speeds (km/h) and grades (%). Each request is clamped to the
// model's limits and turned into the model's own frames, sent at once or by the driver's
// periodic command timer. The driver shows no messages: it answers with results and writes
// its steps to the application event log.
//
// Threads: the public operations run on the window thread (the thread that created the
// driver), which also receives the port's bytes. The command and reply timers tick on the
// dispatcher of the driver's own clock (a SteadyClock it owns, or the clock a test gives), so
// a tick that waits for the semaphore or a reply never holds the shared dispatcher. The
// readers below may be called from any thread. No widgets here.

#include "devices/ModelosEsteira.h"
#include "platform/timer/Clock.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

class TNaxTimer;
class TSemaforoEsteira;

namespace platform::serial {
class TVaComm;
}
namespace platform::timer {
enum class WaitResult;
}

class TEsteira : public QObject {
public:
    // A queued command of the queued families: 10 set speed, 20 set grade, 30 start or stop,
    // 40 reset or stop; the value is the speed or grade, or the start/stop flag.
    struct Comando {
        int Codigo = 0;
        std::variant<float, bool> Valor;
    };
    struct KR320_Comando {
        int Codigo = 0;
        std::variant<float, bool> Valor;
    };

    // A complete status reply of the models that send them: (driver, bytes, count). The bytes
    // belong to the driver and last for the call only.
    using TRespostaEvent = std::function<void(TEsteira *Sender, const std::uint8_t *Resposta, int Quantidade)>;

    // Window thread. `AOwner` is the owner window (it receives the link-lost notice and deletes
    // the driver with itself; may be null); `clock` the clock of the timers and waits (null:
    // a SteadyClock of the driver's own; a given clock must outlive the driver). Model -1,
    // port 1, closed; logs "Esteira criada".
    explicit TEsteira(QObject *AOwner, platform::timer::Clock *clock = nullptr);
    // Window thread. Stops the timers, frees the port and the queued commands; logs
    // "Esteira deletada".
    ~TEsteira() override;
    TEsteira(const TEsteira &) = delete;
    TEsteira &operator=(const TEsteira &) = delete;

    // Window thread. Moves the link to port "COM" + `porta`, reopening it when it was open
    // (raises EVaCommError when the reopen fails). Returns the new number.
    int AlteraPorta(int porta);
    // Window thread. Applies a model of the table: limits, line, receive handler, timers;
    // keeps the port's open state and the commanding across the change. The current model,
    // or a number outside the table, changes nothing. Raises EVaCommError when the reopen
    // fails (models 0 to 9). Returns the model selected.
    int SelecionaModelo(int modelo);
    // Window thread. Opens the port and resets the treadmill; false when the port could not be
    // opened. Returns PortaAberta.
    bool Inicializa();
    // Window thread. Switches the commanding of the belt on or off (opening the port first
    // when it is not open; that open may raise EVaCommError). Returns TimerAcionado.
    bool AcionaTimer(bool on);
    // Window thread. Clamp the request to the model's limits (within 0.001 of zero: exactly 0),
    // store it as the wanted value, hand it to the model's family. Return the value applied.
    float AlteraVelocidade(float kmh);
    float AlteraInclinacao(float grau);
    // Window thread. Stops the commanding and the timers, clears the values and sends the
    // model's reset. Returns whether the port is active.
    bool Reseta();
    // Window thread; model 10 only (0 otherwise): a lubrication cycle, the reservoir refilled.
    // The exchange result: 0 done (or timed out), 1 or 2 link lost, 4 refused.
    int Lubrifica();
    int AvisaReservatorioCheio();
    // Window thread. The receiver of the lubrication notices when LubrificacaoAutomatica is on;
    // null otherwise. Not owned.
    void RegistraJanela(QObject *janela);

    // Any thread: the state.
    int Modelo() const;
    int PortaSerial() const;
    float VelocidadeMaxima() const;
    float VelocidadeMinima() const;
    float InclinacaoMaxima() const;
    float InclinacaoMinima() const;
    // The last accepted requests, after clamping.
    float VelocidadeDesejada() const;
    float InclinacaoDesejada() const;
    // What the treadmill was last told.
    float VelocidadeAtual() const;
    float InclinacaoAtual() const;
    // The driver is commanding the belt.
    bool TimerAcionado() const;
    // The driver considers the port open and usable.
    bool PortaAberta() const;
    // The last reset completed.
    bool Resetada() const;
    bool LubrificacaoAutomatica() const;
    void SetLubrificacaoAutomatica(bool valor); // window thread
    QObject *JanelaLubrificacao() const;        // window thread
    // Window thread. The handler of complete status replies; may be empty.
    void SetOnResposta(TRespostaEvent handler);

    // Window thread. The port, owned by the driver (for the owner's checks and tests).
    const platform::serial::TVaComm *Porta() const { return FPorta; }
    // Tests only, any thread: forgets the model-10 speed and grade last logged by the ticks
    // (one pair for the whole program).
    static void EsqueceValoresRegistradosC4();
    // Tests only, window thread: drops the port object as a failed purge does.
    void DescartaPortaParaTeste();

    // Any thread. The clock of the timers and waits.
    platform::timer::Clock &Relogio() const { return relogio_; }

private:
    // --- shared rules (TEsteira.cpp) ---
    void Registra(const char *texto, int tipo) const;
    void EscreveQuadro(const std::vector<std::uint8_t> &quadro);
    bool EscreveByte(std::uint8_t b);
    bool NaThreadDaJanela() const { return std::this_thread::get_id() == threadJanela_; }
    // A wait for `condicao` of at most `ms`: with window messages on the window thread (a
    // refused wait returns Refused), a plain polling wait on the clock elsewhere.
    platform::timer::WaitResult Espera(const std::function<bool()> &condicao, int ms);
    void TickComando();
    void TickResposta(TNaxTimer *timer);
    void RecebeBytes(int quantidade);
    void CriaTimers(const esteira::TModeloEsteira &linha);
    // Switches the command timer on or off; nothing when the model has none.
    void LigaTimerComando(bool ligado);
    bool TimerComandoLigado() const;
    esteira::TFamilia Familia() const; // with or without Trava: reads FModelo only

    // --- family A (TEsteiraFamiliaA.cpp) ---
    void AlvoRampaA(float kmh);
    void InclinacaoA(float grau);
    void TickA();

    // --- family B (TEsteiraFamiliaB.cpp) ---
    void TickB5();
    void RecebeB5(const std::uint8_t *dados, int n);
    void VelocidadeB6(float kmh);
    void InclinacaoB6(float grau);
    void DesligaB6();
    void RecebeB6(const std::uint8_t *dados, int n);
    // One query: writes `comando`, waits up to `ms` for a byte; the byte, -1 when none came,
    // -2 when the wait was refused (a loop of queries ends there as its limit would).
    int ConsultaB6(std::uint8_t comando, int ms);
    // Repeats a query until `resposta` comes back, `limiteMs` passes or `continuar` fails.
    int RepeteConsultaB6(std::uint8_t comando, int ms, int resposta, int limiteMs,
                         const std::function<bool()> &continuar = {});

    // --- family C (TEsteiraFamiliaC.cpp) ---
    // A wait for a reply: on the window thread with messages (Espera); elsewhere a polling
    // wait whose time-out does not run out while received bytes wait for the window thread's
    // receive handler (for at most a bounded stretch of real time, in case that thread is
    // itself waiting for this one).
    platform::timer::WaitResult EsperaResposta(const std::function<bool()> &condicao, int ms);
    bool EntradaPendente() const;
    // Model 7: one exchange (write, wait up to 500 ms for any byte).
    void TrocaC3(std::uint8_t letra, std::uint8_t valor);
    // Model 10: the port check (0, 1 device not usable, 2 no port object or purge failure),
    // the link-lost report, one exchange (0, 1, 2 or 4 NAK).
    int VerificaPortaC4();
    void PerdeLigacaoC4(int resultado);
    int TrocaC4(std::uint8_t letra, int valor);
    void TickC3();
    void ParaC3();
    void RecebeC3(const std::uint8_t *dados, int n);
    void TickC4();
    void VelocidadeC4(float kmh);
    void InclinacaoC4(float grau);
    bool ResetaC4();
    int LubrificaC4();
    int AvisaReservatorioCheioC4();
    void RecebeC4(const std::uint8_t *dados, int n);

    // --- families D and E (TEsteiraFamiliasDE.cpp) ---
    // Window thread: the requests.
    void VelocidadeD(float kmh);
    void InclinacaoD(float grau);
    void PartidaD(bool ligar);
    void ResetaD();
    void VelocidadeE(float kmh);
    void InclinacaoE(float grau);
    void PartidaE();
    void ResetaE();
    // Timer thread: the reply timer's tick (`timer` is the reply timer).
    void TickRespostaD(TNaxTimer *timer);
    void TickRespostaE(TNaxTimer *timer);
    // Window thread: the received bytes.
    void RecebeD(const std::uint8_t *dados, int n);
    void RecebeE(const std::uint8_t *dados, int n);
    // With TravaTroca held: one request, queued behind the pending frame or sent; false when
    // it sent and queued nothing (a model-8 grade at speed 0). `daFila`: run from the queue.
    bool PedidoD(const Comando &c);
    bool PedidoE(const KR320_Comando &c, bool daFila);
    // With TravaTroca held, window thread: the frame becomes the pending one and goes out; the
    // reply timer runs.
    void EnviaDE(const std::vector<std::uint8_t> &quadro);
    // Window thread, TravaTroca not held: the pending frame was answered; the timer stops and
    // the queue runs until a command goes out.
    void ConcluiDE();
    // The tick of both families: resend, or drop at the third tick.
    void ReenviaOuDescartaDE(TNaxTimer *timer);

    std::unique_ptr<platform::timer::Clock> relogioProprio_;
    platform::timer::Clock &relogio_;
    const std::thread::id threadJanela_;
    std::unique_ptr<TSemaforoEsteira> Semaforo;
    platform::serial::TVaComm *FPorta = nullptr; // child of the driver
    std::unique_ptr<TNaxTimer> TimerComando;
    std::unique_ptr<TNaxTimer> TimerResposta;

    // The state shared by the window thread and the ticks: guarded by Trava, which is never
    // held across a wait, a port write or a timer stop.
    mutable std::mutex Trava;
    int FModelo = esteira::ModeloNenhum;
    int FPortaSerial = 1;
    float FVelocidadeMaxima = esteira::VelocidadeMaximaPadrao;
    float FVelocidadeMinima = 0;
    float FInclinacaoMaxima = esteira::InclinacaoMaximaPadrao;
    float FInclinacaoMinima = 0;
    float FVelocidadeDesejada = 0;
    float FInclinacaoDesejada = 0;
    float FVelocidadeAtual = 0;
    float FInclinacaoAtual = 0;
    bool FTimerAcionado = false;
    bool FPortaAberta = false;
    bool FResetada = false;
    bool FLubrificacaoAutomatica = false;
    QPointer<QObject> FJanelaLubrificacao;
    TRespostaEvent FOnResposta;

    // Family A: the speed code, the step sign and the steps left toward the target, the grade.
    int CodigoVelocidade = 0;
    int SinalPasso = 1;
    int PassosRestantes = 0;
    std::uint8_t ByteInclinacao = 0;
    // Model 5: the acknowledgement awaited (0: none), when the frame went, the failures and
    // the values sent.
    std::uint8_t ConfirmacaoAguardada = 0;
    std::chrono::nanoseconds InstanteEnvio{};
    int Falhas = 0;
    float VelocidadeEnviada = 0;
    float InclinacaoEnviada = 0;
    // Model 6: the last byte received and how many chunks came.
    std::uint8_t UltimoByteRecebido = 0;
    std::uint64_t BlocosRecebidos = 0;
    // The belt is moving (models 6, 7, 10).
    bool EsteiraAndando = false;
    // The exchange state (awaiting a reply) and the last reply code.
    bool AguardandoResposta = false;
    std::uint8_t CodigoResposta = 0;
    // Model 7: how many chunks came (an exchange ends at the next one).
    std::uint64_t BlocosRecebidosC3 = 0;
    // Model 10: the reply buffer; whether this reply's overflow was logged.
    std::array<std::uint8_t, 1000> BufferResposta{};
    int TamanhoResposta = 0;
    bool ExcessoRegistrado = false;
    // Model 10: the port object was dropped after its buffers could not be purged; the
    // exchanges find no port until Inicializa opens it again.
    bool PortaDescartada = false;
    // The receive handler is running (window thread); read by the timer thread's waits.
    std::atomic<int> Recebendo{0};
    // The window thread is blocked waiting for a tick (a timer stop, the destructor): it takes
    // no bytes meanwhile, so a reply wait of that tick must not wait for it to.
    std::atomic<int> JanelaBloqueada{0};
    // Families D and E: the address byte, the pending frame, retries and the command queues.
    std::uint8_t EnderecoD = 2;
    std::vector<std::uint8_t> QuadroPendente;
    int Tentativas = 0;
    bool Pendente = false;
    std::deque<Comando> FilaComandos;
    std::deque<KR320_Comando> FilaComandosKR320;
    // Families D and E: the reply parser (idle, or collecting into RespostaDE).
    bool ParserAtivo = false;
    std::vector<std::uint8_t> RespostaDE;
    // Families D and E: held (outside Trava) from the check of the pending frame to its write,
    // by the requests and replies of the window thread and by the reply timer's tick, so a
    // resend never follows the reply that completed its frame. Never held across a timer stop
    // made outside the tick.
    std::mutex TravaTroca;
};
