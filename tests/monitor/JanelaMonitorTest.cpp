// The splash's version text and progress, and the main window's message handlers without a
// database: electrode contacts, heart-rate gauges, ignored event codes, the average-panel
// markers and the treadmill-link notice.

#include "components/TNAXCGauge.h"
#include "devices/TAnimacao.h"
#include "devices/TEletro.h"
#include "monitor/TpFrmSplashKinvex.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/text/StringTable.h"
#include "settings/IMonitorRampa.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/MessageNumbers.h"
#include "platform/ui/WindowMessage.h"
#include "review/TCalculoVO2.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

namespace ui = platform::ui;

TEST(Splash, VersionTextHasFourNumbersOrQuestionMarks)
{
    const std::pair<const char *, const char *> casos[] = {
        {"0.1", "0.1.0.0"}, {"1.2.3.4", "1.2.3.4"}, {"7", "7.0.0.0"}, {"", "?.?.?.?"},
        {nullptr, "?.?.?.?"}, {"1.x", "?.?.?.?"}, {"1.2.3.4.5", "?.?.?.?"}};
    for (const auto &[versao, texto] : casos)
        EXPECT_EQ(TpFrmSplashKinvex::VersaoDeTexto(versao), QString::fromLatin1(texto)) << (versao ? versao : "null");
    TpFrmSplashKinvex splash;
    EXPECT_EQ(splash.LabelVersao->text(), QStringLiteral("0.1.0.0")); // the project's version
}

TEST(Splash, ProgressKeepsTheMessageForAnEmptyTextAndWrapsPast255)
{
    TpFrmSplashKinvex splash;
    splash.AlteraProgresso(40, QStringLiteral("Iniciando o Kinvex..."));
    testsupport::saveWidgetPng(splash, QStringLiteral("monitor-splash-40"));
    splash.AlteraProgresso(250, QString());
    EXPECT_EQ(splash.pLabelMensagem->text(), QStringLiteral("Iniciando o Kinvex..."));
    splash.IncrementaProgresso(10, QString());
    EXPECT_EQ(splash.Posicao(), 4);
    splash.IncrementaProgresso(6, QStringLiteral("x"));
    EXPECT_EQ(splash.Posicao(), 10);
    EXPECT_EQ(splash.pLabelMensagem->text(), QStringLiteral("x"));
}

namespace {
class Janela : public ::testing::Test {
protected:
    platform::timer::VirtualClock relogio;
    TpJanelaMonitorECG janela{relogio};

    void Entrega(unsigned mensagem, quintptr w, qintptr l)
    {
        ui::PostMessage(&janela, mensagem, w, l);
        QCoreApplication::sendPostedEvents(&janela);
    }
    // The electrode panels as "R" or "G", in the order MA BD BE PE V1..V6 PD.
    std::string Cores() const
    {
        std::string s;
        std::vector<platform::canvas::TCanvasPanel *> p{janela.PanelMA, janela.PanelBD, janela.PanelBE, janela.PanelPE};
        p.insert(p.end(), janela.PanelV.begin(), janela.PanelV.end());
        p.push_back(janela.PanelPD);
        for (auto *painel : p)
            s += painel->Color() == 255 ? 'R' : painel->Color() == 32768 ? 'G' : '?';
        return s;
    }
};
} // namespace

TEST_F(Janela, ElectrodeBitsColourThePanels)
{
    const std::pair<int, const char *> casos[] = {
        {0x0000, "GGGGGGGGGGG"}, {0x0FF0, "GGGGGGGGGGR"}, {0x0FF2, "GGGGGGGGGGR"}, {0x8000, "GGGGGGGGGGG"},
        {0x0001, "GGGGGGGGGGG"}, {0x0002, "RGGGGGGGGGG"}, {0x0004, "GRGGGGGGGGG"}, {0x0008, "GGGGGGGGGGG"},
        {0x0010, "GGRGGGGGGGG"}, {0x0020, "GGGRGGGGGGG"}, {0x0040, "GGGGRGGGGGG"}, {0x0080, "GGGGGRGGGGG"},
        {0x0100, "GGGGGGRGGGG"}, {0x0200, "GGGGGGGRGGG"}, {0x0400, "GGGGGGGGRGG"}, {0x0800, "GGGGGGGGGRG"},
        {0x0FE6, "RRGRRRRRRRG"}};
    for (const auto &[bits, cores] : casos) {
        Entrega(ui::WM_ELETRO, ui::EV_ELETRODOS, bits);
        EXPECT_EQ(Cores(), cores) << std::hex << bits;
        const bool saturado = (bits & 0x8000) != 0;
        EXPECT_EQ(!janela.pPanelSaturacao->isHidden(), saturado) << std::hex << bits;
        EXPECT_EQ(!janela.pPanelSATBarraSuperior->isHidden(), saturado) << std::hex << bits;
    }
}

TEST_F(Janela, HeartRateGaugesTurnAtTheirMaximum)
{
    for (TNAXCGauge *g : {janela.pDSProgressFCMAX, janela.pDSProgressFCMAXBarraSup})
        g->SetMaxValue(180);
    for (TNAXCGauge *g : {janela.pDSProgressFCSUBMAX, janela.pDSProgressFCSUBMAXBarraSup})
        g->SetMaxValue(153);
    using namespace platform::canvas;
    // No exam: the labels change, the gauges keep their progress.
    Entrega(ui::WM_ELETRO, ui::EV_FC, 200);
    EXPECT_EQ(janela.pLabelFC->text(), QStringLiteral("200"));
    EXPECT_EQ(janela.pLabelFCBarraSuperior->text(), QStringLiteral("200"));
    EXPECT_EQ(janela.FrequenciaCardiaca, 200);
    EXPECT_EQ(janela.pDSProgressFCMAX->Progress(), 0);
    EXPECT_EQ(janela.pDSProgressFCMAX->ForeColor(), clLime);
    janela.EstadoExame = 20;
    const struct {
        int fc;
        TColor max, submax;
    } casos[] = {{152, clLime, clLime}, {153, clLime, clYellow}, {179, clLime, clYellow}, {180, clRed, clYellow}};
    for (const auto &c : casos) {
        Entrega(ui::WM_ELETRO, ui::EV_FC, c.fc);
        EXPECT_EQ(janela.pDSProgressFCMAX->Progress(), c.fc);
        EXPECT_EQ(janela.pDSProgressFCMAXBarraSup->Progress(), c.fc);
        EXPECT_EQ(janela.pDSProgressFCMAX->ForeColor(), c.max) << c.fc;
        EXPECT_EQ(janela.pDSProgressFCMAXBarraSup->ForeColor(), c.max) << c.fc;
        EXPECT_EQ(janela.pDSProgressFCSUBMAX->ForeColor(), c.submax) << c.fc;
        EXPECT_EQ(janela.pDSProgressFCSUBMAXBarraSup->ForeColor(), c.submax) << c.fc;
    }
    EXPECT_EQ(janela.pDSProgressFCMAX->property("CorDoTexto").toInt(), clWhite);
    // The exam closed: the gauges keep 180 and their colours are computed again (still red).
    janela.EstadoExame = 0;
    Entrega(ui::WM_ELETRO, ui::EV_FC, 60);
    EXPECT_EQ(janela.pDSProgressFCMAX->Progress(), 180);
    EXPECT_EQ(janela.pDSProgressFCMAX->ForeColor(), clRed);
}

TEST_F(Janela, OtherEventCodesAreIgnored)
{
    Entrega(ui::WM_ELETRO, ui::EV_FC, 77);
    for (quintptr codigo : {248u, 255u, 0u})
        Entrega(ui::WM_ELETRO, codigo, 0x0FF0);
    EXPECT_EQ(janela.pLabelFC->text(), QStringLiteral("77"));
    EXPECT_EQ(janela.PanelPD->Color(), 32768);
    // Averages and measures without a unit: nothing to draw, nothing thrown.
    Entrega(ui::WM_ELETRO, ui::EV_MEDIAS, 0);
    Entrega(ui::WM_ELETRO, ui::EV_MEDIDAS, 0);
}

TEST_F(Janela, AveragePanelOutsideTheFourteenRaises)
{
    for (int painel : {-1, 14})
        EXPECT_THROW(janela.PosicionaMarcadoresMedia(100, painel), TCanalInexistente) << painel;
    EXPECT_NO_THROW(janela.PosicionaMarcadoresMedia(100, 13)); // no unit: nothing
    try {
        janela.PosicionaMarcadoresMedia(0, 14);
    } catch (const TCanalInexistente &e) {
        EXPECT_NE(std::string(e.what()).find("pontos fiduciais"), std::string::npos) << e.what();
    }
}

TEST_F(Janela, LostTreadmillLinkIsReportedOncePerConnection)
{
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(platform::text::StrId{15588}, platform::text::StrId{47322}, 1);
    janela.EsteiraConectada = 1;
    ui::PostMessage(&janela, ui::WM_ESTEIRA_PERDIDA, 0, 1);
    ui::PostMessage(&janela, ui::WM_ESTEIRA_PERDIDA, 0, 2);
    QCoreApplication::sendPostedEvents(&janela);
    EXPECT_EQ(caixas.Shown().size(), 1u);
    EXPECT_EQ(janela.EsteiraConectada, 0);
}

TEST_F(Janela, ConstructionLeavesTheDocumentedStart)
{
    EXPECT_EQ(janela.SemEletro, 1);
    EXPECT_EQ(janela.NumeroCanais, 13);
    EXPECT_EQ(janela.CanalTendenciaST, 1);
    EXPECT_EQ(janela.Manobra, 1);
    EXPECT_EQ(*janela.Manobras, (QStringList{QString::fromUtf8("Deitado"), QString::fromUtf8("Em Pé"),
                                            QString::fromUtf8("Apnéia Insp."), QString::fromUtf8("Apnéia Exp."),
                                            QString::fromUtf8("Hiperpnéia")}));
    EXPECT_TRUE(janela.pPanelBorda->isHidden());
    EXPECT_EQ(janela.CursorTinta.shape(), Qt::BitmapCursor);
    EXPECT_FALSE(janela.DiretorioTemporario.isEmpty());
}

TEST_F(Janela, FormCreateLeavesTheVentilometryOffWithItsTurnstileStill)
{
    janela.FormCreate();
    delete std::exchange(pCalculoVO2, nullptr);
    EXPECT_EQ(janela.pAnimateCatraca->Recurso(), "CATRACA1");
    EXPECT_FALSE(janela.pAnimateCatraca->Ativo());
    EXPECT_EQ(janela.pAnimateCatraca->Quadro(), 0);
    EXPECT_EQ(janela.pBtnMonitorVentilometria->text(), "OFF");
    EXPECT_FALSE(janela.pBtnMonitorVentilometria->isEnabled());
    for (QLabel *l : {janela.pPanelVE, janela.pPanelVC, janela.pPanelFreqResp, janela.pPanelReservaResp})
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
}

TEST_F(Janela, FlowSampleTravelsInTheTwoParameters)
{
    float volume = 0, fluxo = 0;
    TpJanelaMonitorECG::DesempacotaFluxo(TpJanelaMonitorECG::EmpacotaFluxo(0.75f, -12.5f), volume, fluxo);
    EXPECT_EQ(volume, 0.75f);
    EXPECT_EQ(fluxo, -12.5f);
}

TEST(JanelaRampa, TheWindowServesTheRampDialogsWhileItLives)
{
    platform::timer::VirtualClock relogio;
    {
        TpJanelaMonitorECG janela(relogio);
        IMonitorRampa *m = MonitorRampa();
        ASSERT_NE(m, nullptr);
        janela.Inclinacao = 60;
        janela.VelocidadeOuCarga = 75;
        janela.UnidadeDeCarga = 1;
        EXPECT_EQ(m->Cadencia(), 60.0f);
        EXPECT_EQ(m->VelocidadeOuCarga(), 75.0f);
        EXPECT_EQ(m->UnidadeDeCarga(), 1);
        EXPECT_FALSE(m->Esteira().has_value());
        EXPECT_FALSE(m->Cicloergometro().has_value());
        m->SetCronometroPausado(true);
        EXPECT_EQ(janela.CronometroPausado, 1);
        m->SetTempoCronoEstagios(90);
        EXPECT_EQ(janela.TempoCronoEstagios, 90);
    }
    EXPECT_EQ(MonitorRampa(), nullptr);
}
