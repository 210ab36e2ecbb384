// The rhythm store: a producer thread feeds samples faster than real time while this (window)
// thread writes the blocks; the temporary file is then read back byte by byte.
#include "platform/eventlog/MemorySink.h"
#include "records/TRitmoOnLine.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr int C = 13;
constexpr int Anel = 1000; // samples in each acquisition ring

const TValoresProporcionaisAAmostragem &Valores()
{
    try {
        return TValoresProporcionaisAAmostragem::Instancia();
    } catch (const TObjetoNaoInstanciado &) {
        return TValoresProporcionaisAAmostragem::CriaInstancia(600);
    }
}

// The sample of channel c at absolute sample number s, and the acquisition's values of block k.
std::int16_t Amostra(int c, long s) { return std::int16_t((s * 7 + c * 2311) % 65536 - 32768); }
std::int16_t MediaDe(int k, int c, int j) { return std::int16_t(k * 1000 + c * 50 + j % 50); }
float Medida(int k, int c, int grupo) { return float(k) + float(c) * 0.25f + float(grupo) * 100.0f; }

// Feeds samples from its own thread as the acquisition does: 13 rings, one index per sample,
// the block's measures when a block completes, then a call to GravaBloco on the window thread.
class Alimentador {
public:
    explicit Alimentador(TRitmoOnLine &ritmo) : ritmo_(ritmo)
    {
        for (auto &a : aneis_)
            a.resize(Anel);
    }

    // Feeds samples [de, ate); true results counted. Sleeps 1 ms every 500 samples: about
    // 500 000 samples per second at most, far above 600 Hz, yet the window thread keeps up.
    void Alimenta(long de, long ate)
    {
        const int M = Valores().GetAmostrasPorMedia();
        for (long s = de; s < ate; ++s) {
            const int i = int(s % Anel);
            for (int c = 0; c < C; ++c)
                aneis_[std::size_t(c)][std::size_t(i)] = Amostra(c, s);
            std::array<const std::int16_t *, C> ponteiros;
            for (int c = 0; c < C; ++c)
                ponteiros[std::size_t(c)] = aneis_[std::size_t(c)].data();
            if (ritmo_.AdicionaAmostra(ponteiros.data(), i)) {
                const int k = blocos.fetch_add(1);
                std::array<std::vector<std::int16_t>, C> medias;
                std::array<const std::int16_t *, C> pm;
                std::array<int, C> sens;
                std::array<float, C> amp, ptj, nst, ist;
                for (int c = 0; c < C; ++c) {
                    medias[std::size_t(c)].resize(std::size_t(M));
                    for (int j = 0; j < M; ++j)
                        medias[std::size_t(c)][std::size_t(j)] = MediaDe(k, c, j);
                    pm[std::size_t(c)] = medias[std::size_t(c)].data();
                    sens[std::size_t(c)] = c % 3 == 0 ? 5 : c % 3 == 1 ? 10 : 20;
                    amp[std::size_t(c)] = Medida(k, c, 0);
                    ptj[std::size_t(c)] = Medida(k, c, 1);
                    nst[std::size_t(c)] = Medida(k, c, 2);
                    ist[std::size_t(c)] = Medida(k, c, 3);
                }
                TMedidasBlocoRitmo m;
                m.FC = 100 + k;
                m.CanalRitmo = k % C;
                m.Filtro60Hz = 1;
                m.FiltroMuscular = std::uint8_t(k % 2);
                m.Sensibilidade = sens.data();
                m.Medias = pm.data();
                m.AmpR = amp.data();
                m.PTJ = ptj.data();
                m.NivelST = nst.data();
                m.InclST = ist.data();
                ritmo_.DefineContextoBloco(m);
                QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { ritmo_.GravaBloco(); },
                                          Qt::QueuedConnection);
            }
            if (s % 500 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::atomic<int> blocos{0};

private:
    TRitmoOnLine &ritmo_;
    std::array<std::vector<std::int16_t>, C> aneis_;
};

// Runs the window thread's events until the condition holds (or 60 s pass).
template <typename F> bool Espera(F condicao)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condicao()) {
        if (std::chrono::steady_clock::now() > limite)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class RitmoOnLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        N = Valores().GetAmostrasPorBloco();
        M = Valores().GetAmostrasPorMedia();
        B = 26 * N + 26 * M + 298;
        sinks = platform::eventlog::ReplaceSinks({log});
    }
    void TearDown() override { platform::eventlog::ReplaceSinks(sinks); }

    QString Pasta() const { return dir.path() + u'/'; }
    QByteArray Le(const QString &caminho) const
    {
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QTemporaryDir dir;
    int N = 0, M = 0;
    qint64 B = 0;
    std::shared_ptr<platform::eventlog::MemorySink> log = std::make_shared<platform::eventlog::MemorySink>();
    platform::eventlog::SinkList sinks;
};

template <typename T> T Em(const QByteArray &dados, qint64 posicao)
{
    return qFromLittleEndian<T>(dados.constData() + posicao);
}

TEST_F(RitmoOnLine, AProducerFasterThanRealTimeFillsTheFileBlockByBlockAtItsOffsets)
{
    TRitmoOnLine ritmo(Pasta());
    ritmo.Inicia(4321);
    ASSERT_NE(ritmo.GetHandle(), 0);
    TEntradasContextoRitmo e;
    e.Fase = 30;
    e.Minutos = 2;
    e.Segundos = 5;
    e.ContadorSegundos = 125;
    e.NumeroEstagio = 3;
    e.VelocidadeEstagio = 1.7f;
    e.ElevacaoEstagio = 10.0f;
    e.EstagioEmMph = true;
    ritmo.PublicaContexto(e);
    ritmo.Habilita();
    EXPECT_TRUE(ritmo.Capturando());

    Alimentador alimentador(ritmo);
    std::atomic<bool> pausado{false}, continua{false};
    const long meio = 2L * N + N / 2; // in the middle of the third block
    std::thread aquisicao([&] {
        alimentador.Alimenta(0, meio);
        pausado = true;
        while (!continua)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        alimentador.Alimenta(meio, meio + 4L * N);
    });
    ASSERT_TRUE(Espera([&] { return pausado.load(); }));
    // Mid-block: the block is still completed and written; no further block starts. The new
    // context reaches the block that is being filled.
    e.Fase = 40;
    e.Minutos = 3;
    ritmo.PublicaContexto(e);
    ritmo.Desabilita();
    EXPECT_TRUE(ritmo.Capturando());
    continua = true;
    aquisicao.join();
    ASSERT_TRUE(Espera([&] { return ritmo.NumeroBlocos() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(alimentador.blocos.load(), 3);
    EXPECT_EQ(ritmo.NumeroBlocos(), 3);
    EXPECT_EQ(ritmo.BlocosPerdidos(), 0);
    EXPECT_FALSE(ritmo.Capturando());

    const QByteArray f = Le(ritmo.Arquivo());
    ASSERT_EQ(f.size(), 4 + 3 * B);
    EXPECT_EQ(Em<std::int32_t>(f, 0), 4321);
    const qint64 S = 26 * N + 26 * M;
    EXPECT_EQ(S, 126880);
    EXPECT_EQ(B, 127178);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const qint64 b = 4 + k * B;
        int erradas = 0;
        for (int c = 0; c < C; ++c)
            for (int j = 0; j < N; ++j)
                erradas += Em<std::int16_t>(f, b + 2 * (qint64(c) * N + j)) != Amostra(c, long(k) * N + j);
        EXPECT_EQ(erradas, 0);
        for (int c = 0; c < C; ++c)
            for (int j = 0; j < M; ++j)
                erradas += Em<std::int16_t>(f, b + 26 * N + 2 * (qint64(c) * M + j)) != MediaDe(k, c, j);
        EXPECT_EQ(erradas, 0);
        for (int c = 0; c < C; ++c) {
            for (int g = 0; g < 4; ++g)
                EXPECT_EQ(Em<float>(f, b + S + 52 * g + 4 * c), Medida(k, c, g));
            EXPECT_EQ(Em<std::int32_t>(f, b + S + 224 + 4 * c), c % 3 == 0 ? 5 : c % 3 == 1 ? 10 : 20);
        }
        const bool recuperacao = k == 2;
        EXPECT_EQ(Em<std::int32_t>(f, b + S + 208), recuperacao ? 40 : 30);
        EXPECT_EQ(Em<std::int32_t>(f, b + S + 212), recuperacao ? -8 : 3);
        EXPECT_EQ(Em<float>(f, b + S + 216), recuperacao ? 0.0f : float(1.7f * 1.609344));
        EXPECT_EQ(Em<float>(f, b + S + 220), recuperacao ? 0.0f : 10.0f);
        EXPECT_EQ(Em<std::int32_t>(f, b + S + 276), recuperacao ? 3 : 2);
        EXPECT_EQ(Em<std::int32_t>(f, b + S + 280), 5);
        EXPECT_EQ(Em<std::int32_t>(f, b + S + 284), 125);
        EXPECT_EQ(Em<std::int32_t>(f, b + S + 288), 100 + k);
        EXPECT_EQ(std::uint8_t(f[b + S + 292]), 1);
        EXPECT_EQ(std::uint8_t(f[b + S + 293]), k % 2);
        EXPECT_EQ(Em<std::int32_t>(f, b + S + 294), k);
    }
    EXPECT_EQ(ritmo.UltimoBloco().FC, 102);
}

TEST_F(RitmoOnLine, TheBlockContextFollowsPhaseErgometerAndControl)
{
    struct Caso {
        int fase, tipo;
        bool automatico;
        int unidadeVelocidade;
        int estagio;
        float velocidade, elevacao;
    };
    const float mph = float(4.0 * 1.609344);
    const Caso casos[] = {
        {5, 0, true, 1, -3, 0, 0},           // rest, standing
        {10, 1, false, 1, -3, 0, 0},         // pre-exercise, cycle
        {20, 0, true, 1, -7, 6.5f, 12.0f},   // training, treadmill under control
        {20, 0, false, 0, -7, mph, 2.0f},    // typed speed in mph
        {20, 0, false, 1, -7, 4.0f, 2.0f},   // typed speed in km/h
        {20, 1, true, 1, -7, 150.0f, 1.0f},  // cycle: power and load unit
        {20, 1, false, 1, -7, 4.0f, 1.0f},   // cycle: typed load
        {30, 0, true, 1, 4, 6.5f, 12.0f},
        {30, 0, false, 1, 4, float(2.5 * 1.609344), 14.0f}, // stage speed in mph
        {30, 1, true, 1, 4, 150.0f, 1.0f},
        {30, 1, false, 1, 4, 2.5f, 14.0f},
        {40, 0, true, 1, -8, 6.5f, 12.0f},
        {40, 0, false, 1, -8, 0, 0},
        {40, 1, true, 1, -8, 150.0f, 1.0f},
        {40, 1, false, 1, -8, 0, 0},
        {0, 0, true, 1, -1, 9.0f, 9.5f},     // no phase: the previous block's values
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "fase " << c.fase << " tipo " << c.tipo << " auto " << c.automatico);
        TEntradasContextoRitmo e;
        e.Fase = c.fase;
        e.Manobra = 1;
        e.TipoErgometro = c.tipo;
        e.ControleAutomaticoEsteira = c.tipo == 0 && c.automatico;
        e.ControleAutomaticoCiclo = c.tipo == 1 && c.automatico;
        e.UnidadeVelocidade = c.unidadeVelocidade;
        e.NumeroEstagio = 4;
        e.VelocidadeEstagio = 2.5f;
        e.ElevacaoEstagio = 14.0f;
        e.EstagioEmMph = true;
        e.VelocidadeDigitada = 4.0f;
        e.ElevacaoDigitada = 2.0f;
        e.UnidadeDeCarga = 1;
        e.VelocidadeEsteira = 6.5f;
        e.InclinacaoEsteira = 12.0f;
        e.PotenciaCiclo = 150;
        const TContextoErgometro r = ContextoErgometro(e, 9.0f, 9.5f);
        EXPECT_EQ(r.NumeroEstagio, c.estagio);
        EXPECT_FLOAT_EQ(r.Velocidade, c.velocidade);
        EXPECT_FLOAT_EQ(r.Elevacao, c.elevacao);
    }
}

TEST_F(RitmoOnLine, BlocksTheWindowThreadDoesNotTakeInTimeAreCountedAndLogged)
{
    TRitmoOnLine ritmo(Pasta());
    ritmo.Inicia(7);
    ritmo.Habilita();
    Alimentador alimentador(ritmo);
    // Ten blocks with nobody writing: the store keeps what its buffers hold and counts the rest.
    std::thread aquisicao([&] { alimentador.Alimenta(0, 10L * N); });
    aquisicao.join();
    EXPECT_EQ(alimentador.blocos.load(), 10);
    EXPECT_GT(ritmo.BlocosPerdidos(), 0);
    const int perdidos = ritmo.BlocosPerdidos();
    EXPECT_TRUE(ritmo.GravaBloco());
    EXPECT_EQ(ritmo.NumeroBlocos() + perdidos, 10);
    const auto entradas = log->Entries();
    ASSERT_FALSE(entradas.empty());
    EXPECT_TRUE(entradas.back().message.contains(QString::number(perdidos))) << entradas.back().message.toStdString();
    QCoreApplication::processEvents(); // the queued calls find nothing more to write
    // The blocks kept are the first ones, in order.
    const QByteArray f = Le(ritmo.Arquivo());
    for (int k = 0; k < ritmo.NumeroBlocos(); ++k)
        EXPECT_EQ(Em<std::int32_t>(f, 4 + k * B + 26 * N + 26 * M + 288), 100 + k);
}

TEST_F(RitmoOnLine, ABlockThatFindsNoFreeBufferAtItsFirstSampleIsLostWhole)
{
    TRitmoOnLine ritmo(Pasta());
    ritmo.Inicia(9);
    ritmo.Habilita();
    Alimentador alimentador(ritmo);
    // Eight blocks take every buffer while nobody writes; buffers come free in the middle of
    // the ninth block, which started with none.
    alimentador.Alimenta(0, 8L * N + N / 2);
    EXPECT_TRUE(ritmo.GravaBloco());
    alimentador.Alimenta(8L * N + N / 2, 10L * N);
    ritmo.GravaBloco();
    QCoreApplication::processEvents(); // the queued calls find nothing more to write
    EXPECT_EQ(alimentador.blocos.load(), 10);
    EXPECT_EQ(ritmo.BlocosPerdidos(), 1);
    ASSERT_EQ(ritmo.NumeroBlocos(), 9);
    const auto entradas = log->Entries();
    ASSERT_FALSE(entradas.empty());
    EXPECT_TRUE(entradas.back().message.contains(QStringLiteral("1 bloco(s) perdido(s)")))
        << entradas.back().message.toStdString();

    // The file holds blocks 0 to 7, then block 9 in the ninth place: each whole and true.
    const QByteArray f = Le(ritmo.Arquivo());
    ASSERT_EQ(f.size(), 4 + 9 * B);
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        const int bloco = k < 8 ? k : 9;
        const qint64 b = 4 + k * B;
        int erradas = 0;
        for (int c = 0; c < C; ++c)
            for (int j = 0; j < N; ++j)
                erradas += Em<std::int16_t>(f, b + 2 * (qint64(c) * N + j)) != Amostra(c, long(bloco) * N + j);
        EXPECT_EQ(erradas, 0);
        EXPECT_EQ(Em<std::int32_t>(f, b + 26 * N + 26 * M + 288), 100 + bloco);
    }
}

TEST_F(RitmoOnLine, RestartingInPlaceRewritesTheNumberKeepsTheLengthAndDropsOldBlocks)
{
    TRitmoOnLine ritmo(Pasta());
    ritmo.Inicia(11);
    ritmo.Habilita();
    Alimentador alimentador(ritmo);
    alimentador.Alimenta(0, 2L * N);
    ritmo.GravaBloco();
    ASSERT_EQ(ritmo.NumeroBlocos(), 2);
    alimentador.Alimenta(2L * N, 3L * N); // a third block queued, not yet written

    ritmo.Inicia(12);
    EXPECT_EQ(ritmo.NumeroBlocos(), 0);
    EXPECT_FALSE(ritmo.Capturando());
    EXPECT_FALSE(ritmo.GravaBloco()); // the queued block belonged to exam 11
    QCoreApplication::processEvents();
    const QByteArray f = Le(ritmo.Arquivo());
    EXPECT_EQ(f.size(), 4 + 2 * B);
    EXPECT_EQ(Em<std::int32_t>(f, 0), 12);

    // Without Habilita nothing is captured.
    alimentador.Alimenta(3L * N, 4L * N);
    EXPECT_EQ(alimentador.blocos.load(), 3);
}

// Whether block k of the file is one true block: each channel one run of consecutive samples,
// the channels of the same sample numbers, and its averaged beats those of the block its heart
// rate names. Gives that block's acquisition number (heart rate - 100), or -1.
int BlocoInteiro(const QByteArray &f, int k, int N, int M, qint64 B)
{
    const qint64 b = 4 + k * B;
    const int bloco = Em<std::int32_t>(f, b + 26 * N + 26 * M + 288) - 100;
    const auto amostra = [&](int c, int j) { return Em<std::int16_t>(f, b + 2 * (qint64(c) * N + j)); };
    for (int c = 0; c < C; ++c) {
        if (std::uint16_t(amostra(c, 0) - amostra(0, 0)) != std::uint16_t(2311 * c))
            return -1;
        for (int j = 1; j < N; ++j)
            if (std::uint16_t(amostra(c, j) - amostra(c, j - 1)) != 7)
                return -1;
        for (int j = 0; j < M; ++j)
            if (Em<std::int16_t>(f, b + 26 * N + 2 * (qint64(c) * M + j)) != MediaDe(bloco, c, j))
                return -1;
    }
    return bloco;
}

TEST_F(RitmoOnLine, RestartsOnTheWindowThreadWhileTheProducerRunsLoseNoBufferAndMixNoBlocks)
{
    TRitmoOnLine ritmo(Pasta());
    ritmo.Inicia(1);
    ritmo.Habilita();
    Alimentador alimentador(ritmo);
    const long total = 24L * N;
    std::atomic<bool> fim{false};
    std::thread aquisicao([&] {
        alimentador.Alimenta(0, total);
        fim = true;
    });
    // Window thread: writes what the producer queues and restarts the store for a new exam
    // every two blocks, whatever sample the producer is at.
    int exame = 1, reiniciadoEm = 0;
    while (!fim.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int blocos = alimentador.blocos.load();
        if (blocos < 16 && blocos >= reiniciadoEm + 2) {
            reiniciadoEm = blocos;
            ritmo.Inicia(++exame);
            ritmo.Habilita();
        }
        ritmo.GravaBloco();
    }
    aquisicao.join();
    QCoreApplication::processEvents();
    ritmo.GravaBloco();

    // What the last start wrote is its exam's: whole blocks, in the order they were taken, none
    // of them completed before that start.
    QByteArray f = Le(ritmo.Arquivo());
    EXPECT_EQ(Em<std::int32_t>(f, 0), exame);
    int anterior = reiniciadoEm - 1;
    for (int k = 0; k < ritmo.NumeroBlocos(); ++k) {
        SCOPED_TRACE(k);
        const int bloco = BlocoInteiro(f, k, N, M, B);
        EXPECT_GT(bloco, anterior);
        anterior = bloco;
    }

    // Every buffer came back: a new start holds eight blocks with nobody writing, loses none,
    // and writes them whole from its first sample on.
    ritmo.Inicia(100);
    ritmo.Habilita();
    const int primeiro = alimentador.blocos.load();
    alimentador.Alimenta(total, total + 8L * N);
    EXPECT_EQ(ritmo.BlocosPerdidos(), 0);
    EXPECT_TRUE(ritmo.GravaBloco());
    QCoreApplication::processEvents();
    ASSERT_EQ(ritmo.NumeroBlocos(), 8);
    f = Le(ritmo.Arquivo());
    EXPECT_EQ(Em<std::int32_t>(f, 0), 100);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(BlocoInteiro(f, k, N, M, B), primeiro + k);
        EXPECT_EQ(Em<std::int16_t>(f, 4 + k * B), Amostra(0, total + long(k) * N));
    }
}

TEST_F(RitmoOnLine, ANewExamDoesNotInheritThePreviousExamsSpeedAndGrade)
{
    TRitmoOnLine ritmo(Pasta());
    ritmo.Inicia(21);
    TEntradasContextoRitmo e;
    e.Fase = 20; // training, treadmill, typed speed and grade
    e.VelocidadeDigitada = 4.0f;
    e.ElevacaoDigitada = 2.0f;
    ritmo.PublicaContexto(e);
    ritmo.Habilita();
    Alimentador alimentador(ritmo);
    alimentador.Alimenta(0, N);
    ASSERT_TRUE(ritmo.GravaBloco());
    ASSERT_EQ(ritmo.UltimoBloco().Velocidade, 4.0f);
    ASSERT_EQ(ritmo.UltimoBloco().Elevacao, 2.0f);

    // The next exam's first block ends in a phase that sets neither: it has what a fresh store
    // has, not the last exam's values.
    ritmo.Inicia(22);
    e.Fase = 0;
    ritmo.PublicaContexto(e);
    ritmo.Habilita();
    alimentador.Alimenta(N, 2L * N);
    ASSERT_TRUE(ritmo.GravaBloco());
    QCoreApplication::processEvents();
    EXPECT_EQ(ritmo.UltimoBloco().NumeroEstagio, -1);
    EXPECT_EQ(ritmo.UltimoBloco().Velocidade, 0.0f);
    EXPECT_EQ(ritmo.UltimoBloco().Elevacao, 0.0f);
}

TEST_F(RitmoOnLine, TheFileIsPrivateLockedAndALeftOverIsKeptUnderANewName)
{
    const QString caminho = Pasta() + "RITKVX.TMP";
    {
        QFile sobra(caminho);
        ASSERT_TRUE(sobra.open(QIODevice::WriteOnly));
        sobra.write("rhythm of a run that crashed");
    }
    {
        TRitmoOnLine ritmo(Pasta());
        ritmo.Inicia(5);
        ASSERT_NE(ritmo.GetHandle(), 0);
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(caminho).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const QStringList guardados = QDir(dir.path()).entryList({"RITKVX-*.TMP"}, QDir::Files);
        ASSERT_EQ(guardados.size(), 1);
        EXPECT_EQ(Le(dir.filePath(guardados[0])), "rhythm of a run that crashed");

        // A second workstation on the same folder finds the file in use and records nothing.
        TRitmoOnLine outro(Pasta());
        outro.Inicia(6);
        EXPECT_EQ(outro.GetHandle(), 0);
        outro.Habilita();
        EXPECT_FALSE(outro.Capturando());
        EXPECT_EQ(Em<std::int32_t>(Le(caminho), 0), 5);
    }
    EXPECT_FALSE(QFile::exists(caminho)); // deleted with its store
    EXPECT_EQ(QDir(dir.path()).entryList({"RITKVX-*.TMP"}, QDir::Files).size(), 1);

    // A link planted at the name is never followed: its target stays as it was.
    const QString alvo = dir.filePath("alvo");
    {
        QFile a(alvo);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.write("target");
    }
    ASSERT_TRUE(QFile::link(alvo, caminho));
    {
        TRitmoOnLine ritmo(Pasta());
        ritmo.Inicia(8);
        ASSERT_NE(ritmo.GetHandle(), 0);
        EXPECT_FALSE(QFileInfo(caminho).isSymLink());
    }
    EXPECT_EQ(Le(alvo), "target");
}

TEST_F(RitmoOnLine, WithoutAFolderGivenTheFileGoesToThePrivateTemporaryFolder)
{
    const QByteArray antigo = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    {
        TRitmoOnLine ritmo;
        ritmo.Inicia(1);
        EXPECT_TRUE(ritmo.Arquivo().startsWith(dir.path() + "/kinvex-"));
        EXPECT_TRUE(ritmo.Arquivo().endsWith("/RITKVX.TMP"));
        EXPECT_TRUE(QFile::exists(ritmo.Arquivo()));
    }
    qputenv("TMPDIR", antigo);
}

} // namespace
