// The live traces as they sweep across the shown main window: the synthetic ECG through the test
// unit's transport in modes 13, 12 and 3 at 25 and 50 mm/s, and the Bluetooth unit's simulator
// on a pseudo-terminal found by the detection and streaming. Each run leaves a picture in the
// test output folder.

#include "components/TCanalECG.h"
#include "devices/TEletro.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/paths/Paths.h"
#include "platform/timer/VirtualClock.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/devices/EletroTeste.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/support/PrintQString.h"
#include "tests/support/TestSupport.h"
#include "tools/ecg/EcgSintetico.h"
#include "tools/sim/BluetoothModel.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/PtySimulator.h"
#include "tools/sim/ScopedCatalog.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testedevices::TEletroTeste;

template <typename Pred>
bool Espera(Pred pred, std::chrono::milliseconds limite = 30s)
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > fim)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The rows, from the top, where `cor` shows in column range [x0, x1) of a panel's picture.
std::pair<int, int> FaixaDaCor(const QImage &img, QRgb cor, int x0, int x1)
{
    int topo = img.height(), fundo = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, img.width()); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (cor & 0xFFFFFF)) {
                topo = std::min(topo, y);
                fundo = std::max(fundo, y);
            }
    return {topo, fundo};
}

class Varredura : public testsupport::CommonFolderTest {
protected:
    void SetUp() override
    {
        CommonFolderTest::SetUp();
        platform::paths::CreateProductFolder();
        testemonitor::AmostragemNova();
        IRitmoOnLine::Registra(nullptr);
        config = &janela.Cria(pFrmDialogoConfigGerais);
        janela.Monta(relogio);
    }
    void TearDown() override
    {
        delete std::exchange(pEletro, nullptr);
        condutor.reset();
        janela.Fecha();
        TValoresProporcionaisAAmostragemTestHook::Descarta();
        CommonFolderTest::TearDown();
    }
    // The screen as the start-up leaves it with a unit open: traces, averages, shown. No event
    // pass runs, so neither does the start-up itself.
    void Mostra()
    {
        janela->SemEletro = 0;
        janela->CriaTracados();
        janela->CriaMedias();
        janela->pPanelBorda->show();
        janela->resize(1280, 1000);
        janela->show();
    }
    // Draws what the unit queued until it has queued nothing more for a few drain periods (the
    // unit's thread may still hold the last bytes it read).
    void DrenaTudo()
    {
        for (int vazios = 0; vazios < 5;) {
            vazios = janela->DrenaAmostrasTela() == 0 ? vazios + 1 : 0;
            std::this_thread::sleep_for(16ms);
        }
    }

    platform::timer::VirtualClock relogio;
    std::unique_ptr<sim::ClockDriver> condutor;
    testemonitor::Janela<> janela;
    TpFrmDialogoConfigGerais *config = nullptr;
};

TEST_F(Varredura, TheSyntheticEcgSweepsInEachModeAtBothSpeeds)
{
    auto *e = new TEletroTeste(true);
    pEletro = e;
    Mostra();
    // 1 mV R waves at 75 beats per minute on every lead.
    ecg::ParametrosEcg p;
    p.contagensPorMv = e->ContagensPorMV;
    const int segundos = 4;
    const std::vector<std::int16_t> ecg = ecg::EcgSintetico(p, 600 * segundos);
    bool primeiro = true;
    struct Caso {
        int modo;
        bool v50;
        std::vector<int> tracados;
    };
    const Caso casos[] = {{13, false, {0, 1, 6, 11, 12}}, {13, true, {0, 1, 6, 11, 12}}, {12, false, {0, 6, 12}},
                          {12, true, {0, 6, 12}},         {3, false, {0, 1, 6, 12}},     {3, true, {0, 1, 6, 12}}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "mode " << c.modo << (c.v50 ? " at 50" : " at 25"));
        janela->ConfiguraCanais(c.modo);
        if ((janela->Velocidade50 != 0) != c.v50)
            janela->pMenuItemVelocidadeClick();
        janela->IniciarAquisicao();
        ASSERT_FALSE(e->Suspenso());
        // The unit's first second after a start shows nothing; the filters settle on it.
        for (int n = 0; n < (primeiro ? 600 : 0); ++n)
            e->Transporte->Coloca(std::array<std::int16_t, 9>{});
        primeiro = false;
        for (std::int16_t v : ecg) {
            std::array<std::int16_t, 9> conjunto;
            conjunto.fill(v);
            e->Transporte->Coloca(conjunto);
        }
        ASSERT_TRUE(Espera([&] { return e->Transporte->Restantes() == 0; }));
        std::array<int, 13> antes{};
        for (int t = 0; t < 13; ++t)
            antes[std::size_t(t)] = janela->CanaisECG[std::size_t(t)]->Coluna;
        // The unit's thread may still hold what it read: draw until every trace of the mode moved.
        Espera([&] {
            janela->DrenaAmostrasTela();
            return std::all_of(c.tracados.begin(), c.tracados.end(), [&](int t) {
                return janela->CanaisECG[std::size_t(t)]->Coluna != antes[std::size_t(t)];
            });
        });
        DrenaTudo();
        janela->pPanelTracadoEsquerdo->repaint();
        const QString nome = QStringLiteral("monitor-sweep-%1-%2").arg(c.modo).arg(c.v50 ? 50 : 25);
        testsupport::saveWidgetPng(*janela, nome);

        // The traces of the mode moved and show the R waves well above their baselines.
        for (int t : c.tracados) {
            TCanalECG &canal = *janela->CanaisECG[std::size_t(t)];
            EXPECT_NE(canal.Coluna, antes[std::size_t(t)]) << "trace " << t;
            const QImage img = canal.PegaPainel()->grab().toImage();
            const int base = canal.LinhaDeBase;
            const auto [topo, fundo] = FaixaDaCor(img, platform::canvas::toQRgb(canal.Cor), 0, img.width());
            EXPECT_LT(topo, base - 10) << "trace " << t;
            (void)fundo;
        }
        if (c.modo == 3) {
            EXPECT_EQ(janela->CanaisECG[2]->Coluna, 0);
        }
        janela->PararAquisicao();
    }
    janela->hide();
}

TEST_F(Varredura, TheBluetoothSimulatorOnAPseudoTerminalStreamsOntoTheTraces)
{
    condutor = std::make_unique<sim::ClockDriver>(relogio);
    sim::PtySimulator unidade(std::make_unique<sim::BluetoothModel>());
    condutor->Attach(unidade);
    // Twice real time: the pseudo-terminal's replies come in real time, and a loaded machine
    // must still deliver them within the hand-shake's virtual waits.
    condutor->Start(2);
    {
        sim::ScopedCatalog catalogo({{QStringLiteral("COM7"), unidade.SlavePath()}});
        config->VersaoEletro = config->VersaoEletroAtual = 3;
        config->PortaEletro = QStringLiteral("COM7:");
        janela->pSpeedButtonMonitor->setChecked(true);
        janela->InicializaEletro();
        ASSERT_EQ(janela->SemEletro, 0);
        ASSERT_NE(pEletro, nullptr);
        ASSERT_EQ(pEletro->TipoEletro.load(), 3);
        Mostra();
        janela->ConfiguraCanais(13);
        janela->IniciarAquisicao();
        ASSERT_FALSE(pEletro->Suspenso());
        // A few seconds of beats past the blank first second.
        EXPECT_TRUE(Espera(
            [&] {
                janela->DrenaAmostrasTela();
                return janela->CanaisECG[1]->Coluna > 150;
            },
            60s));
        janela->pPanelTracadoEsquerdo->repaint();
        testsupport::saveWidgetPng(*janela, QStringLiteral("monitor-sweep-bluetooth"));
        TCanalECG &canal = *janela->CanaisECG[1];
        const QImage img = canal.PegaPainel()->grab().toImage();
        const auto [topo, fundo] = FaixaDaCor(img, platform::canvas::toQRgb(canal.Cor), 0, canal.Coluna);
        EXPECT_LT(topo, canal.LinhaDeBase - 10);
        (void)fundo;
        janela->PararAquisicao();
        delete std::exchange(pEletro, nullptr);
    }
    condutor->Stop();
    condutor->Detach(unidade);
    janela->hide();
}

} // namespace
