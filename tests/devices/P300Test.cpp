// The treadmill maintenance dialog against the simulated Palvera 300, in virtual time: the
// reservoir notice, the reply handler (the reservoir-low dialog once a run, the usage hours) and
// the lubrication started by hand. The clock moves one millisecond per pass of the window
// thread's event loop, so the driver's waits and the dialog's 5-s wait run in virtual time.
#include "devices/TEsteira.h"
#include "devices/TpFrmLubrificacao.h"
#include "devices/TpFrmP300.h"
#include "platform/text/StringTable.h"
#include "platform/timer/MessageWait.h"
#include "platform/timer/VirtualClock.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/PalveraModel.h"
#include "tools/sim/ScopedCatalog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::ui::MessageIcon;
using platform::ui::mrOk;
using platform::ui::mrYes;

namespace {

int contador = 0;

// The frames the driver wrote, each with the instant it reached the treadmill.
struct Quadro {
    std::uint8_t letra;
    sim::Time instante;
};

class P300ModeloDezTest : public ::testing::Test {
protected:
    void SetUp() override { TpFrmP300::EsqueceAvisoReservatorio(); }
    void TearDown() override
    {
        bomba_.reset();
        esteira.reset();
        driver_.reset();
        simulador_.reset();
        catalogo_.reset();
        TpFrmP300::EsqueceAvisoReservatorio();
    }

    // The simulated Palvera 300 on COM3 and a model-10 driver on it with automatic lubrication,
    // served by the dialog (its reply handler installed); the clock runs with the event loop.
    void Prepara(sim::PalveraModel::Options opcoes = {})
    {
        opcoes.model = 10;
        opcoes.ackDelay = 50ms;
        const QString nome = QStringLiteral("p300_%1").arg(++contador);
        simulador_ = std::make_unique<sim::InProcessSimulator>(nome, std::make_unique<sim::PalveraModel>(opcoes));
        catalogo_.reset(new sim::ScopedCatalog{{QStringLiteral("COM3"), QStringLiteral("sim:") + nome}});
        driver_ = std::make_unique<sim::ClockDriver>(relogio);
        driver_->Attach(*simulador_);
        esteira = std::make_unique<TEsteira>(nullptr, &relogio);
        esteira->AlteraPorta(3);
        esteira->SelecionaModelo(10);
        esteira->SetLubrificacaoAutomatica(true);
        esteira->SetOnResposta(d.ManipuladorResposta());
        d.SetEsteira(esteira.get());
        bomba_ = std::make_unique<QTimer>();
        QObject::connect(bomba_.get(), &QTimer::timeout, [this] { driver_->Run(1ms); });
        bomba_->start(0);
    }

    // Lets `ms` of virtual time pass while this thread handles its messages.
    void Passa(int ms)
    {
        const auto fim = relogio.now() + std::chrono::milliseconds(ms);
        (void)platform::timer::waitWithMessages([&] { return relogio.now() >= fim; }, ms + 1000, relogio);
    }

    std::vector<Quadro> Quadros() const
    {
        std::vector<Quadro> r;
        for (const auto &e : simulador_->Log().entries)
            if (e.direction == sim::Direction::ToDevice)
                for (std::size_t i = 0; i + 1 < e.bytes.size(); i += 4)
                    r.push_back({e.bytes[i + 1], e.at});
        return r;
    }
    std::string Letras() const
    {
        std::string s;
        for (const Quadro &q : Quadros())
            s += char(q.letra);
        return s;
    }
    sim::PalveraModel::Belt Belt()
    {
        sim::PalveraModel::Belt b;
        simulador_->WithModel([&b](sim::DeviceModel &m) { b = static_cast<sim::PalveraModel &>(m).State(); });
        return b;
    }

    platform::timer::VirtualClock relogio;
    TpFrmP300 d;
    std::unique_ptr<TEsteira> esteira;
    std::unique_ptr<sim::Simulator> simulador_;

private:
    std::unique_ptr<sim::ClockDriver> driver_;
    std::unique_ptr<sim::ScopedCatalog> catalogo_;
    std::unique_ptr<QTimer> bomba_;
};

} // namespace

TEST_F(P300ModeloDezTest, ReservoirFullNeedsAReadyTreadmillAndTheReplyIsReported)
{
    Prepara();
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(40690), mrOk);
        d.pBotaoReservatorioCheioClick();
        EXPECT_EQ(caixas.Shown().at(0).icon, MessageIcon::Error);
    }
    EXPECT_EQ(Letras(), "");

    ASSERT_TRUE(esteira->Inicializa());
    const QString pergunta = LoadStr(40689) + LoadStr(40688) + LoadStr(40687) + LoadStr(40686);
    // Accepted, then refused: the treadmill's answer is reported and the dialog closes.
    struct Caso {
        const char *comando;
        int resposta;
        MessageIcon icone;
    } casos[] = {{"", 40674, MessageIcon::Information}, {"nak 1", 40673, MessageIcon::Error}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.resposta);
        if (*c.comando)
            simulador_->Command(c.comando);
        d.show();
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(pergunta, StrId(49972), mrYes).Expect(StrId(c.resposta), mrOk);
        d.pBotaoReservatorioCheioClick();
        EXPECT_EQ(caixas.Shown().at(0).icon, MessageIcon::Warning);
        EXPECT_EQ(caixas.Shown().at(1).icon, c.icone);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(Letras().back(), 'l');
    }
    EXPECT_FALSE(Belt().reservoirLow);

    // No at the question sends nothing.
    const auto enviados = Letras();
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(pergunta, StrId(49972), platform::ui::mrNo);
    d.pBotaoReservatorioCheioClick();
    EXPECT_EQ(Letras(), enviados);
}

TEST_F(P300ModeloDezTest, ReservoirLowRaisesTheDialogOnceAndTheHoursAreKept)
{
    sim::PalveraModel::Options opcoes;
    opcoes.reservoirLow = true;
    opcoes.usageHours = 600; // the reply carries 0x01 0x2C
    Prepara(opcoes);
    // Three status replies with the reservoir bit: the first raises the dialog.
    ASSERT_TRUE(esteira->Inicializa());
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.ReservatorioBaixo);
    EXPECT_TRUE(TpFrmP300::AvisoReservatorioExibido());
    EXPECT_EQ(d.pLabelHoras->text(), "600");
    EXPECT_EQ(d.BotaoIgnorar->text(), LoadStr(40681));
    QTest::mouseClick(d.BotaoIgnorar, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(esteira->Reseta());
        EXPECT_FALSE(d.isVisible());
        EXPECT_FALSE(d.ReservatorioBaixo);
    }
    EXPECT_EQ(Letras(), "TTT");

    // A new run (the hook) raises it again; without automatic lubrication it never does.
    TpFrmP300::EsqueceAvisoReservatorio();
    esteira->SetLubrificacaoAutomatica(false);
    simulador_->Command("hours 1000");
    ASSERT_TRUE(esteira->Reseta());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.pLabelHoras->text(), "1000");
}

TEST_F(P300ModeloDezTest, LubricateNowResetsWaitsFiveSecondsAndStartsTheCycle)
{
    Prepara();
    ASSERT_TRUE(esteira->Inicializa());
    d.show();
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(40692), StrId(49941), mrYes).Expect(StrId(40691), mrOk);
        d.pBotaoLubrificarClick();
        EXPECT_EQ(caixas.Shown().at(1).icon, MessageIcon::Information);
    }
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(esteira->JanelaLubrificacao(), &d);
    const auto quadros = Quadros();
    ASSERT_EQ(Letras(), "TTL");
    EXPECT_GE(quadros[2].instante - quadros[1].instante, 5000ms);
    EXPECT_LT(quadros[2].instante - quadros[1].instante, 6000ms); // the reset's reply, then the 5 s
    EXPECT_EQ(Belt().lubrications, 1);

    // The treadmill refusing the command: not reported as started.
    esteira->SetOnResposta([this](TEsteira *s, const std::uint8_t *r, int n) {
        if (r[0] == 'T')
            simulador_->Command("nak 1"); // the next frame, 'L', is refused
        d.Resposta(s, r, n);
    });
    d.show();
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(40692), StrId(49941), mrYes).Expect(StrId(40690), mrOk);
        d.pBotaoLubrificarClick();
        EXPECT_EQ(caixas.Shown().at(1).icon, MessageIcon::Error);
    }
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Letras(), "TTLTL");
    EXPECT_EQ(Belt().lubrications, 1);

    // No at the question: nothing sent.
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(40692), StrId(49941), platform::ui::mrNo);
        d.pBotaoLubrificarClick();
    }
    EXPECT_EQ(Letras(), "TTLTL");
}

TEST(P300SemEsteiraTest, LubricateNowWithoutAModel10TreadmillIsNotConnected)
{
    platform::timer::VirtualClock relogio;
    TEsteira semPorta(nullptr, &relogio); // model 10 selected, its port never opened
    semPorta.SelecionaModelo(10);
    TEsteira outroModelo(nullptr, &relogio);
    outroModelo.SelecionaModelo(7);
    TpFrmP300 d;
    for (TEsteira *e : {static_cast<TEsteira *>(nullptr), &semPorta, &outroModelo}) {
        d.SetEsteira(e);
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(40692), StrId(49941), mrYes).Expect(StrId(40690), mrOk);
        d.pBotaoLubrificarClick();
        EXPECT_EQ(caixas.Shown().at(1).icon, MessageIcon::Error);
    }
}

// The treadmill refusing a lubrication while its belt runs: the driver's notice (0) reaches the
// lubrication dialog registered with it, which reports it, ends on "Fim" and stops the belt.
TEST_F(P300ModeloDezTest, RefusedLubricationNoticeStopsTheBeltThroughTheLubricationDialog)
{
    Prepara();
    TpFrmLubrificacao lubrificacao(nullptr, relogio);
    lubrificacao.SetEsteira(esteira.get());
    lubrificacao.show();
    ASSERT_TRUE(esteira->Inicializa());
    ASSERT_TRUE(esteira->AcionaTimer(true));
    esteira->AlteraVelocidade(6);
    esteira->AlteraInclinacao(4);
    Passa(1500);
    ASSERT_DOUBLE_EQ(Belt().speedKmh, 6);

    esteira->RegistraJanela(&lubrificacao);
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(29190), mrOk);
    EXPECT_EQ(esteira->Lubrifica(), 4);
    Passa(1500);
    EXPECT_EQ(caixas.Pending(), 0u);
    EXPECT_EQ(lubrificacao.PaginaAtual(), "Fim");
    EXPECT_DOUBLE_EQ(Belt().speedKmh, 0);
    EXPECT_DOUBLE_EQ(Belt().gradePct, 0);
    EXPECT_EQ(Belt().lubrications, 0);
}
