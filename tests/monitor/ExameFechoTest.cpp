// The program's close while the acquisition runs: the unit's thread is still delivering and
// posting when the window closes; the unit goes first, what it posted is dropped or handled while
// its targets exist, and nothing is reached after it is freed.

#include "components/TKinvex.h"
#include "devices/IRitmoOnLine.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/timer/VirtualClock.h"
#include "records/TRitmoOnLine.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "review/TCalculoVO2.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/devices/EletroTeste.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using testedevices::TEletroTeste;

class FechoDuranteAquisicao : public testsupport::CommonFolderTest {
protected:
    void SetUp() override
    {
        testsupport::CommonFolderTest::SetUp();
        testemonitor::AmostragemNova();
        IRitmoOnLine::Registra(nullptr);
        config = &janela.Cria(pFrmDialogoConfigGerais);
        pRitmoOnLine = new TRitmoOnLine(dir.path() + u'/'); // the window's close frees it
        janela.Monta(relogio);
        testemonitor::DimensionaTracados(*janela);
    }
    void TearDown() override
    {
        janela.reset();
        delete std::exchange(pEletro, nullptr);
        testemonitor::LiberaObjetosDoExame();
        janela.Fecha();
        TValoresProporcionaisAAmostragemTestHook::Descarta();
        testsupport::CommonFolderTest::TearDown();
    }

    platform::timer::VirtualClock relogio;
    QTemporaryDir dir;
    testemonitor::Janela<> janela;
    TpFrmDialogoConfigGerais *config = nullptr;
};

TEST_F(FechoDuranteAquisicao, TheUnitGoesFirstAndNothingIsReachedAfterIt)
{
    auto *e = new TEletroTeste(true);
    pEletro = e;
    janela->SemEletro = 0;
    janela->CriaTracados();
    e->Periodo.store(1);
    janela->IniciarAquisicao();
    ASSERT_FALSE(e->Suspenso());

    // A second of signal in flight, and the window thread busy elsewhere meanwhile.
    for (int n = 0; n < 1200; ++n)
        e->Transporte->Coloca(std::array<std::int16_t, 9>{});
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::yield();
    }

    config->ConfiguracaoModificada = false; // no settings question
    QDir().mkpath(QFileInfo(CaminhoArquivoIni()).path());
    janela->SaidaSemConfirmacao = true;
    ASSERT_TRUE(janela->close());
    EXPECT_EQ(pEletro, nullptr);
    EXPECT_EQ(pRitmoOnLine, nullptr);
    EXPECT_EQ(janela->CanaisECG[0], nullptr);
    EXPECT_EQ(janela->TimerCronometro, nullptr);
    // Whatever is still queued for the window is handled without the freed objects.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace
