// The replay of real recorded ECG through the acquisition pipeline (skipped without the
// recordings): beat detection scored against the reference annotations, and a 12-lead record
// driving every sent channel.
#include "bench/replay/ReplayEcg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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

} // namespace
