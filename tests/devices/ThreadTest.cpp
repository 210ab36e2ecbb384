// The acquisition thread over a test transport: paused until started, the commands' shared part,
// display points reach the window thread in order and exactly once while it reads concurrently,
// the pause is acknowledged, the rhythm store receives every sample and its block context, and
// the strip-record request is answered once, however its flags interleave; with the real rhythm store, whole blocks reach its file. Also the display queue and the beeper on their own.
#include "tests/devices/EletroTeste.h"

#include "devices/RitmoOnLineDaAquisicao.h"
#include "devices/TBeep.h"
#include "devices/TFilaAmostrasTela.h"
#include "records/TBlocoRitmo.h"
#include "records/TRitmoOnLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <sched.h>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace testedevices;
using namespace std::chrono_literals;
using platform::ui::EV_REGISTRO_CONCLUIDO;
using platform::ui::EV_RITMO;

template <typename Pred>
bool Espera(Pred pred, std::chrono::milliseconds limite = 30s)
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > fim)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::array<std::int16_t, 9> Rampa(int n)
{
    std::array<std::int16_t, 9> c;
    c.fill(std::int16_t(n % 4000));
    return c;
}

TEST_F(EletroTest, ThreadStreamsOnlyAfterStartAndHandsEveryPointOnceInOrder)
{
    TRitmoFalso ritmo(4400);
    IRitmoOnLine::Registra(&ritmo);
    TEletroTeste e(true);
    ASSERT_EQ(e.Erro.load(), 0);
    e.Periodo.store(1);
    e.FiltroRede.store(false);
    e.FiltroMuscular.store(false);
    const int total = 12000;
    // Fed in lots the display queue can hold, each once the window thread has read the one
    // before: a full queue refuses points by design, and a reader starved on a loaded machine
    // must not pass for a lost point.
    const int lote = 2000;
    for (int n = 0; n < lote; ++n)
        e.Transporte->Coloca(Rampa(n));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(e.Transporte->Restantes(), std::size_t(lote * 18)) << "nothing is read before the start";

    // The window thread reads while the acquisition thread produces; it is there before the
    // start, so the first second's points meet a reader and not a full queue.
    std::vector<int> pontos;
    std::atomic<int> lidos{0};
    const int esperados = total - 600 - 260;
    std::thread janela([&] {
        std::array<int, 13> p;
        const auto fim = std::chrono::steady_clock::now() + 60s;
        while (int(pontos.size()) < esperados && std::chrono::steady_clock::now() < fim) {
            if (e.LeAmostraTela(p.data())) {
                pontos.push_back(p[6]);
                lidos.store(int(pontos.size()));
            } else {
                std::this_thread::sleep_for(100us);
            }
        }
    });
    e.Comando(10);
    for (int n = lote; n < total; n += lote) {
        // Every sample given so far is shown, but for the first second's and the filters' delay.
        ASSERT_TRUE(Espera([&] { return lidos.load() >= n - 600 - 260; })) << lidos.load() << " of " << n;
        for (int m = n; m < std::min(total, n + lote); ++m)
            e.Transporte->Coloca(Rampa(m));
    }
    janela.join();
    // Without a display scale each sample is one point: the ramp, delayed, after the first
    // second, with no point lost or repeated.
    ASSERT_GE(pontos.size(), std::size_t(total - 600 - 260));
    for (std::size_t k = 1; k < pontos.size(); ++k)
        ASSERT_EQ((pontos[k] - pontos[k - 1] + 4000) % 4000, 1) << k;

    EXPECT_TRUE(Espera([&] { return ritmo.amostras.load() == total; }));
    EXPECT_EQ(ritmo.NumeroBlocos(), total / 4400);
    EXPECT_EQ(e.Eventos(EV_RITMO).size(), std::size_t(total / 4400));

    // Pause: acknowledged, then nothing more is read.
    e.Comando(120);
    const int indice = e.IndiceAmostra;
    for (int n = 0; n < 100; ++n)
        e.Transporte->Coloca(Rampa(n));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(e.IndiceAmostra, indice);
    EXPECT_EQ(e.Transporte->Restantes(), 1800u);
    e.Comando(10);
    EXPECT_TRUE(Espera([&] { return e.Transporte->Restantes() == 0; }));
    e.Comando(20);
}

TEST_F(EletroTest, RhythmBlockContextAndChannelChangeTakeEffectAtTheNextBlock)
{
    TRitmoFalso ritmo(100);
    IRitmoOnLine::Registra(&ritmo);
    TEletroTeste e;
    e.SetSensibilidade(6, 20);
    e.FiltroMuscular.store(false);
    e.SetCanalRitmo(4); // capturing: only the next block takes it
    for (int n = 0; n < 200; ++n)
        e.InjetaDireto(0);
    ritmo.capturando.store(false);
    e.SetCanalRitmo(7); // not capturing: at once
    ritmo.capturando.store(true);
    for (int n = 0; n < 100; ++n)
        e.InjetaDireto(0);
    const auto contextos = ritmo.Contextos();
    ASSERT_EQ(contextos.size(), 3u);
    EXPECT_EQ(contextos[0].canalRitmo, 1);
    EXPECT_EQ(contextos[1].canalRitmo, 4);
    EXPECT_EQ(contextos[2].canalRitmo, 7);
    EXPECT_EQ(contextos[0].filtro60Hz, 1);
    EXPECT_EQ(contextos[0].filtroMuscular, 0);
    EXPECT_EQ(contextos[0].sensibilidade6, 20);
    EXPECT_EQ(e.Eventos(EV_RITMO).size(), 3u);
}

TEST_F(EletroTest, SnapshotRequestIsAnsweredOnceAndASecondOneWhilePendingIsIgnored)
{
    TEletroTeste e(true);
    e.Periodo.store(1);
    e.Comando(10);
    const qintptr pedido = e.SolicitaCaptura(true);
    EXPECT_EQ(TEletro::SinalDaCaptura(pedido), 1);
    EXPECT_EQ(e.SolicitaCaptura(false), 0); // pending: ignored
    ASSERT_TRUE(Espera([&] { return !e.Eventos(EV_REGISTRO_CONCLUIDO).empty(); }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(e.Eventos(EV_REGISTRO_CONCLUIDO), (std::vector<qintptr>{pedido}));
    e.Comando(20);
}

// The loop and the window each touch the two snapshot flags in turn; whichever way their
// accesses interleave, one request gets one snapshot and one event, and a withdrawn request
// none that a later request could take for its own.
TEST_F(EletroTest, ARequestIsAnsweredOnceHoweverTheFlagAccessesInterleave)
{
    TEletroTeste e;
    // The loop looks between the window's two writes while it stores the snapshot.
    const qintptr p1 = e.SolicitaCaptura(true);
    e.AtendeCaptura();
    e.AcaoEntreBandeiras = [&] { e.AtendeCaptura(); };
    e.LiberaCaptura();
    e.AtendeCaptura();
    EXPECT_EQ(e.Eventos(EV_REGISTRO_CONCLUIDO), (std::vector<qintptr>{p1}));

    // Released, the next request is answered, once, with its own parameter.
    const qintptr p2 = e.SolicitaCaptura(false);
    EXPECT_NE(p2, p1);
    EXPECT_EQ(TEletro::SinalDaCaptura(p2), 0);
    e.AtendeCaptura();
    e.AtendeCaptura();
    EXPECT_EQ(e.Eventos(EV_REGISTRO_CONCLUIDO), (std::vector<qintptr>{p1, p2}));
    e.LiberaCaptura();
}

// Withdrawing a request before, during and after its snapshot: the next request gets exactly
// one completion of its own, from a snapshot taken after it.
TEST_F(EletroTest, AWithdrawnRequestNeverAnswersTheNextOne)
{
    enum Momento { Antes, Durante, Depois };
    for (Momento momento : {Antes, Durante, Depois}) {
        SCOPED_TRACE(int(momento));
        TEletroTeste e;
        const qintptr velho = e.SolicitaCaptura(true);
        qintptr novo = 0;
        auto cancelaEPedeDeNovo = [&] {
            e.CancelaCaptura();
            novo = e.SolicitaCaptura(false);
        };
        if (momento == Antes)
            cancelaEPedeDeNovo();
        else if (momento == Durante)
            e.AcaoEntreBandeiras = cancelaEPedeDeNovo; // between the request's read and the copy
        e.AtendeCaptura();
        if (momento == Depois)
            cancelaEPedeDeNovo();
        ASSERT_NE(novo, 0);
        EXPECT_EQ(e.CapturaPendente(), novo);
        e.AtendeCaptura();
        e.AtendeCaptura();
        const auto eventos = e.Eventos(EV_REGISTRO_CONCLUIDO);
        EXPECT_EQ(std::count(eventos.begin(), eventos.end(), novo), 1);
        EXPECT_EQ(eventos.back(), novo);
        for (qintptr p : eventos)
            EXPECT_TRUE(p == novo || p == velho);
    }
}

// The running loop against a window that asks and withdraws at random: every completion names
// a request that was made, the last request is answered once, and ThreadSanitizer sees no race
// on the snapshot.
TEST_F(EletroTest, RequestsWithdrawnWhileTheLoopRunsLeaveOneAnswerForTheLast)
{
    TEletroTeste e(true);
    e.Periodo.store(1);
    e.Comando(10);
    std::vector<qintptr> feitos;
    qintptr ultimo = 0;
    for (int i = 0; i < 200; ++i) {
        if (const qintptr p = e.SolicitaCaptura(i % 2 != 0))
            feitos.push_back(ultimo = p);
        if (i % 3 != 0)
            e.CancelaCaptura();
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 5)));
    }
    e.CancelaCaptura();
    ultimo = e.SolicitaCaptura(true);
    ASSERT_NE(ultimo, 0);
    ASSERT_TRUE(Espera([&] {
        const auto ev = e.Eventos(EV_REGISTRO_CONCLUIDO);
        return std::find(ev.begin(), ev.end(), ultimo) != ev.end();
    }));
    std::this_thread::sleep_for(30ms);
    e.Comando(20);
    const auto eventos = e.Eventos(EV_REGISTRO_CONCLUIDO);
    EXPECT_EQ(std::count(eventos.begin(), eventos.end(), ultimo), 1);
    for (qintptr p : eventos)
        EXPECT_TRUE(p == ultimo || std::find(feitos.begin(), feitos.end(), p) != feitos.end()) << p;
}

// Each command: the shared part around the unit's own, the thread's state and the status left.
TEST_F(EletroTest, CommandsRunTheSharedPartAroundTheUnitsOwnAndLeaveStatusZero)
{
    struct Caso {
        const char *nome;
        std::vector<int> antes; // sent first
        int codigo;
        int erroAntes;          // Erro when it is sent
        int erroNaUnidade;      // what the unit's part sets
        std::vector<int> unidade;
        bool rodando;
        int estado;             // EstadoExecucao
        bool base;
        int erroDepois;
    } casos[] = {
        {"start", {}, 10, 0, 0, {10}, true, 20, false, 0},
        {"calibration accumulation or resume", {}, 110, 0, 0, {110}, true, 0, false, 0},
        {"pause", {10}, 120, 0, 0, {10, 120}, false, 0, false, 0},
        {"stop for good", {10}, 20, 0, 0, {10, 20}, false, 0, false, 0},
        {"base mode on", {}, 50, 0, 0, {50}, false, 0, true, 0},
        {"base mode off", {50}, 60, 0, 0, {50, 60}, false, 0, false, 0},
        {"fixed byte", {}, 160, 0, 0, {160}, false, 0, false, 0},
        {"last of the table", {}, 200, 0, 0, {200}, false, 0, false, 0},
        {"the unit's failure is cleared", {}, 70, 0, 60, {70}, false, 0, false, 0},
        {"a failed reconnection keeps its status", {}, 130, 0, 70, {130}, false, 0, false, 70},
        {"unknown code", {}, 35, 0, 0, {}, false, 0, false, 0},
        {"nothing while Erro is set", {}, 10, 70, 0, {}, false, 0, false, 70},
        {"nothing while Erro is set, pause", {10}, 120, 100, 0, {10}, true, 20, false, 100},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TEletroTeste e(true);
        e.Periodo.store(1);
        for (int c : caso.antes)
            e.Comando(c);
        e.Erro.store(caso.erroAntes);
        e.ErroNaUnidade = caso.erroNaUnidade;
        e.Transporte->Coloca(Rampa(0));
        e.Comando(caso.codigo);
        EXPECT_EQ(e.ComandosDaUnidade, caso.unidade);
        EXPECT_EQ(e.Erro.load(), caso.erroDepois);
        EXPECT_EQ(e.ModoBase.load(), caso.base);
        EXPECT_EQ(e.EstadoExecucao, caso.estado);
        EXPECT_EQ(!e.Suspenso(), caso.rodando);
        if (caso.rodando) {
            EXPECT_TRUE(Espera([&] { return e.Transporte->Restantes() == 0; })) << "the thread reads";
        }
    }
}

TEST(TFilaAmostrasTela, TwoThreadsPassEveryPointOnceInOrderAndAFullQueueRefuses)
{
    TFilaAmostrasTela fila(8);
    TFilaAmostrasTela::TPonto p{};
    for (int k = 0; k < 8; ++k) {
        p[0] = k;
        ASSERT_TRUE(fila.Coloca(p));
    }
    EXPECT_TRUE(fila.Cheia());
    EXPECT_FALSE(fila.Coloca(p));
    for (int k = 0; k < 8; ++k) {
        ASSERT_TRUE(fila.Retira(p));
        ASSERT_EQ(p[0], k);
    }
    EXPECT_FALSE(fila.Retira(p));

    const int total = 200000;
    std::thread produtor([&] {
        TFilaAmostrasTela::TPonto q{};
        for (int k = 0; k < total;) {
            q[0] = k;
            q[12] = -k;
            if (fila.Coloca(q))
                ++k;
        }
    });
    int esperado = 0;
    while (esperado < total) {
        if (fila.Retira(p)) {
            ASSERT_EQ(p[0], esperado);
            ASSERT_EQ(p[12], -esperado);
            ++esperado;
        }
    }
    produtor.join();
}

class SaidaContadora : public ISaidaTom {
public:
    void Toca(int frequencia, int duracaoMs) override
    {
        {
            std::lock_guard<std::mutex> trava(mutex);
            tons.emplace_back(frequencia, duracaoMs);
        }
        std::unique_lock<std::mutex> trava(mutex);
        liberado.wait_for(trava, 2s, [this] { return liberar; });
        liberar = false;
    }
    void Libera()
    {
        std::lock_guard<std::mutex> trava(mutex);
        liberar = true;
        liberado.notify_all();
    }
    std::vector<std::pair<int, int>> Tons()
    {
        std::lock_guard<std::mutex> trava(mutex);
        return tons;
    }

private:
    std::mutex mutex;
    std::condition_variable liberado;
    bool liberar = false;
    std::vector<std::pair<int, int>> tons;
};

TEST(TBeep, OneToneOfThreeHundredHertzPerBeatAndNoneWhileOneSounds)
{
    auto saida = std::make_unique<SaidaContadora>();
    SaidaContadora *s = saida.get();
    TBeep beep(2, 300, std::move(saida));
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(s->Tons().empty());
    beep.Toca(50);
    ASSERT_TRUE(Espera([&] { return beep.Tocando(); }));
    beep.Toca(50); // the running tone covers it
    s->Libera();
    ASSERT_TRUE(Espera([&] { return !beep.Tocando(); }));
    beep.Toca(50);
    ASSERT_TRUE(Espera([&] { return s->Tons().size() == 2; }));
    s->Libera();
    EXPECT_EQ(s->Tons(), (std::vector<std::pair<int, int>>{{300, 50}, {300, 50}}));
}

TEST_F(EletroTest, DetectedBeatsSoundOnlyWhileTheBeepIsOn)
{
    TEletroTeste e;
    auto saida = std::make_unique<SaidaContadora>();
    SaidaContadora *s = saida.get();
    e.CriaBeep(2, 300, false, std::move(saida));
    auto batimento = [&] {
        e.InjetaDireto(99);
        for (int n = 0; n < 399; ++n)
            e.InjetaDireto(0);
    };
    batimento();
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(s->Tons().empty()) << "beep off";
    e.LigaBeep();
    batimento();
    ASSERT_TRUE(Espera([&] { return s->Tons().size() == 1; }));
    s->Libera();
    e.DesligaBeep();
    batimento();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(s->Tons(), (std::vector<std::pair<int, int>>{{300, 50}}));
}

} // namespace

namespace {

// The acquisition thread and the real rhythm store, joined as the exam monitor joins them: the
// blocks the thread completes are written whole, one after the other, by the window thread.
TEST_F(EletroTest, TheRhythmStoreRecordsTheBlocksTheThreadCompletes)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    TRitmoOnLine ritmo(pasta.path() + u'/');
    ritmo.Inicia(77);
    ritmo.Habilita();
    TRitmoOnLineDaAquisicao daAquisicao(ritmo);
    IRitmoOnLine::Registra(&daAquisicao);

    TEletroTeste e(true);
    ASSERT_EQ(e.Erro.load(), 0);
    e.Periodo.store(1);
    e.FiltroRede.store(false);
    e.FiltroMuscular.store(false);
    const int N = TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco();
    for (int n = 0; n < 2 * N + 50; ++n)
        e.Transporte->Coloca(Rampa(n));
    e.Comando(10);
    EXPECT_TRUE(Espera([&] { return e.Eventos(EV_RITMO).size() == 2; }));
    e.Comando(120);
    IRitmoOnLine::Registra(nullptr);

    EXPECT_TRUE(ritmo.GravaBloco());
    EXPECT_EQ(ritmo.NumeroBlocos(), 2);
    QFile arquivo(ritmo.Arquivo());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray bytes = arquivo.readAll();
    const int M = TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorMedia();
    ASSERT_EQ(bytes.size(), PosicaoBloco(2, N, M));
    // The ramp runs on without a gap from the first block into the second.
    TBlocoRitmo primeiro(N, M), segundo(N, M);
    primeiro.Decodifica(bytes.constData() + PosicaoBloco(0, N, M));
    segundo.Decodifica(bytes.constData() + PosicaoBloco(1, N, M));
    const std::int16_t *a = primeiro.Canal(6), *b = segundo.Canal(6);
    for (int k = 1; k < N; ++k)
        ASSERT_EQ((b[k] - b[k - 1] + 4000) % 4000, 1) << k;
    EXPECT_EQ((b[0] - a[N - 1] + 4000) % 4000, 1);
    e.Comando(20);
}

} // namespace

namespace {
// The threads of the process whose policy and nice are these.
int TarefasCom(int politica, int nice)
{
    int n = 0;
    QDir tarefas(QStringLiteral("/proc/self/task"));
    for (const QString &nome : tarefas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto tid = static_cast<pid_t>(nome.toInt());
        errno = 0;
        const int p = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (errno == 0 && ::sched_getscheduler(tid) == politica && (politica == SCHED_IDLE || p == nice))
            ++n;
    }
    return n;
}
} // namespace

TEST_F(EletroTest, AcquisitionThreadTakesItsPriorityWhenItStartsAndWhenItChanges)
{
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    if (nice > 9)
        GTEST_SKIP() << "the process already runs at nice " << nice;
    const int antes = TarefasCom(SCHED_OTHER, nice + 10);
    TEletroTeste e(true);
    e.SetPrioridade(2); // process nice + 10
    e.Comando(10);
    EXPECT_TRUE(Espera([&] { return TarefasCom(SCHED_OTHER, nice + 10) == antes + 1; }));
    e.SetPrioridade(1); // SCHED_IDLE
    const int ociosas = TarefasCom(SCHED_IDLE, 0);
    e.Transporte->Coloca(Rampa(1));
    EXPECT_TRUE(Espera([&] { return TarefasCom(SCHED_IDLE, 0) == ociosas + 1; }));
    EXPECT_EQ(TarefasCom(SCHED_OTHER, nice + 10), antes);
    e.Comando(20);
}
