// Window messages posted by other threads: a rhythm block that the acquisition thread completes
// is written when its EV_RITMO is handled, and a worker's strip-record and flow notices arrive
// in the order posted, with the flow values intact.

#include "devices/RitmoOnLineDaAquisicao.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/MessageNumbers.h"
#include "platform/ui/WindowMessage.h"
#include "records/TRitmoOnLine.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "sampling/ExcecoesDeInstancia.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace ui = platform::ui;

namespace {
class JanelaQueAnota : public TpJanelaMonitorECG {
public:
    using TpJanelaMonitorECG::TpJanelaMonitorECG;
    std::vector<std::string> recebidas;
    void RegistroConcluido(int longo) override { recebidas.push_back("R" + std::to_string(longo)); }
    void TrataNovoFluxo(float volume, float fluxo, int frequencia) override
    {
        recebidas.push_back("F" + std::to_string(int(volume * 100)) + "/" + std::to_string(int(fluxo * 10)) + "/" +
                            std::to_string(frequencia));
    }
};

} // namespace

TEST(MensagensEntreLinhas, RhythmBlockFromTheAcquisitionThreadIsWritten)
{
    const int n = testemonitor::Amostragem().GetAmostrasPorBloco();
    platform::timer::VirtualClock relogio;
    TpJanelaMonitorECG janela(relogio);
    // A folder of its own: the shared temporary file may be held by another workstation.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    TRitmoOnLine ritmo(pasta.path() + u'/');
    testemonitor::Aponta ritmoGlobal(pRitmoOnLine, ritmo);
    ritmo.Inicia(1);
    ASSERT_NE(ritmo.GetHandle(), 0);
    ritmo.Habilita();
    TRitmoOnLineDaAquisicao adaptador(ritmo);
    std::vector<std::vector<std::int16_t>> aneis(13, std::vector<std::int16_t>(n, 7));
    std::vector<const std::int16_t *> ponteiros;
    for (auto &a : aneis)
        ponteiros.push_back(a.data());
    std::thread aquisicao([&] {
        for (int i = 0; i < n; ++i)
            if (adaptador.AdicionaAmostra(ponteiros.data(), i)) {
                adaptador.DefineContextoBloco({});
                ui::PostMessage(&janela, ui::WM_ELETRO, ui::EV_RITMO, 0);
            }
    });
    aquisicao.join();
    QCoreApplication::sendPostedEvents(&janela);
    EXPECT_EQ(ritmo.NumeroBlocos(), 1);
}

TEST(MensagensEntreLinhas, WorkerNoticesArriveInTheirOrder)
{
    platform::timer::VirtualClock relogio;
    JanelaQueAnota janela(relogio);
    std::thread trabalhador([&] {
        for (int i = 0; i < 50; ++i) {
            ui::PostMessage(&janela, ui::WM_ELETRO, ui::EV_REGISTRO_CONCLUIDO, i % 2);
            ui::PostMessage(&janela, ui::WM_NOVO_FLUXO, TpJanelaMonitorECG::EmpacotaFluxo(0.5f + i, 12.5f), 20 + i);
        }
    });
    trabalhador.join();
    QCoreApplication::sendPostedEvents(&janela);
    ASSERT_EQ(janela.recebidas.size(), 100u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(janela.recebidas[2 * i], "R" + std::to_string(i % 2));
        EXPECT_EQ(janela.recebidas[2 * i + 1],
                  "F" + std::to_string(50 + 100 * i) + "/125/" + std::to_string(20 + i));
    }
}
