// A Bruce exam on the simulated treadmill (model 10 on COM3, in process, through the port
// catalogue), against a fresh database: the exercise entered, the chronometer started and the
// stages advanced by the chronometer alone, checked in what the treadmill decoded.
//
// Where the user's key does not exist yet, the window's handler is called directly; each such
// call names the key it stands for.

#include "components/TNaxTimer.h"
#include "devices/TEsteira.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/eventlog/MemorySink.h"
#include "platform/timer/MessageWait.h"
#include "platform/timer/VirtualClock.h"
#include "records/TValoresProporcionaisAAmostragem.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/PrintQString.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/PalveraModel.h"
#include "tools/sim/ScopedCatalog.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using platform::eventlog::EntryType;

class Bruce : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        if (HasFatalFailure())
            return;
        try {
            TValoresProporcionaisAAmostragem::Instancia();
        } catch (const TObjetoNaoInstanciado &) {
            TValoresProporcionaisAAmostragem::CriaInstancia(600);
        }
        salvos_ = platform::eventlog::ReplaceSinks({registro});
        Modulo();
        janela = std::make_unique<TpJanelaMonitorECG>(relogio); // connects
        ASSERT_TRUE(Modulo().pDatabaseKinvex.Connected());
        configuracoes = std::make_unique<TpFrmDialogoConfigGerais>();
        pFrmDialogoConfigGerais = configuracoes.get();
        configuracoes->TipoErgometro = 0;
        configuracoes->ControleAutomaticoEsteira = true;
        configuracoes->UnidadeVelocidade = 1;
        configuracoes->ProtocoloAtivoEsteira = 1; // Bruce, a factory protocol

        // The exam rows as New makes them (the patient dialog stands in here).
        auto &m = Modulo();
        m.pClientDataSetPacientes.Open();
        m.pClientDataSetExames.Open();
        m.AbreTabelasDoExame();
        m.pClientDataSetExames.Append();
        m.pClientDataSetExames.FieldByName("NumeroExame").SetAsInteger(1);
        m.pClientDataSetExames.FieldByName("TipoExame").SetAsString("ERGOMETRIA");
        m.pClientDataSetExames.Post();
        m.pClientDataSetErgometrias.Append();
        m.pClientDataSetErgometrias.Post();

        // The treadmill simulator served where the catalogue puts COM3; the clock driver
        // moves the virtual clock one millisecond per pass of this thread's event loop, so the
        // window's timers and the treadmill's replies never depend on the machine's speed.
        simulador = std::make_unique<sim::InProcessSimulator>(QStringLiteral("e2e-esteira"),
                                                              std::make_unique<sim::PalveraModel>(sim::PalveraModel::Options{}));
        catalogo.emplace(std::initializer_list<platform::serial::PortEntry>{{"COM3", "sim:e2e-esteira"}});
        condutor.Attach(*simulador);
        bomba.setInterval(0);
        QObject::connect(&bomba, &QTimer::timeout, [this] { condutor.Run(1ms); });
        bomba.start();
        esteira = std::make_unique<TEsteira>(nullptr, &relogio);
        esteira->AlteraPorta(3);
        esteira->SelecionaModelo(10);
        ASSERT_TRUE(esteira->Inicializa());
        ASSERT_TRUE(esteira->AcionaTimer(true));
        janela->Esteira = esteira.get();
    }
    void TearDown() override
    {
        if (janela) {
            if (janela->TimerCronometro != nullptr)
                janela->TimerCronometro->Desabilitar();
            janela->Esteira = nullptr;
        }
        esteira.reset();
        bomba.stop();
        catalogo.reset();
        simulador.reset();
        janela.reset();
        pFrmDialogoConfigGerais = nullptr;
        configuracoes.reset();
        platform::eventlog::ReplaceSinks(salvos_);
        NovaBase::TearDown();
    }
    // Lets `ms` of virtual time pass while the window thread takes its messages.
    void Passa(std::chrono::milliseconds t)
    {
        const auto fim = relogio.now() + t;
        ASSERT_EQ(platform::timer::waitWithMessages([&] { return relogio.now() >= fim; }, 600000, relogio),
                  platform::timer::WaitResult::Done);
    }
    sim::PalveraModel::Belt Esteira()
    {
        sim::PalveraModel::Belt b;
        simulador->WithModel([&b](sim::DeviceModel &m) { b = static_cast<sim::PalveraModel &>(m).State(); });
        return b;
    }
    int Segundo() const { return janela->Horas * 3600 + janela->Minutos * 60 + janela->Segundos; }
    int Estagio() { return Modulo().pClientDataSetEstagios.FieldByName("NumeroEstagio").AsInteger(); }
    std::vector<QString> Mensagens() const
    {
        std::vector<QString> m;
        for (const auto &e : registro->Entries())
            m.push_back(e.message);
        return m;
    }

    platform::timer::VirtualClock relogio;
    sim::ClockDriver condutor{relogio};
    std::unique_ptr<sim::InProcessSimulator> simulador;
    std::optional<sim::ScopedCatalog> catalogo;
    std::unique_ptr<TEsteira> esteira;
    QTimer bomba;
    std::shared_ptr<platform::eventlog::MemorySink> registro = std::make_shared<platform::eventlog::MemorySink>();
    std::unique_ptr<TpJanelaMonitorECG> janela;
    std::unique_ptr<TpFrmDialogoConfigGerais> configuracoes;

private:
    platform::eventlog::SinkList salvos_;
};

TEST_F(Bruce, TheStagesAdvanceByTheChronometerAndReachTheTreadmill)
{
    // Pre-exercise of a new exam with Bruce loaded.
    janela->EstadoExame = 10;
    janela->Fase = 20;
    janela->CarregaProtocolo();
    ASSERT_EQ(janela->pEditNomeProtocolo->text(), QStringLiteral("Bruce"));
    janela->TendenciaFC = std::make_unique<QByteArray>();
    janela->TendenciaST = std::make_unique<QByteArray>();

    // F5 ("Tem certeza?" answered "Sim"): the phase handler's exercise entry.
    janela->Fase = 30;
    janela->EntraNoEsforco(20);
    // F1: the chronometer starts.
    janela->pBotaoIniciaParaCronoClick();
    ASSERT_TRUE(janela->TimerCronometro->Habilitado());

    struct Marco {
        int segundo, estagio;
        double kmh, inclinacao;
    };
    // Bruce's 1.7, 2.5 and 3.4 mph as model 10 carries them (tenths of km/h).
    const Marco marcos[] = {{10, 1, 2.7, 10.0}, {170, 1, 2.7, 10.0}, {190, 2, 4.0, 12.0}, {350, 2, 4.0, 12.0}, {370, 3, 5.5, 14.0}};
    for (const Marco &m : marcos) {
        while (Segundo() < m.segundo) {
            Passa(500ms);
            if (HasFatalFailure())
                return;
        }
        Passa(2s); // the command reaches the belt within one tick of the driver
        EXPECT_EQ(Estagio(), m.estagio) << "at " << Segundo() << " s";
        EXPECT_NEAR(Esteira().speedKmh, m.kmh, 0.051) << "at " << Segundo() << " s";
        EXPECT_NEAR(Esteira().gradePct, m.inclinacao, 0.051) << "at " << Segundo() << " s";
        EXPECT_TRUE(Esteira().moving) << "at " << Segundo() << " s";
    }

    // Log order: the chronometer's start, then one automatic advance per boundary.
    const auto log = Mensagens();
    const auto disparou = std::find(log.begin(), log.end(), QStringLiteral("Disparou o cronômetro"));
    ASSERT_NE(disparou, log.end());
    const auto avancos = std::count_if(disparou, log.end(), [](const QString &s) {
        return s.startsWith(QStringLiteral("Avancou o estágio - Auto-Ativa"));
    });
    EXPECT_EQ(avancos, 2);

    // F1 again: the chronometer stops and the belt is told to stop.
    janela->pBotaoIniciaParaCronoClick();
    Passa(3s);
    EXPECT_EQ(Esteira().speedKmh, 0.0);
    const auto fim = Mensagens();
    EXPECT_NE(std::find(fim.begin(), fim.end(), QStringLiteral("Parou o cronômetro")), fim.end());
}

} // namespace
