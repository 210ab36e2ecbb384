// The lubrication progress dialog through its message handler, in virtual time: the running
// notice starts the progress and its dots, the refusal ends on "Fim", 276.5 s end the run, and
// finishing stops the treadmill and lets it go when the dialog closes.
#include "devices/TAnimacao.h"
#include "devices/TEsteira.h"
#include "devices/TpFrmLubrificacao.h"
#include "platform/text/StringTable.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/MessageNumbers.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::text::LoadStr;
using platform::text::StrId;

namespace {

class LubrificacaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A Palvera 300 on no port: it keeps the speed and grade asked of it.
        esteira.SelecionaModelo(10);
        esteira.SetLubrificacaoAutomatica(true);
        esteira.AlteraVelocidade(6);
        esteira.AlteraInclinacao(4);
        esteira.RegistraJanela(&d);
        esteira.SetOnResposta([vivo = manipulador](TEsteira *, const std::uint8_t *, int) {});
        d.SetEsteira(&esteira);
        d.show();
    }

    // The notice as the driver sends it, handled by the window thread.
    void Notifica(quintptr w)
    {
        platform::ui::PostMessage(&d, platform::ui::WM_LUBRIFICACAO, w, 0);
        QCoreApplication::processEvents();
    }
    // Moves the clock in steps of `passo` ms, the window thread handling the ticks after each.
    void Passa(std::int64_t ms, std::int64_t passo = 100)
    {
        for (std::int64_t feito = 0; feito < ms; feito += passo) {
            relogio.advance(std::chrono::milliseconds(std::min(passo, ms - feito)));
            QCoreApplication::processEvents();
        }
    }
    void EsperaFimComEsteiraParada()
    {
        EXPECT_EQ(d.PaginaAtual(), "Fim");
        EXPECT_FALSE(d.TimerAtivo());
        EXPECT_FALSE(d.pCatraca->Ativo());
        EXPECT_TRUE(d.PodeFechar());
        EXPECT_EQ(d.InicioLubrificacao(), 0);
        EXPECT_EQ(d.Pontos(), 0);
        EXPECT_FLOAT_EQ(esteira.VelocidadeDesejada(), 0);
        EXPECT_FLOAT_EQ(esteira.InclinacaoDesejada(), 0);
    }

    platform::timer::VirtualClock relogio;
    TEsteira esteira{nullptr, &relogio};
    std::shared_ptr<int> manipulador = std::make_shared<int>(0);
    TpFrmLubrificacao d{nullptr, relogio};
};

} // namespace

TEST_F(LubrificacaoTest, RunningNoticeCyclesTheDotsAndEndsAfter276AndAHalfSeconds)
{
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Lubrificação Esteira Palvera 300"));
    EXPECT_EQ(d.PaginaAtual(), "Inicio");
    EXPECT_EQ(d.pCatraca->Recurso(), "CATRACA1");
    EXPECT_EQ(d.InicioLubrificacao(), -1);
    testsupport::saveWidgetPng(d, QStringLiteral("devices_TpFrmLubrificacao_Inicio"));

    relogio.advance(1000ms);
    Notifica(1);
    EXPECT_EQ(d.InicioLubrificacao(), 1000);
    EXPECT_EQ(d.Label11->text(), LoadStr(29189));
    EXPECT_EQ(d.PaginaAtual(), "Aguarde");
    EXPECT_TRUE(d.TimerAtivo());
    EXPECT_TRUE(d.pCatraca->Ativo());
    testsupport::saveWidgetPng(d, QStringLiteral("devices_TpFrmLubrificacao_Aguarde"));

    // One tick each 800 ms: a dot up to three, then back to "Aguarde".
    const QString aguarde = LoadStr(29189);
    for (const QString &esperado : {aguarde + ".", aguarde + "..", aguarde + "...", aguarde, aguarde + "."}) {
        Passa(800);
        EXPECT_EQ(d.Label11->text(), esperado);
    }

    // The run cannot be closed meanwhile.
    d.close();
    EXPECT_TRUE(d.isVisible());

    // 276.5 s from the start: still running at the last tick before, over at the first after.
    Passa(276500 - 5 * 800 - 400, 800);
    EXPECT_EQ(d.PaginaAtual(), "Aguarde");
    EXPECT_FLOAT_EQ(esteira.VelocidadeDesejada(), 6);
    Passa(800);
    EsperaFimComEsteiraParada();
    testsupport::saveWidgetPng(d, QStringLiteral("devices_TpFrmLubrificacao_Fim"));

    // "Fechar" closes, and the treadmill keeps neither the reply handler nor the window.
    QTest::mouseClick(d.Button2, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(esteira.JanelaLubrificacao(), nullptr);
    EXPECT_EQ(manipulador.use_count(), 1);
}

TEST_F(LubrificacaoTest, RefusedLubricationEndsOnFimWithTheBeltStopped)
{
    Notifica(1);
    Passa(1600);
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(29190), platform::ui::mrOk);
    Notifica(0);
    EXPECT_EQ(caixas.Shown().at(0).icon, platform::ui::MessageIcon::Error);
    EsperaFimComEsteiraParada();
    // No tick after the end.
    const QString texto = d.Label11->text();
    Passa(2400);
    EXPECT_EQ(d.Label11->text(), texto);
}

TEST(AnimacaoTest, RatchetClipIsTheOnlyResource)
{
    TAnimacao a;
    EXPECT_FALSE(a.CarregaRecurso(QStringLiteral("OUTRO")));
    a.SetAtivo(true);
    EXPECT_FALSE(a.Ativo());
    ASSERT_TRUE(a.CarregaRecurso(QStringLiteral("CATRACA1")));
    EXPECT_GT(a.NumeroQuadros(), 1);
    // Frames differ as the wheel turns, and the clip comes round.
    const QImage q0 = TAnimacao::QuadroCatraca(0, {64, 64});
    EXPECT_NE(q0, TAnimacao::QuadroCatraca(1, {64, 64}));
    EXPECT_EQ(q0, TAnimacao::QuadroCatraca(a.NumeroQuadros(), {64, 64}));
    q0.save(testsupport::outputFolder() + "/devices_CATRACA1.png", "PNG");
}
