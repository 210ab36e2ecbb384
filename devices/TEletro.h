#pragma once
// TEletro: the ECG acquisition unit object. A worker thread owns the link to one acquisition
// unit, reads its byte stream through a transport, turns it into thirteen channels of filtered
// samples, derives the limb leads, feeds the display, the rhythm store and the strip records,
// and runs beat detection, heart rate, beat averaging and ST measurement. The unit classes
// supply the command bytes, the hand-shake and the frame parser (ProcessaDados), which calls
// GravaCanal for each channel it receives and ProcessaAmostra when a sample set is complete.
//
// Threads: the acquisition thread runs the parser and everything per sample; the window thread
// constructs and destroys the object, sends commands and calls the accessors. Members written by
// one side and read by the other are atomic; the average beats and their measures are published
// as a complete set (LeMedidas); display points cross through a lock-free queue (LeAmostraTela).
// The thread starts paused and runs only after a start command; pausing is cooperative and
// acknowledged.

#include "devices/TFiltro.h"
#include "devices/TFiltroMuscular.h"
#include "devices/TFilaAmostrasTela.h"

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QObject;
class TArquivoRR;
namespace platform::timer { class Clock; }
class TBeep;
class TCommEletro;
class TKinvex;
class TpDataModuleKinvexFirebird;

// A channel index beyond the channel count. The message is 8-bit text.
class TCanalInexistente : public std::exception {
public:
    explicit TCanalInexistente(std::string mensagem = {}) : Mensagem(std::move(mensagem)) {}
    const char *what() const noexcept override { return Mensagem.c_str(); }

private:
    std::string Mensagem;
};

// The average beats of every channel with their measures, as the window reads them.
struct TMedidasEletro {
    std::array<std::vector<std::int16_t>, 13> Medias; // M samples each
    int ComprimentoMedias = 0;
    std::array<int, 13> PicoR{};
    std::array<float, 13> AmplR{}, NivelPTJ{}, NivelST{}, InclST{};
    int PontoST = 0; // the ST distance the measures used
};

class TEletro {
public:
    static constexpr int Canais = 13;

    // Status codes (Erro).
    static constexpr int ErroNenhum = 0;
    static constexpr int ErroAlocacao = 10;
    static constexpr int ErroSemResposta = 60;
    static constexpr int ErroLigacaoPerdida = 70;
    static constexpr int ErroCalibracao = 90;
    static constexpr int ErroAbertura = 100;
    static constexpr int ErroCarregando = 110;

    // Window thread. Sets the defaults and runs Prepara (without a transport yet). The
    // sampling constants must exist. `frequenciaRede` (setting FrequenciaRede) picks the 60 Hz
    // mains filters when it is 60, the 50 Hz ones otherwise. The display scale is pKinvex as it
    // is now (one sample per point when there is none). The thread is not running. `relogio` is
    // the clock of the loop's sleep and of the unit's waits (null: the process clock); not owned,
    // it outlives the object.
    explicit TEletro(int frequenciaRede = 60, platform::timer::Clock *relogio = nullptr);
    // Window thread. Ends and joins the thread, closes the transport and frees the buffers,
    // filters and beeper. A unit class must stop the thread itself (command 20 or Termina) in its
    // own destructor, since the thread calls its parser.
    virtual ~TEletro();
    TEletro(const TEletro &) = delete;
    TEletro &operator=(const TEletro &) = delete;

    // Window thread (the parsers send 130, 160 and 170 from the acquisition thread). Unit
    // command: nothing while Erro is non-zero. Otherwise the part every unit shares (10 start:
    // stream state, mains filters, rings and detector restarted, the thread resumed; 110: the
    // thread resumed; 120: paused, stream stopped; 20: ended for good; 50/60: base mode on/off)
    // around the unit's own part (ComandoDaUnidade) for the codes 10 to 200 of the command
    // table; Erro is 0 afterwards, except that 130 leaves it as the unit's part set it. Other
    // codes do nothing.
    void Comando(int codigo);
    // Window thread. The unit's hand-shake steps.
    virtual void Calibra() = 0;
    virtual void Identifica() = 0;
    virtual void VerificaEco() = 0;

    // Window thread. Resets the stream state; with a transport, closes and reopens it (Erro 100
    // when that fails); allocates the rings, averages, filters and snapshot (Erro 10 when that
    // fails) and restarts averaging. Only while the thread is paused.
    void Prepara();

    // --- accessors, window thread ---------------------------------------------------------
    void SetSensibilidade(int canal, int valor);
    int GetSensibilidade(int canal) const;
    void SetVelocidade50();
    void SetVelocidade25();
    // The next display point of all thirteen channels; false when Erro is non-zero or none is
    // waiting. Points come in order, each once.
    bool LeAmostraTela(int amostras[13]);
    // Asks for a strip-record snapshot; ignored while one is pending (returns 0 then).
    // Otherwise returns the request's parameter, which names the request and carries `sinal`
    // in its lowest bit (SinalDaCaptura); EV_REGISTRO_CONCLUIDO brings it back as its lParam.
    qintptr SolicitaCaptura(bool sinal);
    // Withdraws the pending request (nothing when none is pending). A snapshot taken, or being
    // taken, for it is never written into a row and never answers a later request.
    void CancelaCaptura();
    // The pending request's parameter, 0 when none is pending.
    qintptr CapturaPendente() const { return qintptr(CapturaSolicitada.load()); }
    // Any thread: the flag given to SolicitaCaptura, from a request's parameter.
    static int SinalDaCaptura(qintptr parametro) { return int(parametro & 1); }
    // When `parametro` names the pending request and its snapshot is taken: writes the snapshot
    // into the current row of the strip-records dataset, accepts the next request and returns
    // true. A completion of a withdrawn or already stored request writes nothing (false). A
    // database error goes to the module's error window (unit "TEletro") and releases the request.
    bool GravaCaptura(TpDataModuleKinvexFirebird &modulo, qintptr parametro);
    // The same for the pending request, whichever it is.
    bool GravaCaptura(TpDataModuleKinvexFirebird &modulo) { return GravaCaptura(modulo, CapturaPendente()); }
    void Pulso1mV();
    void SetCanalRitmo(int canal);
    // Creates the beeper (`saida` null: the sound device) and sets its switch.
    void CriaBeep(int modo, std::uint16_t frequencia, bool ligado, std::unique_ptr<class ISaidaTom> saida = nullptr);
    void LigaBeep() { BeepLigado.store(true); }
    void DesligaBeep() { BeepLigado.store(false); }
    std::string GetNumeroSerie() const;
    std::string GetVersaoFirmware() const;
    // Any thread. The acquisition thread's priority setting (PrioridadeTracado; 0 leaves the
    // thread as it is), applied by the thread to itself when it starts and when it changes.
    void SetPrioridade(int prioridadeTracado) { Prioridade.store(prioridadeTracado); }
    void SetModoST(int v) { ModoST.store(v); }
    int GetModoST() const { return ModoST.load(); }
    void SetPontoIsoeletrico(int v) { PontoIsoeletrico.store(v); }
    int GetPontoIsoeletrico() const { return PontoIsoeletrico.load(); }
    void SetPontoJ(int v) { PontoJ.store(v); }
    int GetPontoJ() const { return PontoJ.load(); }
    void SetPontoST(int v) { PontoST.store(v); }
    int GetPontoST() const { return PontoST.load(); }
    // The R-peak index of `canal`'s published average beat; TCanalInexistente for a channel
    // outside 0..12.
    int GetPicoR(int canal) const;
    // A copy of the last published averages and measures (never half of one publication).
    void LeMedidas(TMedidasEletro &destino) const;
    // Window thread. Whether the acquisition thread is not streaming: not started yet, paused
    // (command 120, or a pause asked for) or ended.
    bool Suspenso() const;

    // --- members shared with the window thread -------------------------------------------
    std::atomic<int> Erro{0};
    std::atomic<int> TipoEletro{1};
    int ContagensPorMV = 384;                 // set by the unit constructor
    std::atomic<int> NumeroCanais{13};        // 13, 12 or 3
    std::atomic<int> CanalFC{1};              // detection channel
    std::atomic<int> CanalTendenciaST{1};     // the main window's ST-trend channel (snapshot)
    std::atomic<bool> FiltroRede{true};
    std::atomic<bool> FiltroMuscular{true};
    std::atomic<int> Periodo{10};             // ms between loop passes
    QObject *JanelaPrincipal = nullptr;       // receiver of WM_ELETRO; set before streaming
    TArquivoRR *ArquivoRR = nullptr;          // the R-R file, not owned; set before streaming
    std::atomic<int> FrequenciaCardiaca{0};   // bpm, 0..240
    std::atomic<bool> PedidoReinicioMedias{false};
    std::atomic<bool> Velocidade50{false};
    std::atomic<bool> ModoBase{false};
    std::atomic<bool> ModoSimulador{false};
    std::atomic<bool> BeepLigado{false};
    std::atomic<bool> Conectado{true};
    std::atomic<int> MinutoAtividade{0};
    std::atomic<int> StatusEletrodos{0};      // last electrode-contact word (bit 15 = saturation)
    std::atomic<bool> Saturado{false};        // every electrode off
    std::atomic<bool> EletrodoSolto{false};   // reference electrode off
    std::atomic<int> ContadorQualidade{0};    // link quality count of the Bluetooth units
    // Hand-shake and calibration state: the acquisition thread counts and clears Calibrando
    // (release) after its last addition; the window thread polls it (acquire).
    std::atomic<bool> Identificando{false};
    std::atomic<bool> Calibrando{false};
    std::atomic<int> ContadorCalibracao{0};
    std::array<int, 13> SomaReferencia{};     // window thread (hand-shake)
    int FrequenciaBeep = 0;                   // Hz; window thread (CriaBeep)
    std::atomic<long long> BatimentosTotais{0}; // beats detected since construction

    // --- acquisition-thread state (read by the window thread only while paused) ---------
    int EstadoExecucao = 0;
    int EstadoParser = 10;
    int CanalParser = 0;
    int IndiceAmostra = 0;
    std::array<int, Canais> ValorAtual{};
    std::array<int, Canais> Ganho;
    std::array<std::int16_t, Canais> NivelZero{};
    std::unique_ptr<TCommEletro> Comunicacao;
    std::vector<std::uint8_t> BufferLeitura;
    unsigned BytesLidos = 0;

    // Beat detector (acquisition thread).
    int AbsAtual = 0, AbsAnterior1 = 0, AbsAnterior2 = 0;
    int Limiar = 50, Refratario = 0, Inclinacao = 0;
    int PosicaoR = -1, UltimoR = 0, BatimentosDetectados = 0, AmostrasSemBatimento = 0;
    bool SemBatimento = false, RRIrregular = false;
    int RRAnterior = 0, RRMedio = 0;
    std::array<int, 8> IntervalosRR{};
    int IndiceRR = 0, QuantidadeRR = 0;

    // Averaging (acquisition thread).
    std::array<int, 9> PosicoesR{};
    int IndiceGravacaoR = 0, IndiceLeituraR = 0;
    int TamanhoMedia = 0, InicioMedia = 0, BatimentosNaMedia = 0;
    std::vector<std::int32_t> SomaMedias;           // 13 × M, 32-bit sums
    std::array<std::vector<std::int16_t>, Canais> Medias;
    int ComprimentoMedias = 0;
    std::array<int, Canais> PicoR{};
    std::array<float, Canais> AmplR{}, NivelPTJ{}, NivelST{}, InclST{};

protected:
    // Acquisition thread: the averages and measures above become the published set.
    void PublicaMedidas();
    // Acquisition thread: the unit's frame parser; consumes BytesLidos bytes of BufferLeitura.
    virtual void ProcessaDados() = 0;
    // The unit's own part of command `codigo` (the bytes it sends, its waits, buffer clearing
    // and its own state), run by Comando on the caller's thread; for 10, 110, 120 and 20 the
    // acquisition thread is paused meanwhile.
    virtual void ComandoDaUnidade(int codigo) = 0;

    // Acquisition thread (parsers): channel `canal`'s new value: the muscle filter when on,
    // the mains filter, ValorAtual = the filtered value, the ring at IndiceAmostra = the filtered
    // value when FiltroRede is on, else the equally delayed unfiltered one.
    void GravaCanal(int canal, std::int16_t valor);
    // Acquisition thread: the sample set at IndiceAmostra is complete.
    void ProcessaAmostra();
    // Acquisition thread: turns pending display points into queued ones (loop step 3).
    void EntregaAmostrasTela();
    // Acquisition thread (loop step 4): when a snapshot is requested and not yet taken, takes
    // it (CopiaCaptura) and posts EV_REGISTRO_CONCLUIDO with the request's parameter. A snapshot
    // left for a withdrawn request is dropped first.
    void AtendeCaptura();
    // Acquisition thread: takes the strip-record snapshot.
    void CopiaCaptura();
    // Window thread (GravaCaptura): the snapshot is stored; the next request is accepted.
    void LiberaCaptura();
    // Test hook: in AtendeCaptura between reading the request and taking its snapshot, in
    // LiberaCaptura and CancelaCaptura between their two flag writes. Does nothing here.
    virtual void EntreBandeirasCaptura() {}
    // Acquisition thread, or window thread while paused.
    void ReiniciaDetector();
    void ReiniciaMedias();
    // Window thread while paused: mains filters restarted, rings and display queue cleared,
    // the display step read again from the display scale.
    void ReiniciaFiltrosEAneis();
    // Acquisition thread (parsers): channel `canal`'s ring, L samples.
    std::int16_t *AnelCanal(int canal) { return Anel[canal]; }
    // Sends one WM_ELETRO to JanelaPrincipal (nothing without one). Tests override it.
    virtual void PostaEvento(int evento, qintptr parametro);

    // Thread control, window thread: start or resume; pause and wait for the thread to
    // acknowledge it (returns at once when it is not running); end it for good.
    void Retoma();
    void Pausa();
    void Termina();
    bool Terminando() const { return Terminar.load(); }
    // Any thread: the unit's clock.
    platform::timer::Clock &Relogio() const { return *RelogioUnidade; }
    // Calling thread, through the transport (nothing without one): one byte to the unit (a
    // failed write is the silent link's business); up to `quantidade` bytes read, their count
    // (0 on a transport error); a plain pause of `ms` milliseconds on the unit's clock.
    void Envia(char byte);
    unsigned Le(std::uint8_t *destino, unsigned quantidade);
    void Aguarda(int ms);
    // Calling thread: one byte read after waiting up to 100 ms for one to arrive (false when
    // none came or without a transport).
    bool LeByteComEspera(std::uint8_t &byte);
    // Calling thread: both transport buffers cleared, then what the link still holds dropped
    // (nothing without a transport).
    void LimpaTransporte();
    // Window thread (the USB units' identification): "I" every 100 ms until the unit answers
    // `resposta` (Erro = ErroNenhum) or `limiteMs` pass (ErroSemResposta). `esperaByte`: each
    // read waits up to 100 ms for the answer (LeByteComEspera) instead of taking what is there.
    void AguardaIdentificacao(char resposta, int limiteMs, bool esperaByte);
    // The byte a plain command sends (codes 50, 60, 80, 90, 100, 140 to 170, 190 and 200; 0 for
    // any other): each unit lists the codes it sends this way.
    static char LetraDoComando(int codigo);
    // Acquisition thread (the USB units' parsers): whether the last read brought nothing. After
    // more than `tolerancia` empty reads in a row, `vazias` starts again and command 130
    // reconnects; a read with bytes clears `vazias`.
    bool LeituraVazia(int &vazias, int tolerancia);
    // Window thread: a pause that lets window messages run; a plain one when another wait
    // refuses it.
    void AguardaComMensagens(int ms);
    // Milliseconds command 20 still waits once the thread has ended (0: none).
    int EsperaAposTermino = 0;
    // A scaled sample as the rings hold it (clamped to 16 bits).
    static std::int16_t Satura16(long long v)
    {
        return std::int16_t(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
    }
    // Acquisition thread: an electrode report of the unit's contact word. In simulator or base
    // mode nothing is off (EV_ELETRODOS with 0). Otherwise Saturado (every electrode off),
    // EletrodoSolto (a reference electrode off) and StatusEletrodos (bits 0 to 11, bit 15 when
    // the channel mode's saturation bits are set) are updated and posted. Returns whether it
    // reported saturation.
    bool RelataEletrodos(std::uint16_t palavra);
    // Acquisition thread (command 130 of the USB units, from the parser): the transport
    // reconnects; a failure only clears Conectado, a success sets it, sends base mode again
    // when it is on, checks the echo and starts the stream again. The thread keeps running;
    // the parser waits for a frame start.
    void ReconectaUSB();
    // Sample sets per second.
    int TaxaAmostragem() const { return Taxa; }

    // The counters the first-second blanking uses (the USB units clear it on start).
    int AmostrasIniciais = 0;

private:
    void Execute();
    bool EsperaSeNecessario(std::unique_lock<std::mutex> &trava);
    void AplicaMudancaVelocidade();
    // Acquisition thread: moves the display position one step on, round the ring.
    void AvancaPosicaoTela(float passo);
    void CalculaAmostraTela(TFilaAmostrasTela::TPonto &ponto);
    float PassoTela() const;
    void DetectaQRS();
    void CalculaMedias();
    void CalculaMedidas();
    void AlteraVelocidade(bool cinquenta);

    platform::timer::Clock *RelogioUnidade;

    // Sampling constants copied at construction.
    int Taxa, F, L, M, FatorDecaimento;
    TKinvex *Kinvex;
    int FrequenciaRede;

    // Rings and filters.
    std::vector<std::int16_t> Aneis;         // 13 rings of L, channel c at c*L
    std::array<std::int16_t *, Canais> Anel; // pointers into Aneis
    std::array<std::unique_ptr<TFiltro>, Canais> FiltrosRede;
    std::array<TFiltroMuscular, Canais> FiltrosMusculares;

    // Channel settings written by the window thread.
    std::array<std::atomic<int>, Canais> Sensibilidade;
    std::atomic<int> CanalRitmo{1};
    std::atomic<int> CanalRitmoProximo{0};
    std::atomic<bool> Pulso1mVAtivo{false};
    int ContadorPulso = 0;
    int FasePulso = 0;

    // Display.
    TFilaAmostrasTela FilaTela;
    int AmostrasPendentes = 0;
    int ContadorTela = 0;
    float ProximaAmostraTela = 0;
    float PosicaoTela = 0;
    int IndiceTela = -1;
    int IndiceTelaAnterior = -1;
    int PendentesVelocidade = 0;
    float PassoAnterior = 0;
    // Samples per point the acquisition thread counts and delivers with. A paper-speed change
    // hands the new one over with its flag, so no point is ever counted with one step and
    // delivered with another.
    float PassoAtual = 1;
    std::atomic<bool> MudancaVelocidade{false};
    std::atomic<float> PassoNovo{1};

    std::atomic<int> PontoIsoeletrico{0}, PontoJ{0}, PontoST{0}, ModoST{2};

    // The published set: built by the acquisition thread in Reserva, swapped in under Publicacao.
    mutable std::mutex Publicacao;
    std::unique_ptr<TMedidasEletro> Publicadas, Reserva;

    // Beeper.
    std::unique_ptr<TBeep> Beep;
    std::atomic<TBeep *> BeepAtivo{nullptr};

    // Strip-record snapshot.
    // CapturaSolicitada: the pending request's parameter (running number × 2 + flag), 0 none;
    // written by the window thread only. CapturaFeita: the request whose snapshot Captura holds,
    // 0 while Captura is free; the acquisition thread sets it only from 0, after the copy; it
    // returns to 0 when the snapshot is stored or its request is found withdrawn.
    std::atomic<std::uint32_t> CapturaSolicitada{0};
    std::atomic<std::uint32_t> CapturaFeita{0};
    std::uint32_t ContadorCapturas = 0; // window thread
    struct TCaptura {
        std::vector<std::uint8_t> Amostras, Medias; // the two blobs, preallocated by Prepara
        int Fc = 0, Velocidade = 25, ComprimentoMedias = 0;
        bool FiltroMuscular = false, FiltroRede = false;
        std::array<float, Canais> InclST{}, NivelST{}, NivelPTJ{}, AmplR{};
        int CanalTendencia = 1;
    } Captura;

    // Thread control.
    std::atomic<int> Prioridade{0};
    int PrioridadeAplicada = 0; // acquisition thread only
    std::thread Thread;
    mutable std::mutex Controle;
    std::condition_variable SinalControle;
    std::atomic<bool> Terminar{false};
    bool PausaPedida = false;
    bool Pausado = false;
};
