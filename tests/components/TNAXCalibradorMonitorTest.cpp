// The monitor calibrator: automatic scale from the reported screen size (with the fallback
// for screens that report none), manual scale from the measured rectangle, the refusals, and
// the settings read at start-up and written after the dialog, with their crossed keys.
#include "components/TNAXCalibradorMonitor.h"

#include "tests/components/FakesKinvex.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QStringList>

using testsupport::ConfiguracaoFalsa;
using testsupport::ProvedoresRegistrados;
using testsupport::ScriptedMessageBoxes;
using testsupport::TelaFalsa;

namespace {

// Every value the scale depends on, to show that a refusal changes none of them.
std::vector<float> Escala(const TNAXCalibradorMonitor &c)
{
    return {c.PegaTaxaAmplitudeVideo_Amostra(), c.PegaEscalaDeDescarte(), c.PegaLinhaDeBase(),
            c.PegaPxPorCm_Altura(),          c.PegaPxPorCm_Largura(),   c.PegaTamanhoHorizontal(),
            c.PegaTamanhoVertical()};
}

TEST(TNAXCalibradorMonitorTest, AutomaticScaleFromTheReportedSize)
{
    struct Caso {
        const char *nome;
        double mmx, mmy;
        float pxCmLargura, pxCmAltura, amplitude, descarte;
        int notas;
    };
    // 1920 x 1080 px at 200 counts per mV and 600 Hz. A screen reporting no size is taken at
    // 96 dpi: 1920 / 96 * 25.4 = 508 mm, 37.80 px/cm.
    const Caso casos[] = {
        {"531 x 299 mm", 531, 299, 36.158f, 36.120f, 5.537f, 6.638f, 0},
        {"0 x 0 mm", 0, 0, 37.795f, 37.795f, 5.292f, 6.350f, 1},
        {"width 0 mm", 0, 299, 37.795f, 37.795f, 5.292f, 6.350f, 1},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        QStringList notas;
        TNAXCalibradorMonitor c(TelaFalsa::Cria(1920, 1080, caso.mmx, caso.mmy),
                                [&notas](const QString &n) { notas << n; });
        c.AlteraTaxaDeAmostragem(600); // runs the automatic calibration again: still one note
        EXPECT_NEAR(c.PegaPxPorCm_Largura(), caso.pxCmLargura, 0.001);
        EXPECT_NEAR(c.PegaPxPorCm_Altura(), caso.pxCmAltura, 0.001);
        EXPECT_NEAR(c.PegaTaxaAmplitudeVideo_Amostra(), caso.amplitude, 0.001);
        EXPECT_NEAR(c.PegaEscalaDeDescarte(), caso.descarte, 0.001);
        EXPECT_FLOAT_EQ(c.PegaLinhaDeBase(), c.PegaPxPorCm_Altura());
        EXPECT_EQ(notas.size(), caso.notas);
    }
}

TEST(TNAXCalibradorMonitorTest, ManualScaleFromTheMeasuredRectangle)
{
    TNAXCalibradorMonitor c(TelaFalsa::Cria(1920, 1080, 531, 299));
    c.AlteraCalibracaoLargura(300);
    c.AlteraCalibracaoAltura(170);
    c.AplicaCalibracaoManual();

    // The figure is 0.6 x 1920 = 1152 by 0.6 x 1080 = 648 px; the yellow rectangle 94 % of it.
    EXPECT_EQ(c.Layout().figuraLargura, 1152);
    EXPECT_EQ(c.Layout().figuraAltura, 648);
    EXPECT_EQ(c.PegaLarguraMedida(), 1082);
    EXPECT_EQ(c.PegaAlturaMedida(), 609);
    EXPECT_NEAR(c.PegaTamanhoHorizontal(), 532.3, 0.05);
    EXPECT_NEAR(c.PegaTamanhoVertical(), 170.0 * 1080 / 609, 0.01);
    EXPECT_NEAR(c.PegaPxPorCm_Largura(), 1082 / 30.0, 0.001);
    EXPECT_NEAR(c.PegaPxPorCm_Altura(), 609 / 17.0, 0.001);
    EXPECT_NEAR(c.PegaEscalaDeDescarte(), 600 / (1082 / 30.0 * 2.5), 0.001);
    EXPECT_FLOAT_EQ(c.PegaLinhaDeBase(), c.PegaPxPorCm_Largura());
    EXPECT_EQ(c.FPegaTipoCalibracao(), Manual);

    // A new rate brings back the automatic values; the next amplitude brings back the manual ones.
    c.AlteraTaxaDeAmostragem(600);
    EXPECT_NEAR(c.PegaPxPorCm_Largura(), 36.158, 0.001);
    c.FAlteraAmplitude1mV(200);
    EXPECT_NEAR(c.PegaPxPorCm_Largura(), 1082 / 30.0, 0.001);
}

TEST(TNAXCalibradorMonitorTest, MissingOrZeroSizesAreRefusedAndChangeNothing)
{
    const struct {
        const char *largura, *altura;
    } casos[] = {{"", "170"}, {"300", ""}, {"0", "170"}, {"300", "0"}, {"0000", "0"}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(std::string(caso.largura) + " x " + caso.altura);
        TNAXCalibradorMonitor c(TelaFalsa::Cria(1920, 1080, 531, 299));
        const auto antes = Escala(c);
        c.AlteraTextoLargura(QString::fromUtf8(caso.largura));
        c.AlteraTextoAltura(QString::fromUtf8(caso.altura));
        ScriptedMessageBoxes caixas;
        caixas.Expect("Valores incorretos.", "Calibração Monitor", platform::ui::mrOk);
        c.AplicaCalibracaoManual();
        EXPECT_EQ(Escala(c), antes);
        EXPECT_EQ(caixas.Shown().at(0).icon, platform::ui::MessageIcon::Warning);
    }
}

TEST(TNAXCalibradorMonitorTest, ManualWithoutSizesWarnsAtEveryAmplitudeAndFollowsOnlyTheGain)
{
    TNAXCalibradorMonitor c(TelaFalsa::Cria(1920, 1080, 531, 299));
    EXPECT_EQ(c.PegaCalibracaoLargura(), 0);
    c.FAlteraTipoCalibracao(Manual);
    auto antes = Escala(c);
    ScriptedMessageBoxes caixas;
    caixas.Expect("Valores incorretos.", platform::ui::mrOk);
    c.FAlteraAmplitude1mV(400);
    EXPECT_NEAR(c.PegaTaxaAmplitudeVideo_Amostra(), 400 / 36.120, 0.001);
    antes[0] = c.PegaTaxaAmplitudeVideo_Amostra();
    EXPECT_EQ(Escala(c), antes);
    EXPECT_EQ(c.FPegaAmplitude1mV(), 400);
}

TEST(TNAXCalibradorMonitorTest, AutomaticApplyEmptiesTheEdits)
{
    TNAXCalibradorMonitor c(TelaFalsa::Cria(1920, 1080, 531, 299));
    c.AlteraCalibracaoLargura(300);
    c.AlteraCalibracaoAltura(170);
    c.AplicaCalibracaoManual();
    c.FAlteraTipoCalibracao(Automatica);
    c.Aplica();
    EXPECT_TRUE(c.TextoLargura().isEmpty());
    EXPECT_TRUE(c.TextoAltura().isEmpty());
    EXPECT_NEAR(c.PegaPxPorCm_Largura(), 36.158, 0.001);
}

// The stored keys are crossed: the key named Altura holds the width, Largura the height.
TEST(TNAXCalibradorMonitorTest, SettingsKeepTheCrossedKeysBothWays)
{
    ConfiguracaoFalsa config;
    ProvedoresRegistrados registro(nullptr, &config);
    config.tipo = Manual;
    config.altura = 300;
    config.largura = 170;
    TNAXCalibradorMonitor c(TelaFalsa::Cria(1920, 1080, 531, 299));
    c.AplicaConfiguracao();
    EXPECT_EQ(c.FPegaTipoCalibracao(), Manual);
    EXPECT_EQ(c.PegaCalibracaoLargura(), 300);
    EXPECT_EQ(c.PegaCalibracaoAltura(), 170);
    EXPECT_NEAR(c.PegaTamanhoHorizontal(), 532.3, 0.05);

    c.AlteraCalibracaoLargura(310);
    c.AlteraCalibracaoAltura(175);
    c.GuardaConfiguracao();
    EXPECT_EQ(config.tipo, Manual);
    EXPECT_EQ(config.altura, 310);
    EXPECT_EQ(config.largura, 175);
    EXPECT_TRUE(config.modificada);

    // Manual without stored sizes keeps the automatic scale and shows nothing.
    config.altura = 0;
    TNAXCalibradorMonitor semTamanhos(TelaFalsa::Cria(1920, 1080, 531, 299));
    semTamanhos.AplicaConfiguracao();
    EXPECT_EQ(semTamanhos.FPegaTipoCalibracao(), Manual);
    EXPECT_NEAR(semTamanhos.PegaPxPorCm_Largura(), 36.158, 0.001);
}

} // namespace
