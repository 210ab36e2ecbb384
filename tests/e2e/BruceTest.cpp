// A Bruce exam on the simulated treadmill (model 10 on COM3, in process, through the port
// catalogue), against a fresh database: a new exam for a new patient, the exercise entered, the
// chronometer started and the stages advanced by the chronometer alone, checked in what the
// treadmill decoded, then the exam saved and read back with isql-fb.
//
// Where the user's key does not exist yet, the window's handler is called directly; each such
// call names the key it stands for.

#include "components/TNaxTimer.h"
#include "devices/IJanelaWatchDog.h"
#include "devices/TEletro.h"
#include "devices/TEsteira.h"
#include "devices/TTango.h"
#include "devices/TWatchDog.h"
#include "monitor/FrmPaciente2.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "patients/TpFrmAnamnese.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"
#include "records/TRitmoOnLine.h"
#include "reports/TpFrmLaudo.h"
#include "review/TCalculoVO2.h"
#include "tests/devices/EletroTeste.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "platform/eventlog/MemorySink.h"
#include "platform/timer/MessageWait.h"
#include "platform/timer/VirtualClock.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/PrintQString.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/PalveraModel.h"
#include "tools/sim/PressureModel.h"
#include "tools/sim/ScopedCatalog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using platform::eventlog::EntryType;
using platform::text::StrId;
namespace ui = platform::ui;

// The patient dialog as "José Teste" is typed in it, "&Salvar" and "&Novo exame" pressed: the
// patient registered and current, the exam tables open, the dialog's answer for a new stress
// test.
class PacienteDigitado : public IFrmPaciente2 {
public:
    explicit PacienteDigitado(TpDataModuleKinvexFirebird &m) : m_(m) {}
    int NovoPaciente() override
    {
        TPaciente p(m_);
        p.Insere();
        p.SetNome(QStringLiteral("José Teste"));
        p.SetDataNascimento(QDateTime(QDate(1961, 4, 12), QTime(0, 0), Qt::UTC));
        p.SetSexo(QStringLiteral("Masculino"));
        p.Grava({});
        m_.pClientDataSetExames.Open();
        m_.AbreTabelasDoExame();
        return -1;
    }
    int AbrirPaciente() override { return ui::mrCancel; }

private:
    TpDataModuleKinvexFirebird &m_;
};

class SemJanelaWatchDog : public IJanelaWatchDog {
public:
    TEletro *Eletro() const override { return nullptr; }
    int MinutosDoDia() const override { return 0; }
    bool FichaPacienteAberta() const override { return false; }
    bool PararAposInatividade() const override { return false; }
    void PararAquisicao() override {}
    void SoltaBotaoMonitor() override {}
    void CorQualidadeSinal(platform::canvas::TColor) override {}
};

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

        pDataModuleKinvexFirebird = &Modulo();
        pRitmoOnLine = new TRitmoOnLine(dirRitmo.path() + u'/');
        janela->FormCreate();
        pFrmLaudo = new TpFrmLaudo(janela.get());
        pEletro = new testedevices::TEletroTeste(true); // the unit: a stand-in until the simulated one is wired
        janela->SemEletro = 0;
        janela->pSpeedButtonMonitor->setChecked(true);
        janela->WatchDog = std::make_unique<TWatchDog>(semJanela, &relogio);
        FabricaDoFrmPaciente2() = [this](QWidget *) { return std::make_unique<PacienteDigitado>(Modulo()); };

        // The treadmill simulator served where the catalogue puts COM3; the clock driver
        // moves the virtual clock one millisecond per pass of this thread's event loop, so the
        // window's timers and the treadmill's replies never depend on the machine's speed.
        simulador = std::make_unique<sim::InProcessSimulator>(QStringLiteral("e2e-esteira"),
                                                              std::make_unique<sim::PalveraModel>(sim::PalveraModel::Options{}));
        medidor = std::make_unique<sim::InProcessSimulator>(QStringLiteral("e2e-pressao"), std::make_unique<sim::PressureModel>());
        catalogo.emplace(std::initializer_list<platform::serial::PortEntry>{{"COM3", "sim:e2e-esteira"},
                                                                             {"COM4", "sim:e2e-pressao"}});
        condutor.Attach(*simulador);
        condutor.Attach(*medidor);
        bomba.setInterval(0);
        QObject::connect(&bomba, &QTimer::timeout, [this] { condutor.Run(1ms); });
        bomba.start();
        esteira = std::make_unique<TEsteira>(nullptr, &relogio);
        esteira->AlteraPorta(3);
        esteira->SelecionaModelo(10);
        ASSERT_TRUE(esteira->Inicializa());
        ASSERT_TRUE(esteira->AcionaTimer(true));
        janela->Esteira = esteira.get();
        // The pressure monitor on COM4, its events bound as the window binds them.
        auto *tango = new TTango(janela.get());
        tango->Porta().SetClock(&relogio);
        tango->SetTangoPronto([this](TTango *t) { janela->TangoPronto(t); });
        tango->SetMedidaPronta([this](TTango *t, int a, int b, int c, char d, char e, char f) {
            janela->TangoMedidaPronta(t, a, b, c, d, e, f);
        });
        tango->AlteraPorta(4);
        ASSERT_EQ(tango->Abrir(), 0);
        janela->Tango = tango;
        janela->MedidorPressaoAberto = 1;
    }
    void TearDown() override
    {
        if (janela) {
            if (janela->TimerCronometro != nullptr)
                janela->TimerCronometro->Desabilitar();
            janela->Esteira = nullptr;
            delete std::exchange(janela->Tango, nullptr);
            janela->MedidorPressaoAberto = 0;
        }
        esteira.reset();
        bomba.stop();
        catalogo.reset();
        for (auto *s : {simulador.get(), medidor.get()})
            if (s != nullptr)
                condutor.Detach(*s);
        simulador.reset();
        medidor.reset();
        if (janela)
            janela->WatchDog.reset();
        janela.reset();
        FabricaDoFrmPaciente2() = nullptr;
        delete std::exchange(pEletro, nullptr);
        delete std::exchange(pErgometria, nullptr);
        delete std::exchange(pPaciente, nullptr);
        delete std::exchange(pRitmoOnLine, nullptr);
        delete std::exchange(pCalculoVO2, nullptr);
        pFrmLaudo = nullptr;
        pDataModuleKinvexFirebird = nullptr;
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
    // Waits in virtual time, at most a minute, for `feito`.
    bool Espera(const std::function<bool()> &feito)
    {
        for (int i = 0; i < 600 && !feito(); ++i) {
            Passa(100ms);
            if (HasFatalFailure())
                return false;
        }
        return feito();
    }
    // In a stage: the pressure monitor's button (the test start, then the measurement), then F6
    // (the pressure record button's handler until the keys are built).
    void MedePressao()
    {
        janela->pButtonMedirPressao->click();
        ASSERT_TRUE(Espera([&] { return janela->MedidorPressaoPronto != 0; }));
        janela->pButtonMedirPressao->click();
        ASSERT_TRUE(Espera([&] { return janela->MedicaoPressaoEmCurso == 0; }));
        EXPECT_EQ(janela->pEditPAS->text(), QStringLiteral("120"));
        EXPECT_EQ(janela->pEditPAD->text(), QStringLiteral("80"));
        janela->pBotaoRegistroPressaoClick();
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

    // One value of the saved database as isql-fb prints it; texts are stored in Windows-1252,
    // shown here byte for byte.
    QString Isql(const QString &sql)
    {
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), base});
        isql.write(("SET HEADING OFF; " + sql + ";\n").toUtf8());
        isql.closeWriteChannel();
        if (!isql.waitForFinished(120000))
            return QStringLiteral("<isql-fb did not finish>");
        return QString::fromLatin1(isql.readAll()).trimmed();
    }

    SemJanelaWatchDog semJanela;
    QTemporaryDir dirRitmo;
    platform::timer::VirtualClock relogio;
    sim::ClockDriver condutor{relogio};
    std::unique_ptr<sim::InProcessSimulator> simulador, medidor;
    std::optional<sim::ScopedCatalog> catalogo;
    std::unique_ptr<TEsteira> esteira;
    QTimer bomba;
    std::shared_ptr<platform::eventlog::MemorySink> registro = std::make_shared<platform::eventlog::MemorySink>();
    std::unique_ptr<TpJanelaMonitorECG> janela;
    std::unique_ptr<TpFrmDialogoConfigGerais> configuracoes;

private:
    platform::eventlog::SinkList salvos_;
};

TEST_F(Bruce, ANewExamRunsBruceOnTheTreadmillAndIsSaved)
{
    // "&Paciente" > "&Novo" (the menu item's handler until the menus are built); the patient
    // dialog answers "&Novo exame".
    // The new stress test opens the anamnesis: 70 kg and 175 cm typed, then "&OK".
    bool anamnese = false;
    QTimer usuario;
    usuario.setInterval(5);
    QObject::connect(&usuario, &QTimer::timeout, [&] {
        auto *f = qobject_cast<TpFrmAnamnese *>(QApplication::activeModalWidget());
        if (f == nullptr)
            return;
        usuario.stop();
        anamnese = true;
        for (auto [edit, texto] : {std::pair{f->pDBEditPeso, "70"}, std::pair{f->pDBEditEstatura, "175"}}) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(texto));
        }
        f->pBotaoOk->setFocus();
        f->pBotaoOk->click();
    });
    usuario.start();
    janela->pMenuItemNovoClick();
    usuario.stop();
    ASSERT_TRUE(anamnese);
    ASSERT_EQ(janela->EstadoExame, 10);
    ASSERT_EQ(janela->pEditNomeProtocolo->text(), QStringLiteral("Bruce")); // the new exam loads it

    // F5 (the phase button's handler until the keys are built): to exercise, with the first
    // record of the exam asked for on the way.
    ASSERT_EQ(janela->Fase, 10);
    janela->pBotaoFaseClick();
    ASSERT_EQ(janela->Fase, 30);
    // F1 (the chronometer button's handler until the keys are built): the chronometer starts.
    janela->pBotaoIniciaParaCronoClick();
    ASSERT_TRUE(janela->TimerCronometro->Habilitado());

    struct Marco {
        int segundo, estagio;
        double kmh, inclinacao;
    };
    // Bruce's 1.7, 2.5 and 3.4 mph as model 10 carries them (tenths of km/h).
    int medidas = 0;
    const Marco marcos[] = {{10, 1, 2.7, 10.0}, {170, 1, 2.7, 10.0}, {190, 2, 4.0, 12.0}, {350, 2, 4.0, 12.0}, {370, 3, 5.5, 14.0}};
    for (const Marco &m : marcos) {
        if (m.segundo == 170 || m.segundo == 350 || m.segundo == 370) {
            ASSERT_NO_FATAL_FAILURE(MedePressao());
            ++medidas;
        }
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

    // F1 again (the same handler): the chronometer stops and the belt is told to stop.
    janela->pBotaoIniciaParaCronoClick();
    Passa(3s);
    EXPECT_EQ(Esteira().speedKmh, 0.0);
    const auto fim = Mensagens();
    EXPECT_NE(std::find(fim.begin(), fim.end(), QStringLiteral("Parou o cronômetro")), fim.end());

    // One 4-byte trend sample of each kind per 15 s counted.
    const int amostras = 4 * (janela->ContadorSegundos / 15);
    EXPECT_GE(janela->ContadorSegundos, 370);

    // "Controles", the finish and "Sim" end the exam in state 30; the two modal dialogs are not
    // driven here yet, so the state they leave is set directly.
    janela->SetEstadoExame(30);
    // "&Paciente" > "&Salvar" (the menu item's handler until the menus are built).
    {
        testsupport::ScriptedMessageBoxes caixas;
        janela->pMenuItemSalvarClick();
        for (const auto &c : caixas.Shown())
            ADD_FAILURE() << "box: " << c.text.Text().toStdString();
    }
    EXPECT_FALSE(janela->SalvamentoRecusado);
    EXPECT_EQ(janela->EstadoExame, 20);

    // The saved exam as isql-fb reads it, once the workstation let go of the file.
    Modulo().DesconectaBaseDeDados();
    EXPECT_EQ(Isql("SELECT COUNT(*) FROM PACIENTES"), "1");
    EXPECT_EQ(Isql("SELECT NOME FROM PACIENTES"), QString::fromLatin1("Jos\xE9 Teste"));
    EXPECT_EQ(Isql("SELECT SEXO FROM PACIENTES"), "Masculino");
    EXPECT_EQ(Isql("SELECT DATANASCIMENTO FROM PACIENTES"), "1961-04-12");
    EXPECT_EQ(Isql("SELECT COUNT(*) FROM EXAMES"), "1");
    EXPECT_EQ(Isql("SELECT COUNT(*) FROM ERGOMETRIAS"), "1");
    EXPECT_EQ(Isql("SELECT PROTOCOLO FROM ERGOMETRIAS"), "Bruce");
    EXPECT_EQ(Isql("SELECT CAST(PESO AS INTEGER) FROM ERGOMETRIAS"), "70");
    EXPECT_EQ(Isql("SELECT CAST(ESTATURA AS INTEGER) FROM ERGOMETRIAS"), "175");
    EXPECT_EQ(Isql("SELECT COUNT(*) FROM ESCORES"), "1");
    EXPECT_EQ(Isql("SELECT OCTET_LENGTH(AMOSTRASFC) FROM ERGOMETRIAS"), QString::number(amostras));
    EXPECT_EQ(Isql("SELECT OCTET_LENGTH(AMOSTRASST) FROM ERGOMETRIAS"), QString::number(amostras));
    EXPECT_EQ(Isql("SELECT COUNT(*) FROM REGISTROSPRESSAO WHERE PAS = 120 AND PAD = 80"), QString::number(medidas + 2));
    // Besides each F6, the automatic record at each stage end (3:00, 6:00) writes the pressure
    // row that goes before its strip record.
    EXPECT_EQ(Isql("SELECT COUNT(*) FROM REGISTROSPRESSAO WHERE SEGUNDOSTOTAL IN (180, 360)"), "2");
    // The strip records themselves (3:00, 6:00) wait for the unit's signal, which this fixture
    // does not acquire yet: REGISTROS stays empty until the simulated unit is wired in.
}

} // namespace
