// The calibration dialog: its figure and layout for the screen, the size edits' key filter,
// and a manual calibration typed, applied and confirmed that reaches the settings.
#include "components/TpFrmCalibracaoMonitor.h"

#include "components/TNAXCalibradorMonitor.h"
#include "platform/canvas/TCanvasPanel.h"
#include "tests/components/FakesKinvex.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using testsupport::ConfiguracaoFalsa;
using testsupport::ProvedoresRegistrados;
using testsupport::TelaFalsa;

namespace {

TEST(TpFrmCalibracaoMonitorTest, FigureAndLayoutForTheScreen)
{
    TNAXCalibradorMonitor c(TelaFalsa::Cria(1920, 1080, 531, 299));
    TpFrmCalibracaoMonitor f(c);
    f.show();
    EXPECT_EQ(f.size(), QSize(1536, 648));
    EXPECT_EQ(f.ImagemTeste->geometry(), QRect(0, 0, 1152, 648));
    EXPECT_EQ(f.pPanelPrincipal->geometry(), QRect(1152, 0, 384, 648));
    EXPECT_FALSE(f.pEditLargura->isEnabled());

    // Background, the yellow rectangle to measure at 3 % and 97 %, the information box.
    const QImage &img = f.ImagemTeste->BackBuffer();
    const auto cor = [&img](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(cor(5, 5), 0x9C5A3Cu);                  // 0x3C5A9C as 0xBBGGRR
    EXPECT_EQ(cor(35, 300), 0xFFFF00u);               // left edge at 0.03 x 1152 = 34.56 -> 35
    EXPECT_EQ(cor(600, 19), 0xFFFF00u);               // top edge at 0.03 x 648 = 19.44 -> 19
    EXPECT_EQ(cor(115, 530), 0x000000u);              // box from (115, 486) to (365, 546)
    EXPECT_EQ(cor(40, 300), 0x9C5A3Cu);
    testsupport::saveWidgetPng(f, QStringLiteral("TpFrmCalibracaoMonitor"));
}

TEST(TpFrmCalibracaoMonitorTest, SizeEditsTakeOnlyFourDigits)
{
    TNAXCalibradorMonitor c(TelaFalsa::Cria(1920, 1080, 531, 299));
    c.FAlteraTipoCalibracao(Manual);
    TpFrmCalibracaoMonitor f(c);
    f.show();
    ASSERT_TRUE(f.pEditLargura->isEnabled());
    QTest::keyClicks(f.pEditLargura, QStringLiteral("3a,.0-x05"));
    EXPECT_EQ(f.pEditLargura->text(), QStringLiteral("3005"));
    QTest::keyClick(f.pEditLargura, Qt::Key_Backspace);
    QTest::keyClicks(f.pEditLargura, QStringLiteral("09"));
    EXPECT_EQ(f.pEditLargura->text(), QStringLiteral("3000"));
    EXPECT_EQ(c.PegaCalibracaoLargura(), 3000);
}

TEST(TpFrmCalibracaoMonitorTest, ManualCalibrationConfirmedReachesTheSettings)
{
    ConfiguracaoFalsa config;
    ProvedoresRegistrados registro(nullptr, &config);
    TNAXCalibradorMonitor c(TelaFalsa::Cria(1920, 1080, 531, 299));
    int resultado = 0;
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<TpFrmCalibracaoMonitor *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        f->pComboBoxTipoCalibracao->setCurrentIndex(Manual);
        emit f->pComboBoxTipoCalibracao->activated(Manual);
        {
            // Nothing typed yet: refused.
            testsupport::ScriptedMessageBoxes caixas;
            caixas.Expect("Valores incorretos.", platform::ui::mrOk);
            f->pBotaoAplicar->click();
        }
        QTest::keyClicks(f->pEditLargura, QStringLiteral("300"));
        QTest::keyClicks(f->pEditAltura, QStringLiteral("170"));
        f->pBotaoAplicar->click();
        f->pBotaoOK->click();
    });
    resultado = TpFrmCalibracaoMonitor::IniciaCalibracao(c);
    EXPECT_EQ(resultado, platform::ui::mrOk);
    EXPECT_NEAR(c.PegaTamanhoHorizontal(), 532.3, 0.05);
    EXPECT_EQ(config.tipo, Manual);
    EXPECT_EQ(config.altura, 300); // crossed: the width goes to the key named Altura
    EXPECT_EQ(config.largura, 170);
    EXPECT_TRUE(config.modificada);
}

TEST(TpFrmCalibracaoMonitorTest, CancelLeavesTheSettingsAlone)
{
    ConfiguracaoFalsa config;
    ProvedoresRegistrados registro(nullptr, &config);
    TNAXCalibradorMonitor c(TelaFalsa::Cria(1920, 1080, 531, 299));
    QTimer::singleShot(0, [] {
        auto *f = qobject_cast<TpFrmCalibracaoMonitor *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        f->pBotaoCancelar->click();
    });
    EXPECT_EQ(TpFrmCalibracaoMonitor::IniciaCalibracao(c), platform::ui::mrCancel);
    EXPECT_FALSE(config.modificada);
}

} // namespace
