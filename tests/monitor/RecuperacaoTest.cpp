// The monitor window entering recovery against a real database and the treadmill simulated in
// process on the test's virtual clock: the recovery set-points, the exam row's summary, the
// results, the strip records left as they were.

#include "components/TNaxTimer.h"
#include "devices/TEsteira.h"
#include "devices/TNAXFlowmeter.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/eventlog/MemorySink.h"
#include "platform/timer/MessageWait.h"
#include "platform/timer/VirtualClock.h"
#include "review/TpFrmCalculos.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/PrintQString.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/ScopedCatalog.h"
#include "tools/sim/TreadmillModel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using platform::eventlog::EntryType;

namespace {

// A protocol beside the factory ones (1 Bruce, in mph).
const std::initializer_list<const char *> ProtocolosDeTeste = {
    "INSERT INTO PROTOCOLOS VALUES ('Rampa Esteira', 101, 'Esteira', 'Rampa', 'km/h')",
    "INSERT INTO ESTAGIOS VALUES (101, 1, '10:00', 3.0, 2, '01:30')",
};

// A live exam with a KT - 10 km/h treadmill (1.5 to 10 km/h, 0 to 26 %) on COM3, simulated in
// process and driven by the virtual clock from the test thread's event loop.
class Recuperacao : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        if (HasFatalFailure())
            return;
        Executa(base, ProtocolosDeTeste);
        salvos_ = platform::eventlog::ReplaceSinks({registro});
        Modulo();
        janela = std::make_unique<TpJanelaMonitorECG>(relogio);
        ASSERT_TRUE(Modulo().pDatabaseKinvex.Connected());
        configuracoes = std::make_unique<TpFrmDialogoConfigGerais>();
        pFrmDialogoConfigGerais = configuracoes.get();
        configuracoes->ControleAutomaticoEsteira = true;
        configuracoes->ControleAutomaticoCiclo = true;
        configuracoes->UnidadeVelocidade = 1;
        auto &m = Modulo();
        m.pClientDataSetPacientes.Open();
        m.pClientDataSetExames.Open();
        m.AbreTabelasDoExame();
        auto &e = m.pClientDataSetExames;
        e.Append();
        e.FieldByName("NumeroExame").SetAsInteger(1);
        e.FieldByName("TipoExame").SetAsString("ERGOMETRIA");
        e.Post();
        m.pClientDataSetErgometrias.Append();
        m.pClientDataSetErgometrias.Post();

        simulador = std::make_unique<sim::InProcessSimulator>(QStringLiteral("esteira-recuperacao"),
                                                              std::make_unique<sim::TreadmillModel>(sim::TreadmillModel::Options{0}));
        catalogo.reset(new sim::ScopedCatalog{{QStringLiteral("COM3"), QStringLiteral("sim:esteira-recuperacao")}});
        condutor = std::make_unique<sim::ClockDriver>(relogio);
        condutor->Attach(*simulador);
        esteira = std::make_unique<TEsteira>(nullptr, &relogio);
        esteira->AlteraPorta(3);
        esteira->SelecionaModelo(0);
        bomba.setInterval(0);
        QObject::connect(&bomba, &QTimer::timeout, [this] { condutor->Run(std::chrono::milliseconds(1)); });
        bomba.start();
        ASSERT_TRUE(esteira->Inicializa());
        ASSERT_TRUE(esteira->AcionaTimer(true));
        janela->Esteira = esteira.get();
        TpFrmCalculos::ZeraContadores();
    }
    void TearDown() override
    {
        bomba.stop();
        if (janela) {
            janela->Esteira = nullptr;
            if (janela->TimerCronometro != nullptr)
                janela->TimerCronometro->Desabilitar();
        }
        esteira.reset();
        condutor.reset();
        catalogo.reset();
        simulador.reset();
        janela.reset();
        pFrmDialogoConfigGerais = nullptr;
        configuracoes.reset();
        platform::eventlog::ReplaceSinks(salvos_);
        NovaBase::TearDown();
    }

    // The settings' protocol `numero` loaded into the live exam, in exercise.
    void Carrega(int numero)
    {
        configuracoes->TipoErgometro = 0;
        configuracoes->ProtocoloAtivoEsteira = numero;
        janela->EstadoExame = 10;
        janela->Fase = 30;
        janela->CarregaProtocolo();
    }
    void Cronometro(int minutos, int segundos)
    {
        janela->Horas = std::uint16_t(minutos / 60);
        janela->Minutos = std::uint16_t(minutos % 60);
        janela->Segundos = std::uint16_t(segundos);
    }
    void RecuperacaoFixa(float velocidade, float inclinacao)
    {
        TValoresRecuperacao r = configuracoes->ValoresRecuperacao();
        r.RecuperacaoFixa = true;
        r.VelocidadeRecuperacao = velocidade;
        r.InclinacaoRecuperacao = inclinacao;
        configuracoes->AlteraValoresRecuperacao(r);
    }
    void RecuperacaoPercentual(float velocidade, float inclinacao)
    {
        TValoresRecuperacao r = configuracoes->ValoresRecuperacao();
        r.RecuperacaoFixa = false;
        r.PercVelocidadeRecuperacao = velocidade;
        r.PercInclinacaoRecuperacao = inclinacao;
        configuracoes->AlteraValoresRecuperacao(r);
    }
    void Passa(int ms)
    {
        const auto fim = relogio.now() + std::chrono::milliseconds(ms);
        (void)platform::timer::waitWithMessages([&] { return relogio.now() >= fim; }, ms + 1000000, relogio);
    }
    sim::TreadmillModel::Belt Belt()
    {
        sim::TreadmillModel::Belt b;
        simulador->WithModel([&b](sim::DeviceModel &m) { b = static_cast<sim::TreadmillModel &>(m).State(); });
        return b;
    }
    QString Ergometria(const char *campo) { return Modulo().pClientDataSetErgometrias.FieldByName(campo).AsString(); }
    std::vector<QString> Mensagens(EntryType tipo) const
    {
        std::vector<QString> m;
        for (const auto &e : registro->Entries())
            if (e.type == tipo)
                m.push_back(e.message);
        return m;
    }

    platform::timer::VirtualClock relogio;
    std::shared_ptr<platform::eventlog::MemorySink> registro = std::make_shared<platform::eventlog::MemorySink>();
    std::unique_ptr<TpJanelaMonitorECG> janela;
    std::unique_ptr<TpFrmDialogoConfigGerais> configuracoes;
    std::unique_ptr<sim::InProcessSimulator> simulador;
    std::unique_ptr<sim::ScopedCatalog> catalogo;
    std::unique_ptr<sim::ClockDriver> condutor;
    std::unique_ptr<TEsteira> esteira;
    QTimer bomba;

private:
    platform::eventlog::SinkList salvos_;
};

// The road's exam: Bruce on the treadmill, 12:05 of exercise, then the phase button's recovery.
TEST_F(Recuperacao, FromABruceExerciseTheBeltSlowsToTheFixedRecoveryAndTheExamRowGetsItsSummary)
{
    RecuperacaoFixa(3.0f, 0.0f);
    Carrega(1);
    janela->Fase = 20;
    janela->TimerCronometro->Habilitar();
    janela->SetFase(30);
    Passa(2000);
    ASSERT_NEAR(esteira->VelocidadeDesejada(), 1.7 * 1.609344, 1e-4); // stage 1
    janela->pTimerCronoEstagios->Habilitar();
    janela->TimerRampaVelocidade->Habilitar();
    Cronometro(12, 5);
    registro->Clear();

    janela->SetFase(40);
    Passa(10000); // the belt moves a step per command period
    EXPECT_EQ(janela->Fase, 40);
    EXPECT_NEAR(Belt().speedKmh, 3.0, 1e-6);
    EXPECT_NEAR(Belt().gradePct, 0.0, 1e-6);
    EXPECT_FLOAT_EQ(janela->VelocidadeAlvo, 3.0f);
    EXPECT_FLOAT_EQ(janela->InclinacaoAlvo, 0.0f);
    EXPECT_EQ(janela->pEditVelocidade->text(), QStringLiteral("3,0"));
    EXPECT_EQ(janela->pEditInclinacao->text(), QStringLiteral("0,0"));
    EXPECT_EQ(janela->pUnidadeVelocidadeTreino->text(), QStringLiteral("km/h"));
    EXPECT_EQ(janela->pGroupBoxTreino->title(), QString::fromUtf8("Recuperação"));
    EXPECT_TRUE(janela->pBotaoPararRecuperacao->isEnabled());

    // The exercise's duration, the clocks.
    EXPECT_EQ(janela->DuracaoEsforco, 725);
    EXPECT_EQ(Ergometria("DuracaoDaProva"), QStringLiteral("00:12:05"));
    EXPECT_EQ(Ergometria("PicoDoEsforcoAlterado"), QStringLiteral("0"));
    EXPECT_EQ(Ergometria("Tabela"), QStringLiteral("AHA"));
    EXPECT_EQ(Modulo().pClientDataSetErgometrias.State(), platform::db::TDataSetState::dsBrowse);
    EXPECT_FALSE(janela->pTimerCronoEstagios->Habilitado());
    EXPECT_EQ(janela->pPanelCronoEstagios->text(), QStringLiteral("00:00"));
    EXPECT_FALSE(janela->TimerRampaVelocidade->Habilitado());
    EXPECT_FALSE(janela->TimerRampaInclinacao->Habilitado());
    EXPECT_TRUE(janela->TimerCronometro->Habilitado()); // counts the recovery from zero
    EXPECT_LE(janela->SegundosContados(), 10);
    EXPECT_FALSE(janela->pBotaoFase->isEnabled());
    EXPECT_EQ(janela->ContadorMedidasPressao, 0);

    // The results, on a temporary results window.
    EXPECT_EQ(TpFrmCalculos::Criados, 1);
    EXPECT_EQ(TpFrmCalculos::ChamadasCalculaResultados, 1);
    EXPECT_EQ(TpFrmCalculos::ChamadasAtualizaRegistrosEsforcoMaximo, 1);
    EXPECT_EQ(pFrmCalculos, nullptr);
    EXPECT_EQ(Mensagens(EntryType::Information).back(), QString::fromUtf8("Ajustou a fase para recuperaçao"));
}

// The recovery set-points by the recovery settings and the last exercise values.
TEST_F(Recuperacao, TheSetPointsFollowTheSettingsTheProtocolAndTheTreadmillsLimits)
{
    const struct Caso {
        const char *nome;
        int protocolo;
        bool fixa;
        float velocidade, inclinacao; // fixed values or percentages
        int estagio;                  // Bruce's stage reached (from 1)
        float velocidadeRampa;        // a ramp's speed reached
        int unidade;                  // 0 mph, 1 km/h
        float alvo, alvoInclinacao;
        const char *mostrado;
    } casos[] = {
        {"fixed as given", 1, true, 3.0f, 0.0f, 1, 0, 1, 3.0f, 0.0f, "3,0"},
        {"fixed under the minimum", 1, true, 0.5f, 0.0f, 1, 0, 1, 1.5f, 0.0f, "1,5"},
        {"fixed over the maximum", 1, true, 12.0f, 30.0f, 1, 0, 1, 10.0f, 26.0f, "10,0"},
        {"40 % of a ramp", 101, false, 40.0f, 0.0f, 1, 8.0f, 1, 3.2f, 0.0f, "3,2"},
        {"40 % of Bruce's 5.0 mph", 1, false, 40.0f, 50.0f, 5, 0, 1, 5.0f * 1.609344f * 0.40f, 9.0f, "3,2"},
        {"shown in mph", 1, true, 3.0f, 0.0f, 1, 0, 0, 3.0f, 0.0f, "1,9"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.fixa)
            RecuperacaoFixa(c.velocidade, c.inclinacao);
        else
            RecuperacaoPercentual(c.velocidade, c.inclinacao);
        configuracoes->UnidadeVelocidade = c.unidade;
        Carrega(c.protocolo);
        auto &estagios = Modulo().pClientDataSetEstagios;
        estagios.First();
        estagios.MoveBy(c.estagio - 1);
        janela->VelocidadeRampa = c.velocidadeRampa;
        janela->InclinacaoRampa = 2.0f;
        janela->TimerCronometro->Habilitar();
        janela->SetFase(40);
        Passa(1000);
        EXPECT_NEAR(janela->VelocidadeAlvo, c.alvo, 1e-5);
        EXPECT_NEAR(janela->InclinacaoAlvo, c.alvoInclinacao, 1e-5);
        EXPECT_EQ(janela->pEditVelocidade->text(), QString::fromLatin1(c.mostrado));
        EXPECT_EQ(janela->pUnidadeVelocidadeTreino->text(), c.unidade == 0 ? QStringLiteral("mph") : QStringLiteral("km/h"));
        EXPECT_NEAR(esteira->VelocidadeDesejada(), c.alvo, 1e-5);
        if (c.protocolo == 101) {
            EXPECT_EQ(janela->VelocidadeRampa, 0.0f);
            EXPECT_EQ(janela->InclinacaoRampa, 0.0f);
        }
        janela->TimerCronometro->Desabilitar();
        janela->Fase = 30;
    }
}

TEST_F(Recuperacao, WithTheChronometerStoppedTheTreadmillGetsNoCommandButTheValuesShow)
{
    RecuperacaoFixa(3.0f, 0.0f);
    Carrega(1);
    esteira->AlteraVelocidade(2.0f);
    Passa(1000);
    janela->SetFase(40);
    Passa(1000);
    EXPECT_NEAR(esteira->VelocidadeDesejada(), 2.0f, 1e-6);
    EXPECT_EQ(janela->pEditVelocidade->text(), QStringLiteral("3,0"));
}

// With no strip record the exam's Registros stays empty and unchanged: an edit there would
// insert a row without data.
TEST_F(Recuperacao, AnEmptyStripRecordTableStaysEmptyAndUnchanged)
{
    Carrega(1);
    auto &r = Modulo().pClientDataSetRegistros;
    ASSERT_TRUE(r.Active());
    ASSERT_EQ(r.RecordCount(), 0);
    const int alteracoes = r.ChangeCount();
    janela->SetFase(40);
    EXPECT_EQ(r.RecordCount(), 0);
    EXPECT_EQ(r.ChangeCount(), alteracoes);
    EXPECT_EQ(r.State(), platform::db::TDataSetState::dsBrowse);
}

// The flowmeter stops in recovery unless the settings keep ventilometry on there.
TEST_F(Recuperacao, TheFlowmeterStopsUnlessKeptForRecovery)
{
    configuracoes->UtilizarVentilometria = true;
    for (const bool mantida : {false, true}) {
        SCOPED_TRACE(mantida);
        configuracoes->pCheckBoxMonitorVentilometriaRecuperacao->setChecked(mantida);
        Carrega(1);
        const int paradas = janela->pVentrel->Paradas;
        janela->SetFase(40);
        EXPECT_EQ(janela->pVentrel->Paradas, paradas + (mantida ? 0 : 1));
        if (!mantida) {
            EXPECT_FALSE(janela->pBtnMonitorVentilometria->isEnabled());
        }
        janela->Fase = 30;
    }
}

} // namespace
