// Beat detection, heart rate, regularity, the R-R file, averaging and the ST measures, on
// synthetic beat trains given to the detector directly (the detection channel's filtered value)
// with the beat shapes written into the rings.
#include "tests/devices/EletroTeste.h"

#include "devices/TArquivoRR.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace testedevices;
using platform::ui::EV_FC;
using platform::ui::EV_MEDIAS;
using platform::ui::EV_MEDIDAS;

// One spike of 99 on the detection channel per beat (a rise of 99 − the decayed threshold,
// inside the slope window), `intervalo` samples apart.
void Batimentos(TEletroTeste &e, const std::vector<int> &intervalos, const std::array<std::int16_t, 13> *forma = nullptr,
                int larguraForma = 0)
{
    for (int intervalo : intervalos)
        for (int n = 0; n < intervalo; ++n) {
            if (forma && n < larguraForma) {
                e.InjetaDireto(n == 0 ? 99 : 0, &forma[n]);
            } else {
                e.InjetaDireto(n == 0 ? 99 : 0);
            }
        }
}

std::vector<int> Repete(int intervalo, int vezes) { return std::vector<int>(std::size_t(vezes), intervalo); }

TEST_F(EletroTest, FlatSignalNeverReportsAndTheThirdBeatGivesTheFirstRate)
{
    TEletroTeste e;
    for (int n = 0; n < 10000; ++n)
        e.InjetaDireto(0);
    EXPECT_TRUE(e.Eventos().empty());
    EXPECT_EQ(e.BatimentosTotais.load(), 0);

    Batimentos(e, {360, 360});
    EXPECT_TRUE(e.Eventos(EV_FC).empty()) << "the first two beats give no rate";
    Batimentos(e, {360});
    EXPECT_EQ(e.Eventos(EV_FC), (std::vector<qintptr>{100}));
    EXPECT_EQ(e.FrequenciaCardiaca.load(), 100);
    EXPECT_EQ(e.BatimentosTotais.load(), 3);
}

TEST_F(EletroTest, SlopeBoundsAreExclusive)
{
    // After a long silence the threshold has decayed to 0, so the rise is the spike itself.
    struct Caso {
        int spike;
        bool batimento;
    } casos[] = {{20, false}, {21, true}, {99, true}, {100, false}, {150, false}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.spike);
        TEletroTeste e;
        for (int n = 0; n < 3000; ++n)
            e.InjetaDireto(0);
        e.InjetaDireto(caso.spike);
        EXPECT_EQ(e.BatimentosTotais.load(), caso.batimento ? 1 : 0);
    }
}

TEST_F(EletroTest, ThreeSecondsOfSilenceReportZeroAndRepeatEveryThreeSeconds)
{
    TEletroTeste e;
    Batimentos(e, Repete(360, 20));
    ASSERT_FALSE(e.Eventos(EV_MEDIAS).empty());
    e.LimpaEventos();
    // Reported when more than 3 s (1800 samples) have passed since the last beat; 359 have.
    for (int n = 0; n < 1800 - 359; ++n)
        e.InjetaDireto(0);
    EXPECT_TRUE(e.Eventos(EV_FC).empty());
    e.InjetaDireto(0);
    EXPECT_EQ(e.Eventos(EV_FC), (std::vector<qintptr>{0}));
    EXPECT_EQ(e.FrequenciaCardiaca.load(), 0);
    EXPECT_EQ(e.Eventos(EV_MEDIAS).size(), 1u);
    TMedidasEletro m;
    e.LeMedidas(m);
    EXPECT_EQ(m.ComprimentoMedias, 960 / 2);
    for (auto &media : m.Medias)
        EXPECT_TRUE(std::all_of(media.begin(), media.end(), [](std::int16_t v) { return v == 0; }));
    for (int n = 0; n < 1801; ++n)
        e.InjetaDireto(0);
    EXPECT_EQ(e.Eventos(EV_FC), (std::vector<qintptr>{0, 0}));
}

TEST_F(EletroTest, HeartRateIsTheMeanOfTheLastEightIntervalsAndAtMost240)
{
    struct Caso {
        const char *nome;
        std::vector<int> intervalos;
        int fc;
    } casos[] = {
        {"one interval", {400, 400, 400}, 90},
        {"mean of three", {999, 500, 300, 400}, 600 * 60 / 400},
        {"only the last eight", {400, 400, 2000, 300, 300, 300, 300, 300, 300, 300, 300}, 120},
        {"250 bpm by the formula", {144, 144, 144, 144}, 240},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TEletroTeste e;
        Batimentos(e, caso.intervalos);
        Batimentos(e, {1}); // the beat that closes the last interval
        EXPECT_EQ(e.FrequenciaCardiaca.load(), caso.fc);
        EXPECT_EQ(e.Eventos(EV_FC).back(), caso.fc);
    }
}

TEST_F(EletroTest, RegularityAgainstTheMeanBeforeTheBeat)
{
    struct Caso {
        const char *nome;
        std::vector<int> antes; // intervals that make a mean of 1000
        int intervalo;
        bool irregular;
    } casos[] = {
        {"more than a tenth longer", Repete(1000, 8), 1101, true},
        {"exactly a tenth longer", Repete(1000, 8), 1100, false},
        {"short and compensating the previous", {980, 980, 980, 980, 980, 980, 1000, 1120}, 899, true},
        {"short without compensation", Repete(1000, 8), 899, false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TEletroTeste e;
        Batimentos(e, {1000}); // the first beat only starts the chain
        Batimentos(e, caso.antes);
        e.InjetaDireto(99); // closes the last interval before
        ASSERT_EQ(e.RRMedio, 1000);
        for (int n = 0; n < caso.intervalo - 1; ++n)
            e.InjetaDireto(0);
        e.InjetaDireto(99);
        EXPECT_EQ(e.RRIrregular, caso.irregular);
    }
}

TEST_F(EletroTest, IntervalsOf75fSamplesOrLessAreNotAveraged)
{
    TEletroTeste e;
    Batimentos(e, Repete(150, 12));
    Batimentos(e, {1});
    EXPECT_FALSE(e.RRIrregular);
    EXPECT_EQ(e.IndiceGravacaoR, 0);
    Batimentos(e, {151, 1});
    EXPECT_EQ(e.IndiceGravacaoR, 1);
}

TEST_F(EletroTest, RRFileGetsOneLinePerBeatOnlyInExerciseAndRecoveryWhileEnabled)
{
    QTemporaryDir pasta;
    TArquivoRR arquivo;
    ASSERT_TRUE(arquivo.Abre(pasta.filePath(QStringLiteral("Intervalos R-R - Ana.txt"))));
    TEletroTeste e;
    e.ArquivoRR = &arquivo;
    arquivo.GravaIntervalosRR.store(true);
    arquivo.Fase.store(20);
    Batimentos(e, {480, 480, 480}); // training: no line
    arquivo.Fase.store(30);
    Batimentos(e, {300}); // closes a 480-sample interval in exercise
    arquivo.Fase.store(40);
    Batimentos(e, {300}); // closes a 300-sample interval in recovery
    arquivo.GravaIntervalosRR.store(false);
    Batimentos(e, {300, 1});
    arquivo.Fecha();
    QFile f(pasta.filePath(QStringLiteral("Intervalos R-R - Ana.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("800;30;\n500;40;\n"));
}

// A beat 1 mV high: a triangle peaking at the detection sample, a J point and an ST segment.
struct FormaBatimento {
    static constexpr int Antes = 200, Largura = 520;
    std::vector<std::array<std::int16_t, 13>> amostras;
    explicit FormaBatimento(int pico, int st, int canaisAfetados = 13)
    {
        amostras.resize(Largura);
        for (int n = 0; n < Largura; ++n) {
            const int t = n - Antes; // relative to the peak
            int v = 0;
            if (std::abs(t) < 20)
                v = pico * (20 - std::abs(t)) / 20;
            else if (t >= 36 && t < 150)
                v = st;
            amostras[std::size_t(n)].fill(0);
            for (int c = 0; c < canaisAfetados; ++c)
                amostras[std::size_t(n)][std::size_t(c)] = std::int16_t(v);
        }
    }
};

// Beats of the given shape every `intervalo` samples: the rings carry the shape (peak at the
// detection sample), the detector sees the spike. The ring must already hold `Antes` samples
// of the shape before the spike, so the shape starts `Antes` samples early.
void TremComForma(TEletroTeste &e, const FormaBatimento &forma, int intervalo, int vezes, int spike = 99)
{
    std::vector<std::array<std::int16_t, 13>> ciclo{std::size_t(intervalo), std::array<std::int16_t, 13>{}};
    for (auto &a : ciclo)
        a.fill(0);
    for (int n = 0; n < FormaBatimento::Largura; ++n) {
        const int pos = (n - FormaBatimento::Antes + intervalo) % intervalo;
        for (int c = 0; c < 13; ++c)
            ciclo[std::size_t(pos)][std::size_t(c)] = std::int16_t(ciclo[std::size_t(pos)][std::size_t(c)]
                                                                  + forma.amostras[std::size_t(n)][std::size_t(c)]);
    }
    for (int k = 0; k < vezes; ++k)
        for (int n = 0; n < intervalo; ++n)
            e.InjetaDireto(n == 0 ? spike : 0, &ciclo[std::size_t(n)]);
}

TEST_F(EletroTest, SixteenAlignedBeatsMakeTheAverageAndTheNextLengthFollowsTheRate)
{
    TEletroTeste e;
    for (int n = 0; n < 1000; ++n)
        e.InjetaDireto(0);
    const FormaBatimento forma(384, 38);
    // Beats 1 and 2 start the chain; beats 3 to 18 are averaged once beat 19 has arrived.
    TremComForma(e, forma, 360, 18);
    EXPECT_TRUE(e.Eventos(EV_MEDIAS).empty());
    TremComForma(e, forma, 360, 1);
    ASSERT_EQ(e.Eventos(EV_MEDIAS).size(), 1u);
    ASSERT_EQ(e.Eventos(EV_MEDIDAS).size(), 1u);
    TMedidasEletro m;
    e.LeMedidas(m);
    // The first average: M = 480 samples, 192 before the peak, every sample the beat itself
    // (no stale queue slot, no wrapped sum).
    EXPECT_EQ(m.ComprimentoMedias, 480);
    EXPECT_EQ(m.PicoR[1], 192);
    for (int i = 0; i < 480; ++i) {
        const int t = i - 192;
        const int esperado = std::abs(t) < 20 ? 384 * (20 - std::abs(t)) / 20 : (t >= 36 && t < 150) ? 38 : 0;
        ASSERT_EQ(m.Medias[6][std::size_t(i)], esperado) << i;
    }
    EXPECT_FLOAT_EQ(m.AmplR[1], 1.0f);
    EXPECT_FLOAT_EQ(m.NivelPTJ[1], 38 / 384.0f);
    EXPECT_FLOAT_EQ(m.NivelST[1], 38 / 384.0f);
    EXPECT_FLOAT_EQ(m.InclST[1], 0.0f);
    EXPECT_EQ(e.GetPicoR(1), 192);
    // 100 bpm: the next length is 2 × (265.7 − 73.5) = 384 samples, 153 before the peak.
    EXPECT_EQ(e.TamanhoMedia, 384);
    EXPECT_EQ(e.InicioMedia, 153);
    TremComForma(e, forma, 360, 16);
    e.LeMedidas(m);
    EXPECT_EQ(m.ComprimentoMedias, 384);
    EXPECT_EQ(m.PicoR[1], 153);
    EXPECT_EQ(m.Medias[1][153], 384);
    EXPECT_EQ(m.Medias[1][383], 0);
    EXPECT_EQ(m.Medias[1][384], 10000) << "past the length";
    EXPECT_EQ(m.Medias[1][479], 10000);
}

TEST_F(EletroTest, TallBeatsAtTwentyMillimetresDoNotWrapTheSums)
{
    // 3 mV at 20 mm/mV is 2304 counts in the rings: sixteen of them need more than 16 bits.
    TEletroTeste e;
    for (int c = 0; c < 13; ++c)
        e.SetSensibilidade(c, 20);
    for (int n = 0; n < 1000; ++n)
        e.InjetaDireto(0);
    TremComForma(e, FormaBatimento(3 * 384, 0), 360, 19, 45); // the detector sees 90
    TMedidasEletro m;
    e.LeMedidas(m);
    ASSERT_EQ(m.ComprimentoMedias, 480);
    EXPECT_EQ(m.Medias[1][192], 2304);
    EXPECT_FLOAT_EQ(m.AmplR[1], 3.0f) << "halved for 20 mm/mV";
}

TEST_F(EletroTest, STDistanceFollowsTheModeAndBadPointsStayInsideTheBeat)
{
    {
        TEletroTeste e;
        e.SetModoST(1);
        for (int n = 0; n < 1000; ++n)
            e.InjetaDireto(0);
        TremComForma(e, FormaBatimento(384, 38), 300, 19); // 120 bpm
        EXPECT_EQ(e.GetPontoST(), 37); // 600 × 60 / 960
    }
    {
        // A manual distance of 0 and an isoelectric point far before the beat.
        TEletroTeste e;
        for (int n = 0; n < 1000; ++n)
            e.InjetaDireto(0);
        e.SetModoST(3);
        e.SetPontoST(0);
        e.SetPontoIsoeletrico(-5000);
        e.SetPontoJ(5000);
        TremComForma(e, FormaBatimento(384, 38), 360, 19);
        TMedidasEletro m;
        e.LeMedidas(m);
        ASSERT_EQ(m.ComprimentoMedias, 480);
        EXPECT_EQ(m.InclST[1], 0.0f);
        EXPECT_FLOAT_EQ(m.AmplR[1], 1.0f); // iso clamped to sample 0 of the beat
        EXPECT_FLOAT_EQ(m.NivelPTJ[1], 0.0f); // J clamped to the beat's last sample
        EXPECT_EQ(e.GetPontoST(), 0);
    }
}

} // namespace

namespace {

TEST_F(EletroTest, TheWindowsRestartRequestClearsAveragesAndPointsAtTheNextSample)
{
    TEletroTeste e;
    e.SetModoST(0);
    e.SetPontoJ(50);
    for (int n = 0; n < 1000; ++n)
        e.InjetaDireto(0);
    TremComForma(e, FormaBatimento(384, 38), 360, 19);
    TMedidasEletro m;
    e.LeMedidas(m);
    ASSERT_EQ(m.Medias[1][192], 384);
    e.PedidoReinicioMedias.store(true);
    e.InjetaDireto(0);
    e.LeMedidas(m);
    EXPECT_FALSE(e.PedidoReinicioMedias.load());
    EXPECT_EQ(m.Medias[1][192], 0);
    EXPECT_EQ(m.AmplR[1], 0.0f);
    EXPECT_EQ(e.GetModoST(), 2);
    EXPECT_EQ(e.GetPontoJ(), 36);
    EXPECT_EQ(e.GetPontoIsoeletrico(), -34);
    EXPECT_EQ(e.GetPontoST(), 48);
    EXPECT_EQ(e.TamanhoMedia, 480);
}

} // namespace
