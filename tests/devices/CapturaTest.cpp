// The strip-record snapshot: taken on the acquisition side, written into a real strip-records
// row on the window thread, posted, applied to a real database and read back.
#include "tests/devices/EletroTeste.h"
#include "tests/records/DataModuleFixture.h"

#include "records/BlobsAmostras.h"

#include <gtest/gtest.h>

namespace {

using namespace testedevices;

class CapturaTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        TValoresProporcionaisAAmostragemTestHook::Descarta();
        TValoresProporcionaisAAmostragem::CriaInstancia(600);
        ASSERT_NO_FATAL_FAILURE(base = PreparaBaseLocal({
            "INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
            "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (10, 'ERGOMETRIA', 1)",
        }));
        auto &m = Modulo();
        m.ConectaBaseDeDados();
        ASSERT_TRUE(codigosSaida.empty());
        m.pClientDataSetPacientes.Open();
        m.pClientDataSetExames.Open();
        m.AbreTabelasDoExame();
        ASSERT_TRUE(m.pClientDataSetExames.Locate("NumeroExame", 10));
    }
    void TearDown() override
    {
        DataModuleTest::TearDown();
        TValoresProporcionaisAAmostragemTestHook::Descarta();
    }

    // A new row as the main window appends it, the snapshot written into it, posted.
    void GravaRegistro(TEletroTeste &e, int numero)
    {
        auto &r = Modulo().pClientDataSetRegistros;
        r.Append();
        r.FieldByName("NumeroExame").SetAsInteger(10);
        r.FieldByName("NumeroRegistro").SetAsInteger(numero);
        r.FieldByName("TipoRegistro").SetAsInteger(0);
        e.SolicitaCaptura(false);
        e.Copia();
        e.GravaCaptura(Modulo());
        r.Post();
    }

    QString base;
};

// A ramp on every sent channel, 5000 samples: the ring holds the last 4400, delayed by the
// mains filter.
void Rampa(TEletroTeste &e)
{
    e.FiltroRede.store(false);
    e.FiltroMuscular.store(false);
    for (int n = 0; n < 5000; ++n) {
        std::array<std::int16_t, 9> c;
        c.fill(std::int16_t(n));
        e.Injeta(c);
    }
}

TEST_F(CapturaTest, ThirteenChannelRecordHoldsTheLastRingInTimeOrderAndTheMeasures)
{
    TEletroTeste e;
    Rampa(e);
    e.SetVelocidade50();
    GravaRegistro(e, 1);
    ASSERT_EQ(Modulo().pClientDataSetRegistros.ApplyUpdates(0), 0);

    const auto linhas = Consulta(base, QStringLiteral(
        "SELECT AMOSTRAS, MEDIAS, FC, FILTROMUSCULAR, FILTRO60HZ, VELOCIDADE, COMPRIMENTOMEDIAS, AMPLR, "
        "AMPLRRITMO FROM REGISTROS WHERE NUMEROEXAME = 10"));
    ASSERT_EQ(linhas.size(), 1u);
    const auto &l = linhas[0];
    const QByteArray amostras = std::get<QByteArray>(l[0]);
    const QByteArray medias = std::get<QByteArray>(l[1]);
    EXPECT_EQ(amostras.size(), 114400);
    EXPECT_EQ(medias.size(), 12480);
    const auto canais = records::DecodificaAmostrasRegistro(amostras, 13, 4400);
    // Oldest first: the ramp values 5000 − 250 − 4400 to 5000 − 250 − 1 (the mains filter's
    // delay is 250 samples at 60 Hz).
    for (int c : {0, 1, 6, 12}) {
        ASSERT_EQ(canais[std::size_t(c)].front(), 5000 - 250 - 4400) << c;
        for (std::size_t k = 1; k < 4400; ++k)
            ASSERT_EQ(canais[std::size_t(c)][k], canais[std::size_t(c)][k - 1] + 1) << c << " " << k;
    }
    EXPECT_EQ(canais[2].front(), 0) << "DIII = DII − DI";
    // Before the first average: zeros and ComprimentoMedias = M.
    const auto m = records::DecodificaMediasRegistro(medias, 13, 480);
    for (const auto &media : m.Canal)
        EXPECT_TRUE(std::all_of(media.begin(), media.end(), [](std::int16_t v) { return v == 0; }));
    auto inteiro = [](const platform::db::Value &v) {
        return std::visit([](auto x) -> long long {
            if constexpr (std::is_arithmetic_v<decltype(x)>)
                return static_cast<long long>(x);
            else
                return -1;
        }, v);
    };
    EXPECT_EQ(inteiro(l[2]), 0);
    EXPECT_EQ(inteiro(l[3]), 0);
    EXPECT_EQ(inteiro(l[4]), 0);
    EXPECT_EQ(inteiro(l[5]), 50);
    EXPECT_EQ(inteiro(l[6]), 480);
    EXPECT_EQ(std::get<QByteArray>(l[7]).size(), 52);

}

// Each measure reaches its own blob, all thirteen channels whatever the channel mode, and the
// trend channel's value its own float column: a swap of any two shows.
TEST_F(CapturaTest, EachMeasureBlobAndTrendValueHoldsItsOwnMeasure)
{
    TEletroTeste e;
    e.NumeroCanais.store(3);
    e.CanalTendenciaST.store(9); // V4, not among the three stored channels
    struct Medida {
        const char *nome;
        std::array<float, 13> &valores;
    } medidas[] = {{"InclST", e.InclST}, {"NivelST", e.NivelST}, {"NivelPTJ", e.NivelPTJ}, {"AmplR", e.AmplR}};
    // Exactly representable and distinct: measure m of channel c is ±(10 (m + 1) + c / 4).
    auto valor = [](int m, int c) { return (m % 2 ? -1.0f : 1.0f) * (10.0f * float(m + 1) + float(c) * 0.25f); };
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 13; ++c)
            medidas[m].valores[std::size_t(c)] = valor(m, c);
    GravaRegistro(e, 1);
    ASSERT_EQ(Modulo().pClientDataSetRegistros.ApplyUpdates(0), 0);

    const auto linhas = Consulta(base, QStringLiteral(
        "SELECT INCLST, INCLSTRITMO, NIVELST, NIVELSTRITMO, NIVELPTJ, NIVELPTJRITMO, AMPLR, AMPLRRITMO "
        "FROM REGISTROS WHERE NUMEROEXAME = 10"));
    ASSERT_EQ(linhas.size(), 1u);
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(medidas[m].nome);
        const auto blob = records::DecodificaMedidas(std::get<QByteArray>(linhas[0][std::size_t(2 * m)]));
        for (int c = 0; c < 13; ++c)
            EXPECT_EQ(blob[std::size_t(c)], valor(m, c)) << "channel " << c;
        EXPECT_EQ(std::get<double>(linhas[0][std::size_t(2 * m + 1)]), double(valor(m, 9)));
    }
}

TEST_F(CapturaTest, ADatabaseErrorGoesToTheErrorWindowAndReleasesTheRequest)
{
    TEletroTeste e;
    Rampa(e);
    e.SolicitaCaptura(true);
    e.Copia();
    FechaJanelasDeErro janelas;
    e.GravaCaptura(Modulo()); // no row being edited
    ASSERT_EQ(janelas.relatorios.size(), 1u);
    EXPECT_TRUE(janelas.relatorios[0].join(QLatin1Char('\n')).contains(QStringLiteral("TEletro")));
    // The next request is accepted and stored.
    GravaRegistro(e, 1);
    EXPECT_EQ(Modulo().pClientDataSetRegistros.FieldByName("Amostras").AsBytes().size(), 114400);
}

// A completion that arrives after its request was withdrawn writes nothing, and the next
// request's row gets samples taken after that request.
TEST_F(CapturaTest, AWithdrawnSnapshotIsNeverWrittenAndTheNextRequestGetsLaterSamples)
{
    TEletroTeste e;
    Rampa(e);
    auto &r = Modulo().pClientDataSetRegistros;
    r.Append();
    r.FieldByName("NumeroExame").SetAsInteger(10);
    r.FieldByName("NumeroRegistro").SetAsInteger(1);
    r.FieldByName("TipoRegistro").SetAsInteger(0);
    const qintptr velho = e.SolicitaCaptura(false);
    e.Copia();
    e.CancelaCaptura();
    EXPECT_FALSE(e.GravaCaptura(Modulo(), velho));
    EXPECT_TRUE(r.FieldByName("Amostras").IsNull());

    const qintptr novo = e.SolicitaCaptura(false);
    for (int n = 0; n < 5000; ++n) {
        std::array<std::int16_t, 9> c;
        c.fill(std::int16_t(7777));
        e.Injeta(c);
    }
    e.Copia();
    EXPECT_FALSE(e.GravaCaptura(Modulo(), velho)) << "a late completion of the withdrawn request";
    EXPECT_TRUE(r.FieldByName("Amostras").IsNull());
    EXPECT_TRUE(e.GravaCaptura(Modulo(), novo));
    EXPECT_FALSE(e.GravaCaptura(Modulo(), novo)) << "stored once";
    const auto canais = records::DecodificaAmostrasRegistro(r.FieldByName("Amostras").AsBytes(), 13, 4400);
    EXPECT_EQ(canais[6].front(), 7777);
    EXPECT_EQ(canais[6].back(), 7777);
    r.Post();
    EXPECT_EQ(r.ApplyUpdates(0), 0);
}

TEST_F(CapturaTest, TwelveAndThreeChannelRecordsStoreTheirChannelsAndTheTrendBeat)
{
    struct Caso {
        int canais;
        qsizetype amostras, medias;
    } casos[] = {{12, 12 * 8800, 13 * 960}, {3, 3 * 8800, 3 * 960}};
    int numero = 1;
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.canais);
        TEletroTeste e;
        e.NumeroCanais.store(caso.canais);
        e.CanalTendenciaST.store(10);
        Rampa(e);
        GravaRegistro(e, numero++);
        auto &r = Modulo().pClientDataSetRegistros;
        EXPECT_EQ(r.FieldByName("Amostras").AsBytes().size(), caso.amostras);
        EXPECT_EQ(r.FieldByName("Medias").AsBytes().size(), caso.medias);
        const auto canais = records::DecodificaAmostrasRegistro(r.FieldByName("Amostras").AsBytes(), caso.canais, 4400);
        EXPECT_EQ(canais[6].back(), 5000 - 250 - 1) << "channel 6 is stored in both";
    }
    EXPECT_EQ(Modulo().pClientDataSetRegistros.ApplyUpdates(0), 0);
}

TEST_F(CapturaTest, TheTrendBeatOfATwelveChannelRecordIsTheTrendChannelsAverage)
{
    TEletroTeste e;
    e.NumeroCanais.store(12);
    e.CanalTendenciaST.store(12); // CM5, not among the twelve
    for (int n = 0; n < 1000; ++n)
        e.InjetaDireto(0);
    // Beats with a channel-specific height: channel c peaks at 100 + c.
    std::vector<std::array<std::int16_t, 13>> ciclo(360, std::array<std::int16_t, 13>{});
    for (int t = -19; t < 20; ++t)
        for (int c = 0; c < 13; ++c)
            ciclo[std::size_t((t + 360) % 360)][std::size_t(c)] = std::int16_t((100 + c) * (20 - std::abs(t)) / 20);
    for (int k = 0; k < 19; ++k)
        for (int n = 0; n < 360; ++n)
            e.InjetaDireto(n == 0 ? 99 : 0, &ciclo[std::size_t(n)]);
    GravaRegistro(e, 1);
    auto &r = Modulo().pClientDataSetRegistros;
    const auto m = records::DecodificaMediasRegistro(r.FieldByName("Medias").AsBytes(), 12, 480);
    EXPECT_EQ(m.Canal[6][192], 106);
    EXPECT_EQ(m.CanalTendenciaST[192], 112);
    EXPECT_EQ(r.FieldByName("ComprimentoMedias").AsInteger(), 480);
    EXPECT_EQ(r.FieldByName("Fc").AsInteger(), 100);
    EXPECT_NEAR(r.FieldByName("AmplRRitmo").AsFloat(), 112 / 384.0, 1e-6);
    EXPECT_EQ(records::DecodificaMedidas(r.FieldByName("AmplR").AsBytes())[6], 106 / 384.0f);
}

} // namespace
