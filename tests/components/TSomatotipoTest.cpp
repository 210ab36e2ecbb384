// The somatotype calculator: the Heath-Carter equations, the ectomorphy bands, inputs that are
// 0 or negative, and the order of its notifications.
#include "components/TSomatotipo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TSomatotipo, EndomorphyFromThreeSkinfolds)
{
    TSomatotipo s(nullptr);
    s.AjustaAltura(170.18f);
    s.AjustaDobraTriceps(10);
    s.AjustaDobraSubescapular(12);
    s.AjustaDobraSupraespinhale(8);
    // The three folds sum to 30 mm and the height factor 170.18 / height is 1, so the cubic gives
    // -0.7182 + 0.1451 * 30 - 0.00068 * 900 + 0.0000014 * 27000 = 3.0606.
    EXPECT_NEAR(s.Endomorfia(), 3.0606, 1e-4);
    // The other two folds still sum to 22 mm, so a result of 0 shows that one missing fold cancels
    // endomorphy instead of just lowering the sum.
    s.AjustaDobraSupraespinhale(-3); // stored as 0, which makes endomorphy 0
    EXPECT_EQ(s.DobraSupraespinhale_mm(), 0.0f);
    EXPECT_EQ(s.Endomorfia(), 0.0f);
}

TEST(TSomatotipo, EctomorphyBands)
{
    // With 1 kg the height-weight ratio is the height itself.
    const struct {
        float altura;
        double ectomorfia;
    } cases[] = {{38.25f, 0.1}, {38.0f, 0.1}, {39.5f, 0.463 * 39.5 - 17.63}, {40.75f, 0.732 * 40.75 - 28.58},
                 {45.0f, 0.732 * 45 - 28.58}};
    // 38.25 and 40.75 are the band edges: the first still gives 0.1, the second already takes the
    // upper line (1.249, where the middle one would give 1.237). The tolerance is tight enough to
    // tell them apart.
    for (const auto &c : cases) {
        TSomatotipo s(nullptr);
        s.AjustaPeso(1);
        s.AjustaAltura(c.altura);
        EXPECT_NEAR(s.Ectomorfia(), c.ectomorfia, 1e-5) << c.altura;
    }
    TSomatotipo s(nullptr);
    s.AjustaAltura(180);
    s.AjustaPeso(70);
    // 180 / 70^(1/3) = 43.832...
    EXPECT_NEAR(s.Ectomorfia(), 0.732 * (180 / std::cbrt(70.0)) - 28.58, 1e-4);
}

TEST(TSomatotipo, MesomorphyAndTheSomatochartPoint)
{
    TSomatotipo s(nullptr);
    s.AjustaAltura(175);
    s.AjustaPeso(70);
    s.AjustaDobraTriceps(10);
    s.AjustaDobraSubescapular(12);
    s.AjustaDobraSupraespinhale(8);
    // Height, weight and skinfolds alone are not enough: without diameters and girths mesomorphy
    // stays 0.
    EXPECT_EQ(s.Mesomorfia(), 0.0f);
    EXPECT_EQ(s.CoordenadaY(), 0.0f); // a zero mesomorphy gives Y = 0 ...
    EXPECT_NE(s.CoordenadaX(), 0.0f); // ... whatever X is
    s.AjustaDiametroUmero(7);
    s.AjustaDiametroFemur(9.5f);
    s.AjustaPerimetroBraco(32);
    s.AjustaPerimetroPerna(37);
    s.AjustaDobraPerna(8);
    // The girths are in cm and the folds in mm, so triceps 10 and calf 8 are subtracted as 1.0 and
    // 0.8; the sum is about 4.947.
    const double meso = 0.858 * 7 + 0.601 * 9.5 + 0.188 * (32 - 1.0) + 0.161 * (37 - 0.8) - 0.131 * 175 + 4.5;
    EXPECT_NEAR(s.Mesomorfia(), meso, 1e-4);
    EXPECT_NEAR(s.CoordenadaX(), s.Ectomorfia() - s.Endomorfia(), 1e-6);
    EXPECT_NEAR(s.CoordenadaY(), 2 * s.Mesomorfia() - (s.Endomorfia() + s.Ectomorfia()), 1e-6);
}

TEST(TSomatotipo, NotifiesInOrderAndComputesOnDemandWhenNotAutomatic)
{
    TSomatotipo s(nullptr);
    std::string log;
    s.OnParametroEndomorfiaAlterado = [&](TSomatotipo *sender) { log += sender == &s ? "pEndo " : "?"; };
    s.OnParametroMesomorfiaAlterado = [&](TSomatotipo *) { log += "pMeso "; };
    s.OnParametroEctomorfiaAlterado = [&](TSomatotipo *) { log += "pEcto "; };
    s.OnEndomorfiaAlterada = [&](TSomatotipo *) { log += "Endo "; };
    s.OnMesomorfiaAlterada = [&](TSomatotipo *) { log += "Meso "; };
    s.OnEctomorfiaAlterada = [&](TSomatotipo *) { log += "Ecto "; };

    // Height enters all three components, and each parameter notice comes just before its own
    // result notice.
    s.AjustaAltura(170);
    EXPECT_EQ(log, "pEndo Endo pMeso Meso pEcto Ecto ");
    log.clear();
    // Triceps also corrects the arm girth, hence the mesomorphy pair; ectomorphy does not use it.
    s.AjustaDobraTriceps(10);
    EXPECT_EQ(log, "pEndo Endo pMeso Meso ");

    log.clear();
    s.AjustaCalculoAutomatico(false);
    s.AjustaDobraSubescapular(12);
    s.AjustaDobraSupraespinhale(8);
    EXPECT_EQ(log, "pEndo pEndo ");
    // The getter does not compute: it still returns the 0 stored while two folds were missing.
    EXPECT_EQ(s.Endomorfia(), 0.0f);
    log.clear();
    const float endo = s.CalcularEndomorfia();
    EXPECT_GT(endo, 0.0f);
    EXPECT_EQ(log, "Endo ");
    EXPECT_EQ(s.CalcularEndomorfia(), endo);
    EXPECT_EQ(log, "Endo "); // the second call returns the stored value without a notification
}

} // namespace
