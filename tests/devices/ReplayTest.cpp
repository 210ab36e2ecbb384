// The replay of real recorded ECG through the acquisition pipeline (skipped without the
// recordings): beat detection scored against the reference annotations, and a 12-lead record
// driving every sent channel.
#include "bench/replay/ReplayEcg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

namespace {

std::filesystem::path PastaEcg()
{
    if (const char *p = std::getenv("KINVEX_ECG_DIR"))
        return p;
    return KINVEX_ECG_DIR;
}

TEST(ReplayEcg, MitBih100IsDetectedWithSensitivityAndPredictivityOfAtLeast99Point5)
{
    const auto hea = PastaEcg() / "mitdb" / "100.hea";
    if (!std::filesystem::exists(hea))
        GTEST_SKIP() << "no recorded ECG at " << hea;
    const auto registro = replay::LeRegistro(hea.string());
    ASSERT_EQ(registro.frequencia, 360);
    ASSERT_EQ(registro.sinais.size(), 2u);
    EXPECT_EQ(registro.sinais[0].nome, "MLII");
    EXPECT_EQ(registro.milivolts[0].size(), 650000u);
    const auto ecg = replay::Prepara(registro);
    EXPECT_EQ(ecg.origem[1], 0) << "first signal on the heart-rate channel";
    EXPECT_EQ(ecg.origem[10], 1) << "V5 by name";
    const auto r = replay::Executa(ecg);
    const auto anotados = replay::LeBatimentosAnotados((PastaEcg() / "mitdb" / "100.atr").string());
    EXPECT_EQ(anotados.size(), 2273u);
    const auto p = replay::Pontua(r.batimentos, anotados, registro.frequencia);
    EXPECT_GE(p.Sensibilidade(), 99.5) << p.verdadeiros << " " << p.falsosNegativos;
    EXPECT_GE(p.PredictividadePositiva(), 99.5) << p.verdadeiros << " " << p.falsosPositivos;
    EXPECT_NEAR(r.segundosEcg, 1805.6, 0.1);
}

TEST(ReplayEcg, TwelveLeadRecordFeedsEverySentChannelByName)
{
    const auto hea = PastaEcg() / "ptbdb" / "s0010_re.hea";
    if (!std::filesystem::exists(hea))
        GTEST_SKIP() << "no recorded ECG at " << hea;
    const auto registro = replay::LeRegistro(hea.string());
    ASSERT_EQ(registro.sinais.size(), 15u);
    const auto ecg = replay::Prepara(registro);
    const int esperado[13] = {0, 1, -1, -1, -1, -1, 6, 7, 8, 9, 10, 11, -1};
    for (int c = 0; c < 13; ++c)
        EXPECT_EQ(ecg.origem[std::size_t(c)], esperado[c]) << c;
    EXPECT_EQ(ecg.conjuntos.size(), std::size_t((38400 - 1) * 600 / 1000 + 1));
    const auto r = replay::Executa(ecg);
    // 38.4 s of a resting ECG: a plausible number of beats, in order, inside the record.
    EXPECT_GE(r.batimentos.size(), 25u);
    EXPECT_LE(r.batimentos.size(), 80u);
    EXPECT_TRUE(std::is_sorted(r.batimentos.begin(), r.batimentos.end()));
    EXPECT_LT(r.batimentos.back(), 38400);
}

TEST(ReplayEcg, ScoringMatchesOneToOneWithin150Milliseconds)
{
    // 360 Hz: the window is 54 samples.
    const auto p = replay::Pontua({100, 160, 500, 1000, 1001, 2000}, {110, 500, 1000, 1500, 2054}, 360);
    EXPECT_EQ(p.verdadeiros, 4);      // 110↔100, 500, 1000, 2054↔2000
    EXPECT_EQ(p.falsosPositivos, 2);  // 160, 1001
    EXPECT_EQ(p.falsosNegativos, 1);  // 1500
}

TEST(ReplayEcg, Format212HeadersWithBaselinesAndMalformedHeaders)
{
    QTemporaryDir pasta;
    const std::filesystem::path dir = pasta.path().toStdString();
    // Two signals in one 212 file: frames (100, −100) and (2047, −2048); the second signal has a
    // baseline of 48 in its gain field.
    {
        std::ofstream hea(dir / "t.hea", std::ios::binary);
        hea << "# a comment\r\nt 2 250 2\r\nt.dat 212 200 12 0 0 0 0 MLII\r\nt.dat 212 100(48)/mV 12 0 0 0 0 V2\r\n";
        std::ofstream dat(dir / "t.dat", std::ios::binary);
        const unsigned char bytes[] = {0x64, 0xF0, 0x9C, 0xFF, 0x87, 0x00};
        dat.write(reinterpret_cast<const char *>(bytes), sizeof bytes);
    }
    const auto r = replay::LeRegistro((dir / "t.hea").string());
    EXPECT_EQ(r.frequencia, 250);
    ASSERT_EQ(r.milivolts.size(), 2u);
    EXPECT_EQ(r.milivolts[0], (std::vector<float>{0.5f, 2047 / 200.0f}));
    EXPECT_EQ(r.milivolts[1], (std::vector<float>{-1.48f, -20.96f}));
    EXPECT_EQ(r.sinais[1].nome, "V2");

    {
        std::ofstream hea(dir / "m.hea", std::ios::binary);
        hea << "m 1 abc 10\r\nm.dat 16 200 16 0 0 0 0 II\r\n";
    }
    try {
        replay::LeRegistro((dir / "m.hea").string());
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("m.hea"), std::string::npos);
    }
    EXPECT_THROW(replay::LeRegistro((dir / "nada.hea").string()), std::runtime_error);
}

} // namespace
