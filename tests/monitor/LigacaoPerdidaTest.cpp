// The live values when the unit's data stop: the watchdog's lost link blanks the heart rate, its
// gauges and the measures, and the unit's next measurements show them again.

#include "components/TNAXCGauge.h"
#include "devices/TWatchDog.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/MessageNumbers.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/devices/EletroTeste.h"
#include "tests/support/Espera.h"
#include "tests/support/PrintQString.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using testedevices::TEletroTeste;

class LigacaoPerdida : public ::testing::Test {
protected:
    void SetUp() override
    {
        TValoresProporcionaisAAmostragemTestHook::Descarta();
        TValoresProporcionaisAAmostragem::CriaInstancia(600);
        IRitmoOnLine::Registra(nullptr);
        pFrmDialogoConfigGerais = &config;
        janela = std::make_unique<TpJanelaMonitorECG>(relogio);
        eletro = new TEletroTeste(false);
        pEletro = eletro;
        janela->SemEletro = 0;
        janela->EstadoExame = 20; // an exam under way: the gauges follow the heart rate
        watchDog = std::make_unique<TWatchDog>(janela->JanelaWatchDog(), &relogio);
    }
    void TearDown() override
    {
        watchDog.reset();
        janela.reset();
        delete pEletro;
        pEletro = nullptr;
        pFrmDialogoConfigGerais = nullptr;
        TValoresProporcionaisAAmostragemTestHook::Descarta();
    }
    // The unit's messages of one measurement: the heart rate and the measures.
    void Medicao(int frequencia)
    {
        janela->TrataMensagemEletro(platform::ui::EV_FC, frequencia);
        janela->TrataMensagemEletro(platform::ui::EV_MEDIDAS, 0);
    }
    std::vector<QLabel *> Medidas() const
    {
        std::vector<QLabel *> r;
        for (const auto &valores : janela->pLabelMedidaTela)
            for (QLabel *l : valores)
                if (l != nullptr)
                    r.push_back(l);
        return r;
    }
    std::vector<TNAXCGauge *> Medidores() const
    {
        return {janela->pDSProgressFCMAX, janela->pDSProgressFCMAXBarraSup, janela->pDSProgressFCSUBMAX,
                janela->pDSProgressFCSUBMAXBarraSup};
    }

    platform::timer::VirtualClock relogio;
    TpFrmDialogoConfigGerais config;
    std::unique_ptr<TpJanelaMonitorECG> janela;
    TEletroTeste *eletro = nullptr;
    std::unique_ptr<TWatchDog> watchDog;
};

TEST_F(LigacaoPerdida, TheLiveValuesGoBlankWhileTheUnitIsAwayAndReturnWithItsNextMeasurement)
{
    // Data flow: the heart rate, its gauges and the measures show values.
    Medicao(75);
    EXPECT_EQ(janela->pLabelFC->text(), QStringLiteral("75"));
    EXPECT_EQ(janela->pLabelFCBarraSuperior->text(), QStringLiteral("75"));
    for (TNAXCGauge *g : Medidores())
        EXPECT_EQ(g->Progress(), 75);
    ASSERT_FALSE(Medidas().empty());
    for (QLabel *l : Medidas())
        EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();

    // The data stop: the parser leaves the lost link, and the watchdog's thread, on virtual
    // time, posts the check that finds it and reconnects the unit as before.
    watchDog->Ativa();
    eletro->Erro.store(TEletro::ErroLigacaoPerdida);
    ASSERT_TRUE(testsupport::EsperaAte([&] {
        relogio.advance(std::chrono::milliseconds(50));
        return !eletro->ComandosDaUnidade.empty() && eletro->ComandosDaUnidade.back() == 130
               && !watchDog->VerificacaoPendente();
    }));
    watchDog->Suspende();
    EXPECT_TRUE(janela->pLabelFC->text().isEmpty());
    EXPECT_TRUE(janela->pLabelFCBarraSuperior->text().isEmpty());
    for (TNAXCGauge *g : Medidores())
        EXPECT_EQ(g->Progress(), g->MinValue());
    for (QLabel *l : Medidas())
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();

    // A check with the link fine again leaves the screen as it is until a measurement comes.
    watchDog->Verifica();
    EXPECT_TRUE(janela->pLabelFC->text().isEmpty());

    // Data return: the next measurement shows its values.
    Medicao(82);
    EXPECT_EQ(janela->pLabelFC->text(), QStringLiteral("82"));
    EXPECT_EQ(janela->pLabelFCBarraSuperior->text(), QStringLiteral("82"));
    for (TNAXCGauge *g : Medidores())
        EXPECT_EQ(g->Progress(), 82);
    for (QLabel *l : Medidas())
        EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
}

} // namespace
