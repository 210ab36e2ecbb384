// The main window's exam phases, the R-R interval file with a writer thread standing for the
// acquisition, the ergometer status lines, the stage codes and names, the ergometer values of
// the records and the context the rhythm blocks take from the window (read back from the
// rhythm file). The exam's datasets are the data module's own, opened in memory.

#include "components/TKinvex.h"
#include "components/TNaxTimer.h"
#include "devices/TArquivoRR.h"
#include "devices/TEsteira.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/eventlog/MemorySink.h"
#include "platform/timer/MessageWait.h"
#include "platform/timer/VirtualClock.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TRitmoOffLine.h"
#include "records/TRitmoOnLine.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/support/PrintQString.h"
#include "tests/support/TestSupport.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/PtySimulator.h"
#include "tools/sim/ScopedCatalog.h"
#include "tools/sim/TreadmillModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace {

using platform::db::TClientDataSet;
using platform::eventlog::EntryType;

using testemonitor::Amostragem;

// Each test gets a fresh window built on a virtual clock, a settings object it can change field by
// field, and a log that lives in memory. Setup and teardown mirror each other, and tests rely on
// both: they read log counts from zero and expect empty datasets.
class Fases : public testsupport::CommonFolderTest {
protected:
    void SetUp() override
    {
        // The base runs first here and last in TearDown, so everything the window does between the
        // two happens while the common folder of the test is in place.
        CommonFolderTest::SetUp();
        // Called for its effect alone, before the window exists; UmBloco later takes its block
        // sizes from the same function.
        Amostragem();
        // The previous sinks come back as the return value and are kept so that TearDown can
        // restore them. The fixture shares ownership of registro, which is why tests can read the
        // entries directly.
        salvos = platform::eventlog::ReplaceSinks({registro});
        // Handed over before the window is built. Tests then write to config's fields and the
        // window works with the new values at its next call, with no message between them.
        janela.Usa(pFrmDialogoConfigGerais, config);
        janela.Monta(relogio);
        // The data module after the window, which would connect it.
        modulo = &janela.Cria(pDataModuleKinvexFirebird);
        // The same four datasets are stripped down in the same way, so that a test can put a row
        // in one of them without preparing the others.
        for (TClientDataSet *d : {&modulo->pClientDataSetPacientes, &modulo->pClientDataSetErgometrias,
                                  &modulo->pClientDataSetProtocolos, &modulo->pClientDataSetEstagios}) {
            // Rows typed in memory: no master, no rules of the exam record.
            d->SetProvider(nullptr);
            // A detail dataset shows only the rows that match its master's current row. With the
            // link cut, a stage row stays current whatever the protocol or exam dataset holds.
            d->SetMasterSource(nullptr);
            // One chained assignment empties every handler in the list, so that Append, Edit and
            // Post in the tests change the row and nothing else.
            d->BeforeInsert = d->AfterInsert = d->OnNewRecord = d->BeforeEdit = d->BeforePost = d->AfterPost =
                d->AfterCancel = d->BeforeDelete = d->AfterDelete = d->AfterScroll = nullptr;
            // Tests fill one to three fields per row; a field still marked as required would make
            // Post refuse such a row.
            for (int i = 0; i < d->FieldCount(); ++i)
                d->Fields(i).SetRequired(false);
            d->Open();
        }
        // Drops what building the window and opening the datasets logged, so that counts such as
        // "exactly one entry" start from zero.
        registro->Clear();
    }
    // The order matters: the window goes first, while the rhythm object it may have been
    // registered with still exists, and the sinks are restored only after Fecha, so that late
    // entries still land in registro.
    void TearDown() override
    {
        janela.reset();
        // The exchange sets the global to null before the object is destroyed, so no dangling
        // pointer is left for the next test. Tests that never made a rhythm object delete null,
        // which does nothing.
        delete std::exchange(pRitmoOnLine, nullptr);
        janela.Fecha();
        platform::eventlog::ReplaceSinks(salvos);
        CommonFolderTest::TearDown();
    }

    // One row with these fields, as the current row.
    static void Linha(TClientDataSet &d, std::initializer_list<std::pair<const char *, QVariant>> campos)
    {
        d.Append();
        for (const auto &[nome, valor] : campos) {
            platform::db::TField &f = d.FieldByName(QLatin1String(nome));
            if (valor.typeId() == QMetaType::QString)
                f.SetAsString(valor.toString());
            else if (valor.typeId() == QMetaType::Int)
                f.SetAsInteger(valor.toInt());
            else
                f.SetAsFloat(valor.toDouble());
        }
        d.Post();
    }
    // TipoProtocolo is the field that changes behaviour in these tests: with "Manual" the stage
    // code is 1 and speeds go to the manual panel, with "Normal" the stage row counts.
    void Ergometria(const QString &protocolo, const QString &tipo)
    {
        Linha(modulo->pClientDataSetErgometrias, {{"Protocolo", protocolo}, {"TipoProtocolo", tipo}});
    }
    void Paciente(const QString &nome) { Linha(modulo->pClientDataSetPacientes, {{"Nome", nome}}); }

    // Counts only entries whose whole text is equal, so a message with anything added to it is not
    // counted.
    int Entradas(const QString &texto) const
    {
        int n = 0;
        for (const auto &e : registro->Entries())
            n += e.message == texto ? 1 : 0;
        return n;
    }
    // Returns copies in logged order, so the result stays valid when the test clears registro
    // afterwards.
    std::vector<platform::eventlog::Entry> Erros() const
    {
        std::vector<platform::eventlog::Entry> r;
        for (const auto &e : registro->Entries())
            if (e.type == EntryType::Error)
                r.push_back(e);
        return r;
    }
    // A file that can't be opened gives a marker text instead of an empty array, so a check for an
    // empty file can't pass because the file is missing.
    static QByteArray Conteudo(const QString &caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }

    std::shared_ptr<platform::eventlog::MemorySink> registro = std::make_shared<platform::eventlog::MemorySink>();
    platform::eventlog::SinkList salvos;
    platform::timer::VirtualClock relogio;
    TpFrmDialogoConfigGerais config;
    // Declared after relogio and config, hence destroyed before them; the window uses both, so
    // keep this order.
    testemonitor::Janela<> janela;
    // Not owned here: it points at the module that janela.Cria made, and is set again for each
    // test by SetUp.
    TpDataModuleKinvexFirebird *modulo = nullptr;
};

// ---- Texts ----

TEST(TextosDaJanela, StatusLinesAndManualPanelReadWithTheDecimalComma)
{
    // Speed and slope have one decimal and distance has two, so 0.433 km is shown as 0,43.
    EXPECT_EQ(TpJanelaMonitorECG::LinhaEsteira1(5.5, 10, 0.433, false), QStringLiteral("5,5 km/h  10,0 %  0,43 km"));
    EXPECT_TRUE(TpJanelaMonitorECG::LinhaEsteira1(8.0467, 0, 0, true).startsWith(QStringLiteral("5,0 mph  ")));
    // Inputs are metric whatever the display unit: 8.0467 / 1.609344 gives 5,0 mph and 1.609344 km
    // gives 1,00 milhas.
    EXPECT_EQ(TpJanelaMonitorECG::LinhaEsteira1(8.0467, 2, 1.609344, true), QStringLiteral("5,0 mph  2,0 %  1,00 milhas"));
    // The stage number is part of the line for a "Normal" protocol; for "Rampa" both the stage and
    // the wider gaps between the parts disappear.
    EXPECT_EQ(TpJanelaMonitorECG::LinhaProtocolo(QStringLiteral("Bruce"), QStringLiteral("Normal"), QStringLiteral("Ativa"), 3),
              QStringLiteral("Bruce    Ativa    3"));
    EXPECT_EQ(TpJanelaMonitorECG::LinhaProtocolo(QStringLiteral("R1"), QStringLiteral("Rampa"), QStringLiteral("Parada"), 1),
              QStringLiteral("R1  Parada"));
    // 4.989 / 1.609344 is 3.10, shown with two decimals in mph, while km/h keeps one.
    EXPECT_EQ(TpJanelaMonitorECG::PainelVelocidadeManual(4.989, true), QStringLiteral("3,10 mph"));
    EXPECT_EQ(TpJanelaMonitorECG::PainelVelocidadeManual(5.5, false), QStringLiteral("5,5 km/h"));
}

TEST(TextosDaJanela, TheRRFileNameIsOneFileNameComponent)
{
    EXPECT_EQ(TpJanelaMonitorECG::NomeArquivoRR(QStringLiteral("Ana Souza")), QStringLiteral("Intervalos R-R - Ana Souza.txt"));
    // Path separators of both kinds, parent folders, a line feed and an absolute path. None may
    // survive in the name, yet the fixed prefix and the extension must, so the result is still
    // recognisable as an R-R file.
    for (const char *nome : {"../../x", "a/b\\c", "..", "x\ny", "/etc/passwd"}) {
        const QString arquivo = TpJanelaMonitorECG::NomeArquivoRR(QString::fromLatin1(nome));
        EXPECT_FALSE(arquivo.contains(u'/')) << arquivo.toStdString();
        EXPECT_FALSE(arquivo.contains(u'\\')) << arquivo.toStdString();
        EXPECT_FALSE(arquivo.contains(QStringLiteral(".."))) << arquivo.toStdString();
        EXPECT_FALSE(arquivo.contains(u'\n')) << arquivo.toStdString();
        EXPECT_TRUE(arquivo.startsWith(QStringLiteral("Intervalos R-R - "))) << arquivo.toStdString();
        EXPECT_TRUE(arquivo.endsWith(QStringLiteral(".txt"))) << arquivo.toStdString();
    }
}

TEST_F(Fases, StageNamesByErgometerAndUnit)
{
    // v1 and v2 are speed and slope on a treadmill (type 0), load and cadence on a cycle (type 1).
    // Speed is in km/h even when the name shows mph.
    struct Caso {
        int tipoErgometro, unidadeVelocidade, unidadeDeCarga, estagio;
        float v1, v2;
        const char *esperado;
    };
    // In the first row 6.0 km/h / 1.609344 = 3.73, shown as 3,7 mph. Loads aren't converted, only
    // formatted: two decimals for kgfm, none for W. Codes -2 to -8 give fixed names and ignore the
    // values, -1 and -9 give an empty name, and stage 0 is still an ordinary stage.
    const Caso casos[] = {
        {0, 0, 0, 1, 6.0f, 10.0f, "3,7 mph  10,0%"},
        {0, 1, 0, 2, 6.5f, 12.0f, "6,5 km/h  12,0%"},
        {1, 0, 1, 3, 1.25f, 60.0f, "1,25 kgfm   60 rpm"},
        {1, 0, 0, 0, 100.0f, 60.0f, "100 W   60 rpm"},
        {0, 0, 0, -8, 1, 1, "Recuperação"},
        {0, 0, 0, -7, 1, 1, "Treino"},
        {0, 0, 0, -6, 1, 1, "Hiperpnéia"},
        {0, 0, 0, -5, 1, 1, "Apnéia Exp."},
        {0, 0, 0, -4, 1, 1, "Apnéia Insp."},
        {0, 0, 0, -3, 1, 1, "Em Pé"},
        {0, 0, 0, -2, 1, 1, "Deitado"},
        {0, 0, 0, -1, 1, 1, ""},
        {1, 0, 0, -9, 1, 1, ""},
    };
    for (const Caso &c : casos) {
        config.TipoErgometro = c.tipoErgometro;
        config.UnidadeVelocidade = c.unidadeVelocidade;
        janela->UnidadeDeCarga = c.unidadeDeCarga;
        EXPECT_EQ(janela->MontaNomeEstagio(c.estagio, c.v1, c.v2), QString::fromUtf8(c.esperado)) << c.estagio;
    }
}

TEST_F(Fases, StageCodesByPhase)
{
    Ergometria(QStringLiteral("Bruce"), QStringLiteral("Normal"));
    Linha(modulo->pClientDataSetEstagios, {{"NumeroEstagio", 4}});
    janela->Manobra = 1;
    // In phases 5 and 10 the code is -2 minus Manobra, so manoeuvre 1 gives -3. Training and
    // recovery have fixed codes, exercise takes the number in the stage row, and phase 0 gives -1
    // just as the unknown 7 does.
    const std::pair<int, int> casos[] = {{10, -3}, {5, -3}, {20, -7}, {40, -8}, {0, -1}, {7, -1}, {30, 4}};
    for (auto [fase, esperado] : casos) {
        // Writes the field instead of calling SetFase, so that only the code lookup is exercised,
        // without page changes or log entries.
        janela->Fase = fase;
        EXPECT_EQ(janela->NumeroEstagioAtual(), esperado) << fase;
    }
    janela->Fase = 10;
    janela->Manobra = 4;
    // Manoeuvre 4 is the last one: -2 - 4 = -6.
    EXPECT_EQ(janela->NumeroEstagioAtual(), -6);
    janela->Fase = 30;
    modulo->pClientDataSetErgometrias.Edit();
    modulo->pClientDataSetErgometrias.FieldByName(QStringLiteral("TipoProtocolo")).SetAsString(QStringLiteral("Manual"));
    modulo->pClientDataSetErgometrias.Post();
    // A manual protocol answers 1 although the stage row is still the one with number 4.
    EXPECT_EQ(janela->NumeroEstagioAtual(), 1);
}

TEST_F(Fases, TypedTrainingValuesReadEitherSeparatorAndTheUntouchedEditGivesZero)
{
    config.TipoErgometro = 0;
    config.ControleAutomaticoEsteira = false;
    config.UnidadeVelocidade = 0; // mph
    // Entering training fills both edits with "0.0", which is why the first reading below gives
    // zero before anything is typed.
    janela->SetFase(20);
    float v = 0, g = 0;
    janela->ValoresErgometro(v, g);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(g, 0.0f);
    // Comma and point must read alike: 3.0 mph * 1.609344 = 4.828032 km/h. The outputs are in km/h
    // in both unit settings, and the slope is never converted.
    for (const char *texto : {"3,0", "3.0"}) {
        janela->pEditVelocidade->setText(QString::fromLatin1(texto));
        janela->pEditInclinacao->setText(QStringLiteral("12,5"));
        janela->ValoresErgometro(v, g);
        EXPECT_NEAR(v, 4.828032, 1e-5) << texto;
        EXPECT_FLOAT_EQ(g, 12.5f);
    }
    // With km/h selected the typed 5 passes through unchanged.
    config.UnidadeVelocidade = 1;
    janela->pEditVelocidade->setText(QStringLiteral("5"));
    janela->ValoresErgometro(v, g);
    EXPECT_FLOAT_EQ(v, 5.0f);

    // Rest and pre-exercise give 0; a phase without values leaves the outputs.
    janela->Fase = 10;
    // 9 is a value the method wouldn't produce here, so it shows whether an output was written:
    // phase 10 overwrites v with 0, while in phase 0 both nines survive.
    v = g = 9;
    janela->ValoresErgometro(v, g);
    EXPECT_EQ(v, 0.0f);
    janela->Fase = 0;
    v = g = 9;
    janela->ValoresErgometro(v, g);
    EXPECT_EQ(v, 9.0f);
    EXPECT_EQ(g, 9.0f);
}

TEST_F(Fases, ExerciseValuesComeFromTheStageRowConvertedFromMph)
{
    config.TipoErgometro = 0;
    Ergometria(QStringLiteral("Bruce"), QStringLiteral("Normal"));
    Linha(modulo->pClientDataSetProtocolos, {{"Tipo_Velocidade", QStringLiteral("mph")}});
    Linha(modulo->pClientDataSetEstagios, {{"NumeroEstagio", 2}, {"Velocidade", 2.5}, {"Elevacao", 12.0}});
    janela->Fase = 30;
    float v = 0, g = 0;
    janela->ValoresErgometro(v, g);
    // 2.5 mph from the stage row * 1.609344 = 4.02336 km/h. The slope of 12 is a percentage and
    // stays as it is.
    EXPECT_NEAR(v, 4.02336, 1e-5);
    EXPECT_FLOAT_EQ(g, 12.0f);
    // A cycle ergometer without automatic control reads the load and cadence of the stage.
    config.TipoErgometro = 1;
    config.ControleAutomaticoCiclo = false;
    // The same stage row is read again, but on a cycle its 2.5 is a load and comes back
    // unconverted, even though the protocol row still says mph.
    janela->ValoresErgometro(v, g);
    EXPECT_FLOAT_EQ(v, 2.5f);
    EXPECT_FLOAT_EQ(g, 12.0f);
}

// ---- Status lines ----

TEST_F(Fases, TreadmillLinesClearingTakesPrecedenceAndLineTwoShowsTheProtocol)
{
    Ergometria(QStringLiteral("Bruce"), QStringLiteral("Normal"));
    janela->SituacaoErgometro = QStringLiteral("Ativa");
    // EstagioAtual counts from zero while the line counts from one, so 2 is shown as stage 3.
    janela->EstagioAtual = 2;
    janela->AtualizaPainelEsteira(false, true, false, false, false);
    EXPECT_EQ(janela->pLinhaControlaEsteira2->text(), QStringLiteral("Bruce    Ativa    3"));

    janela->pLinhaControlaEsteira1->setText(QStringLiteral("antes"));
    // A distance other than zero, so that the reset below can be seen.
    janela->DistanciaPercorrida = 1.5f;
    // All five flags at once: the requests to refresh lose against those to clear, leaving both
    // lines empty and the distance at zero.
    janela->AtualizaPainelEsteira(true, true, true, true, true);
    EXPECT_EQ(janela->pLinhaControlaEsteira1->text(), QString());
    EXPECT_EQ(janela->pLinhaControlaEsteira2->text(), QString());
    EXPECT_EQ(janela->DistanciaPercorrida, 0.0f);

    // Without a treadmill line 1 is not refreshed.
    janela->pLinhaControlaEsteira1->setText(QStringLiteral("antes"));
    janela->AtualizaPainelEsteira(true, false, false, false, false);
    EXPECT_EQ(janela->pLinhaControlaEsteira1->text(), QStringLiteral("antes"));
}

TEST_F(Fases, CycleLoadByUnitAndChronometer)
{
    Ergometria(QStringLiteral("Astrand"), QStringLiteral("Normal"));
    janela->SituacaoErgometro = QStringLiteral("Ativa");
    janela->EstagioAtual = 0;
    janela->UnidadeDeCarga = 1;
    // A load is already set, but until the chronometer is enabled the label shows a fixed zero
    // text. That text has a decimal point, whereas a live load is formatted with a comma.
    janela->VelocidadeOuCarga = 1.5f;
    janela->AtualizaPainelCiclo();
    EXPECT_EQ(janela->pLabelCarga->text(), QStringLiteral("0.0 kgfm"));
    EXPECT_EQ(janela->pLabelEstagio->text(), QStringLiteral("Astrand    Ativa    1"));

    // The interval is set before the timer is enabled. Nothing moves the virtual clock in this
    // test, so what counts is the enabled state and not any tick.
    janela->TimerCronometro->AjustarFiIntervalo(1000);
    ASSERT_TRUE(janela->TimerCronometro->Habilitar());
    janela->AtualizaPainelCiclo();
    EXPECT_EQ(janela->pLabelCarga->text(), QStringLiteral("1,50 kgfm"));
    janela->UnidadeDeCarga = 0;
    janela->VelocidadeOuCarga = 75;
    janela->AtualizaPainelCiclo();
    EXPECT_EQ(janela->pLabelCarga->text(), QStringLiteral("75 W"));

    // The rest-load mode shows the set-point and leaves the protocol line.
    janela->pLabelEstagio->setText(QStringLiteral("antes"));
    // With this mode on, the label takes VelocidadeAlvo (25) and no longer VelocidadeOuCarga (75).
    janela->VelocidadeRepouso = 1;
    janela->VelocidadeAlvo = 25;
    janela->AtualizaPainelCiclo();
    EXPECT_EQ(janela->pLabelCarga->text(), QStringLiteral("25 W"));
    EXPECT_EQ(janela->pLabelEstagio->text(), QStringLiteral("antes"));
    // The rest-load mode is still on with its target of 25, yet the label falls back to zero: a
    // stopped chronometer wins over both sources of the load.
    janela->TimerCronometro->AjustarFbHabilitado(false);
    janela->AtualizaPainelCiclo();
    EXPECT_EQ(janela->pLabelCarga->text(), QStringLiteral("0 W"));
}

// ---- With the simulated treadmill ----

// The window with a Trackmaster-family treadmill on the treadmill simulator behind a
// pseudo-terminal; the virtual clock moves one millisecond per pass of this thread's event loop.
class FasesComEsteira : public Fases {
protected:
    void SetUp() override
    {
        // The plain window comes first, since the driver and the treadmill below share its clock
        // and the window receives the treadmill at the end.
        Fases::SetUp();
        sim::TreadmillModel::Options opcoes;
        opcoes.model = 6;
        opcoes.startupTime = std::chrono::milliseconds(500);
        simulador = std::make_unique<sim::PtySimulator>(std::make_unique<sim::TreadmillModel>(opcoes));
        // Maps the port name COM3 to the simulator's end of the pseudo-terminal, so that
        // AlteraPorta(3) below opens the simulator. It must be in place before Inicializa.
        catalogo = std::make_unique<sim::ScopedCatalog>(
            std::initializer_list<platform::serial::PortEntry>{{QStringLiteral("COM3"), simulador->SlavePath()}});
        condutor = std::make_unique<sim::ClockDriver>(relogio);
        condutor->Attach(*simulador);
        // A zero interval makes the timer fire on every pass of the event loop, so virtual time
        // moves only while this thread handles messages.
        bomba.setInterval(0);
        QObject::connect(&bomba, &QTimer::timeout, [this] {
            // Passa lowers limite to its deadline; without this check further passes of the loop
            // would push the clock beyond the moment the test asked for.
            if (relogio.now() < limite)
                condutor->Run(std::chrono::milliseconds(1));
        });
        bomba.start();
        esteira = std::make_unique<TEsteira>(nullptr, &relogio);
        // Port and model are chosen before Inicializa, and the timer is started only once that has
        // succeeded.
        esteira->AlteraPorta(3);
        esteira->SelecionaModelo(6);
        ASSERT_TRUE(esteira->Inicializa());
        ASSERT_TRUE(esteira->AcionaTimer(true));
        // The window gets a plain pointer while the fixture keeps ownership, so TearDown has to
        // take it back before the treadmill is destroyed.
        janela->Esteira = esteira.get();
        config.TipoErgometro = 0;
    }
    // Runs even when an ASSERT in SetUp returned early, so each step has to cope with members that
    // were never created. The parts go from user to used: pump, window's pointer, treadmill, clock
    // driver, simulator, port catalogue, and the plain fixture last.
    void TearDown() override
    {
        bomba.stop();
        if (janela)
            janela->Esteira = nullptr;
        esteira.reset();
        condutor.reset();
        simulador.reset();
        catalogo.reset();
        Fases::TearDown();
    }
    // Lets `ms` of virtual time pass while this thread handles its messages.
    void Passa(int ms)
    {
        // The clock is held at fim by limite, so Passa(10) ends at the deadline. The large
        // allowance in the wait's own timeout keeps it from ending the wait before the condition
        // does. Afterwards the limit is lifted again.
        const auto fim = relogio.now() + std::chrono::milliseconds(ms);
        limite = fim;
        (void)platform::timer::waitWithMessages([&] { return relogio.now() >= fim; }, ms + 1000000, relogio);
        limite = sim::Time::max();
    }
    // Returns a copy of the belt's state taken inside WithModel, so tests compare a snapshot. The
    // cast holds because SetUp built the simulator with a TreadmillModel.
    sim::TreadmillModel::Belt Esteira()
    {
        sim::TreadmillModel::Belt b;
        simulador->WithModel([&b](sim::DeviceModel &m) { b = static_cast<sim::TreadmillModel &>(m).State(); });
        return b;
    }

    std::unique_ptr<sim::PtySimulator> simulador;
    std::unique_ptr<sim::ScopedCatalog> catalogo;
    std::unique_ptr<sim::ClockDriver> condutor;
    QTimer bomba;
    // With the maximum as its starting value the pump runs without a bound, which lets the
    // treadmill start up in SetUp before any call to Passa.
    sim::Time limite = sim::Time::max();
    std::unique_ptr<TEsteira> esteira;
};

TEST_F(FasesComEsteira, ManualPageButtonsAndPanelsFollowTheTreadmill)
{
    Ergometria(QStringLiteral("Manual"), QStringLiteral("Manual"));
    config.UnidadeVelocidade = 0;
    const float maxima = esteira->VelocidadeMaxima();
    // 0.05 km/h below the maximum there is no room for another increase and the button goes off;
    // at 0.1 below, further down, it is on again. Slope has its own pair of buttons and is
    // unaffected by the speed.
    janela->AjustaErgometroManual(maxima - 0.05f, 10);
    Passa(10);
    // Rounding to tenths can move the value by up to 0.05; the extra 0.001 covers float error.
    EXPECT_NEAR(Esteira().speedKmh, maxima - 0.05f, 0.051); // the treadmill takes tenths
    EXPECT_FALSE(janela->pBitBtnAumentaVelocidade->isEnabled());
    EXPECT_TRUE(janela->pBitBtnReduzVelocidade->isEnabled());
    EXPECT_TRUE(janela->pBitBtnAumentaElevacao->isEnabled());
    EXPECT_TRUE(janela->pBitBtnReduzElevacao->isEnabled());
    // Now the slope is the one at its limit, which swaps the two increase buttons: speed on, slope
    // off.
    janela->AjustaErgometroManual(maxima - 0.1f, esteira->InclinacaoMaxima());
    EXPECT_TRUE(janela->pBitBtnAumentaVelocidade->isEnabled());
    EXPECT_FALSE(janela->pBitBtnAumentaElevacao->isEnabled());

    // A manual protocol shows the speed in the panel, two decimals in mph; line 1 keeps its text.
    janela->AjustaErgometroManual(4.989f, 10);
    Passa(10);
    janela->pLinhaControlaEsteira1->setText(QStringLiteral("antes"));
    janela->AtualizaPainelEsteira(true, false, false, false, false);
    // The expected text is built from the speed the treadmill reports and not from the 4.989
    // requested, because the treadmill works in tenths and the two may differ.
    EXPECT_EQ(janela->pPanelVelManual->text(),
              TpJanelaMonitorECG::PainelVelocidadeManual(esteira->VelocidadeAtual(), true));
    EXPECT_TRUE(janela->pPanelVelManual->text().endsWith(QStringLiteral(" mph")));
    EXPECT_EQ(janela->pPanelElevManual->text(), QStringLiteral("10,0 %"));
    EXPECT_EQ(janela->pLinhaControlaEsteira1->text(), QStringLiteral("antes"));
}

TEST_F(FasesComEsteira, LineOneReadsTheTreadmillAndPhaseZeroResetsARunningOne)
{
    Ergometria(QStringLiteral("Bruce"), QStringLiteral("Normal"));
    config.UnidadeVelocidade = 1;
    esteira->AlteraVelocidade(5.5f);
    esteira->AlteraInclinacao(10);
    Passa(10);
    // Phase 0 resets only a running treadmill, so without a moving belt the count further down
    // would prove nothing.
    ASSERT_TRUE(Esteira().moving);
    janela->DistanciaPercorrida = 0.433f;
    janela->SituacaoErgometro = QStringLiteral("Ativa");
    janela->EstagioAtual = 2;
    janela->AtualizaPainelEsteira(true, true, false, false, false);
    EXPECT_EQ(janela->pLinhaControlaEsteira1->text(), QStringLiteral("5,5 km/h  10,0 %  0,43 km"));
    EXPECT_EQ(janela->pLinhaControlaEsteira2->text(), QStringLiteral("Bruce    Ativa    3"));

    // Setting the phase already in force is ignored, so another phase comes first to make the step
    // to 0 a real change.
    janela->SetFase(10);
    // Taken as a baseline, so the check counts only the reset caused by phase 0 and not any from
    // the start-up.
    const int antes = Esteira().resets;
    janela->SetFase(0);
    Passa(50);
    EXPECT_EQ(Esteira().resets, antes + 1);
    EXPECT_FALSE(esteira->TimerAcionado());
    EXPECT_EQ(janela->Manobra, 1);
    EXPECT_EQ(janela->pLinhaControlaEsteira1->text(), QString());
    EXPECT_EQ(janela->pLinhaControlaEsteira2->text(), QStringLiteral("Bruce    Ativa    3"));
    // Not running: phase 0 sends nothing more.
    janela->SetFase(10);
    // A real phase change again, but the treadmill's timer was switched off the first time, so the
    // count stays at antes + 1.
    janela->SetFase(0);
    Passa(50);
    EXPECT_EQ(Esteira().resets, antes + 1);
}

// ---- Phases ----

TEST_F(Fases, AnUnknownCodeIsOnlyStoredAndTheSamePhaseTwiceLogsOnce)
{
    // A value no phase uses, so that SetFase(0) counts as a change whatever the initial phase was
    // and 0 becomes the previous phase checked below.
    janela->Fase = -1;
    janela->SetFase(0);
    // Page 3 and the text "x" act as markers: a known phase would replace them, so finding them
    // intact shows that an unknown code touches no control.
    janela->pNotebookFases->setCurrentIndex(3);
    janela->pEditFase->setText(QStringLiteral("x"));
    registro->Clear();
    janela->SetFase(7);
    EXPECT_EQ(janela->Fase, 7);
    EXPECT_EQ(janela->FaseAnterior, 0);
    EXPECT_EQ(config.Fase, 7);
    // The phase is copied to the file object as an atomic because the thread that records
    // intervals reads it there. Even an unknown code reaches all three copies: window, settings
    // and file.
    EXPECT_EQ(janela->ArquivoRR->Fase.load(), 7);
    EXPECT_EQ(janela->pNotebookFases->currentIndex(), 3);
    EXPECT_EQ(janela->pEditFase->text(), QStringLiteral("x"));
    EXPECT_TRUE(registro->Entries().empty());

    janela->SetFase(10);
    // The second call finds the phase already set and returns without logging.
    janela->SetFase(10);
    EXPECT_EQ(Entradas(QStringLiteral("Ajustou a fase para pré-esforço")), 1);
    EXPECT_EQ(registro->Entries().size(), 1u);
    EXPECT_EQ(registro->Entries()[0].type, EntryType::Information);
}

TEST_F(Fases, RestAndPreExerciseShowTheirManoeuvreAndPhaseZeroLeavesManoeuvreOne)
{
    janela->pEditNomeProtocolo->setText(QStringLiteral("Bruce"));
    // Nothing has moved the manoeuvre yet, so its starting value 1 shows as "Em Pé", with a
    // neighbour on each side and both buttons enabled.
    janela->SetFase(10);
    EXPECT_EQ(janela->pNotebookFases->currentIndex(), 0);
    EXPECT_EQ(janela->pEditFase->text(), QStringLiteral("Pré-Esforço"));
    EXPECT_EQ(janela->pEditManobraEstagio->text(), QStringLiteral("Em Pé"));
    EXPECT_EQ(janela->pLabelManobraEstagio->text(), QStringLiteral("Manobra"));
    EXPECT_EQ(janela->pEditNomeProtocolo->text(), QStringLiteral("Bruce"));
    EXPECT_TRUE(janela->pBotaoProximoEstagio->isEnabled());
    EXPECT_TRUE(janela->pBotaoEstagioAnterior->isEnabled());

    // Rest starts at manoeuvre 0 and empties the protocol name, which pre-exercise had left in
    // place.
    janela->SetFase(5);
    EXPECT_EQ(janela->pEditFase->text(), QStringLiteral("Repouso"));
    EXPECT_EQ(janela->pEditManobraEstagio->text(), QStringLiteral("Deitado"));
    EXPECT_EQ(janela->Manobra, 0);
    EXPECT_EQ(janela->pEditNomeProtocolo->text(), QString());

    // Leaving all phases puts the manoeuvre back to 1, so a later pre-exercise starts standing
    // again even after rest had set it to 0.
    janela->SetFase(0);
    EXPECT_EQ(janela->Manobra, 1);
    EXPECT_EQ(janela->pEditFase->text(), QString());
    EXPECT_EQ(janela->pEditManobraEstagio->text(), QString());
    EXPECT_FALSE(janela->pBotaoProximoEstagio->isEnabled());
    EXPECT_FALSE(janela->pBotaoEstagioAnterior->isEnabled());
    EXPECT_EQ(Entradas(QStringLiteral("Ajustou a fase para pré-esforço")), 1);
    EXPECT_EQ(Entradas(QStringLiteral("Ajustou a fase para repouso")), 1);
    EXPECT_EQ(Entradas(QStringLiteral("Ajustou a fase para nenhuma")), 1);
}

TEST_F(Fases, TrainingOnATreadmillLabelsTheSpeedUnitAndZeroesBothEdits)
{
    config.TipoErgometro = 0;
    for (auto [unidade, texto] : {std::pair{0, "mph"}, std::pair{1, "km/h"}}) {
        config.UnidadeVelocidade = unidade;
        // Values other than zero, so that the zeroing by the training phase is visible in each
        // pass.
        janela->VelocidadeAlvo = janela->InclinacaoAlvo = 3;
        // Needed for the second pass: the window would still be in phase 20, and the repeated call
        // would neither refill the page nor log the second entry counted after the loop.
        janela->SetFase(0);
        janela->SetFase(20);
        EXPECT_EQ(janela->pNotebookFases->currentIndex(), 2);
        EXPECT_EQ(janela->pUnidadeVelocidadeTreino->text(), QString::fromLatin1(texto));
        EXPECT_EQ(janela->pEditVelocidade->text(), QStringLiteral("0.0"));
        EXPECT_EQ(janela->pEditInclinacao->text(), QStringLiteral("0.0"));
        EXPECT_FALSE(janela->pEditInclinacao->isReadOnly());
        EXPECT_EQ(janela->pLabelVelocidadeTreino->text(), QStringLiteral("Velocidade"));
        EXPECT_EQ(janela->pLabelInclinacaoTreino->text(), QStringLiteral("Inclinação"));
        EXPECT_EQ(janela->pGroupBoxTreino->title(), QStringLiteral("Treino"));
        EXPECT_EQ(janela->VelocidadeAlvo, 0.0f);
        EXPECT_EQ(janela->InclinacaoAlvo, 0.0f);
    }
    EXPECT_EQ(Entradas(QStringLiteral("Ajustou a fase para treinamento")), 2);
}

TEST_F(Fases, TrainingOnACycleErgometerFollowsTheProtocolsLoadUnit)
{
    config.TipoErgometro = 1;
    // The unit text of the protocol row decides the labels and UnidadeDeCarga: "W" gives Carga and
    // 0, "kgfm" gives Torque and 1.
    Linha(modulo->pClientDataSetProtocolos, {{"Tipo_Velocidade", QStringLiteral("W")}});
    janela->SetFase(20);
    EXPECT_EQ(janela->pLabelVelocidadeTreino->text(), QStringLiteral("Carga"));
    EXPECT_EQ(janela->pUnidadeVelocidadeTreino->text(), QStringLiteral("W"));
    EXPECT_EQ(janela->pLabelCarga->text(), QStringLiteral("0 W"));
    EXPECT_EQ(janela->UnidadeDeCarga, 0);
    EXPECT_EQ(janela->pUpDownUnidadeDeCarga->value(), 0);
    EXPECT_EQ(janela->pLabelInclinacaoTreino->text(), QStringLiteral("Cadência"));
    EXPECT_EQ(janela->pLabelRpm->text(), QStringLiteral("0 rpm"));
    EXPECT_EQ(janela->pEditInclinacao->text(), QStringLiteral("0"));
    // On a cycle the second value is the cadence and can't be typed, unlike the slope on a
    // treadmill.
    EXPECT_TRUE(janela->pEditInclinacao->isReadOnly());
    // A cycle starts training with a target of 15, where a treadmill starts with 0.
    EXPECT_EQ(janela->VelocidadeAlvo, 15.0f);

    // The unit is read on entering training, so the phase has to be left and entered again for the
    // changed row to take effect.
    janela->SetFase(0);
    modulo->pClientDataSetProtocolos.Edit();
    modulo->pClientDataSetProtocolos.FieldByName(QStringLiteral("Tipo_Velocidade")).SetAsString(QStringLiteral("kgfm"));
    modulo->pClientDataSetProtocolos.Post();
    janela->SetFase(20);
    EXPECT_EQ(janela->pLabelVelocidadeTreino->text(), QStringLiteral("Torque"));
    EXPECT_EQ(janela->pUnidadeVelocidadeTreino->text(), QStringLiteral("kgfm"));
    EXPECT_EQ(janela->pLabelCarga->text(), QStringLiteral("0 kgfm"));
    EXPECT_EQ(janela->UnidadeDeCarga, 1);
    EXPECT_EQ(janela->pUpDownUnidadeDeCarga->value(), 1);
}

TEST_F(Fases, ManoeuvreButtonsStopAtBothEnds)
{
    janela->SetFase(10);
    // From the starting manoeuvre 1 one step back reaches 0, the first in the list, and the button
    // switches itself off.
    janela->pBotaoEstagioAnterior->click();
    EXPECT_EQ(janela->Manobra, 0);
    EXPECT_EQ(janela->pEditManobraEstagio->text(), QStringLiteral("Deitado"));
    EXPECT_FALSE(janela->pBotaoEstagioAnterior->isEnabled());
    EXPECT_TRUE(janela->pBotaoProximoEstagio->isEnabled());
    // Called with the button off, nothing moves below the list.
    janela->pBotaoEstagioAnteriorClick();
    EXPECT_EQ(janela->Manobra, 0);
    // Four steps lead from 0 to 4, the last manoeuvre.
    for (int i = 0; i < 4; ++i)
        janela->pBotaoProximoEstagio->click();
    EXPECT_EQ(janela->Manobra, 4);
    EXPECT_EQ(janela->pEditManobraEstagio->text(), QStringLiteral("Hiperpnéia"));
    EXPECT_FALSE(janela->pBotaoProximoEstagio->isEnabled());
    EXPECT_TRUE(janela->pBotaoEstagioAnterior->isEnabled());
    // click() on a disabled button does nothing, so the handler is called directly to show that it
    // checks the end of the list itself.
    janela->pBotaoProximoEstagioClick();
    EXPECT_EQ(janela->Manobra, 4);
    EXPECT_EQ(janela->NumeroEstagioAtual(), -6);
    // Other phases leave the manoeuvre alone.
    janela->SetFase(20);
    janela->pBotaoEstagioAnteriorClick();
    EXPECT_EQ(janela->Manobra, 4);
}

// ---- The R-R file ----

TEST_F(Fases, TheWriterThreadsLinesFollowExerciseAndRecoveryAndStopAtPhaseZero)
{
    Paciente(QStringLiteral("Ana"));
    // The switch for recording; together with an open file and a phase of exercise or recovery it
    // decides whether Registra writes a line.
    janela->ArquivoRR->GravaIntervalosRR = true;
    janela->SetFase(10);
    janela->SetFase(20);
    // The file is created during training, a phase that writes nothing, so the first line in it
    // must come from exercise.
    ASSERT_TRUE(janela->CriaArquivoRR());
    const QString caminho = TpJanelaMonitorECG::PastaArquivosRR() + QStringLiteral("/Intervalos R-R - Ana.txt");
    ASSERT_TRUE(QFileInfo::exists(caminho));

    std::atomic<bool> parar{false};
    std::atomic<int> escritas{0};
    // The thread is given the file object alone and never touches the window, which belongs to
    // this thread.
    TArquivoRR *arquivo = janela->ArquivoRR.get();
    // Calls without pause, also in phases that record nothing. Only calls that report a written
    // line are counted, so escritas can be compared with the lines in the file.
    std::thread aquisicao([&] {
        while (!parar.load()) {
            if (arquivo->Registra(800))
                escritas.fetch_add(1);
            std::this_thread::yield();
        }
    });
    // Waits until n more lines are written, yielding between looks. The 60 seconds of real time
    // only keep a stuck writer from hanging the test; the result says whether the lines came.
    const auto esperaMais = [&](int n) {
        const int alvo = escritas.load() + n;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (escritas.load() < alvo && std::chrono::steady_clock::now() < limite)
            std::this_thread::yield();
        return escritas.load() >= alvo;
    };
    // In training nothing is written.
    EXPECT_FALSE(arquivo->Registra(700));
    janela->SetFase(30);
    EXPECT_TRUE(esperaMais(20));
    janela->SetFase(40);
    EXPECT_TRUE(esperaMais(20));
    janela->SetFase(0);
    // Phase 0 closes the file while the other thread is still calling; from then on Registra
    // returns false.
    EXPECT_FALSE(arquivo->Aberto());
    const int antesDoFim = escritas.load();
    parar = true;
    aquisicao.join();
    EXPECT_EQ(escritas.load(), antesDoFim);

    const QList<QByteArray> linhas = Conteudo(caminho).split('\n');
    ASSERT_EQ(linhas.size(), antesDoFim + 1); // the last line feed ends the file
    EXPECT_TRUE(linhas.last().isEmpty());
    // Walks the file as a sequence: once the first line with 40 has appeared, a later 30 fails the
    // test, so the two phases form two unbroken blocks.
    int fase = 30, n30 = 0, n40 = 0;
    for (int i = 0; i + 1 < linhas.size(); ++i) {
        if (linhas[i] == "800;40;")
            fase = 40;
        ASSERT_EQ(linhas[i], fase == 30 ? QByteArray("800;30;") : QByteArray("800;40;")) << i;
        ++(fase == 30 ? n30 : n40);
    }
    // A line whose phase was read just before a change may still carry the earlier phase.
    EXPECT_GE(n30, 19);
    EXPECT_GE(n40, 19);
}

TEST_F(Fases, TheRRFileStaysInsideItsFolderAndAnEarlierFileIsKept)
{
    Paciente(QStringLiteral("../../x"));
    ASSERT_TRUE(janela->CriaArquivoRR());
    const QString pasta = TpJanelaMonitorECG::PastaArquivosRR();
    EXPECT_EQ(pasta, commonFolder() + QStringLiteral("/Vestrano/Kinvex/RR"));
    QDir rr(pasta);
    const QStringList primeiros = rr.entryList(QDir::Files);
    ASSERT_EQ(primeiros.size(), 1);
    const QString caminho = rr.filePath(primeiros[0]);
    // For the file this is the resolved folder that holds it, for the folder its own resolved
    // path. Equality proves the file lies directly inside, even if links or dots were involved.
    EXPECT_EQ(QFileInfo(caminho).canonicalPath(), QFileInfo(pasta).canonicalFilePath());
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(pasta).constData(), &st), 0);
    // The mask keeps the permission bits only: the folder is open to its owner alone, and the file
    // likewise, without the execute bit.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(caminho).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(QDir(commonFolder()).entryList(QStringList{QStringLiteral("*.txt")}, QDir::Files).isEmpty());

    // The first exam's lines; then a second and a third exam of the same patient.
    janela->ArquivoRR->GravaIntervalosRR = true;
    // Set on the file object directly, since a full phase change of the window isn't needed to
    // record a line.
    janela->ArquivoRR->Fase = 30;
    ASSERT_TRUE(janela->ArquivoRR->Registra(640));
    janela->ArquivoRR->Fecha();
    // The name is the same for the same patient, so the existing file is set aside under a dated
    // name before a new one opens.
    ASSERT_TRUE(janela->CriaArquivoRR());
    ASSERT_TRUE(janela->ArquivoRR->Registra(650));
    janela->ArquivoRR->Fecha();
    ASSERT_TRUE(janela->CriaArquivoRR());
    janela->ArquivoRR->Fecha();
    QStringList todos = rr.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(todos.size(), 3) << todos.join(u'|').toStdString();
    // The plain name belongs to the newest exam, the third, which recorded nothing.
    EXPECT_EQ(Conteudo(caminho), QByteArray());
    // Cuts the four characters of ".txt", leaving the stem the dated names are built on.
    const QString base = primeiros[0].chopped(4);
    QByteArrayList guardados;
    for (const QString &f : todos) {
        if (f == primeiros[0])
            continue;
        // A kept file is the stem, eight digits, six digits and an optional counter, which lets
        // several files of the same second coexist. The stem is escaped because it comes from a
        // patient's name and may hold characters with a meaning in patterns.
        EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(base) + QStringLiteral("-\\d{8}-\\d{6}(-\\d+)?\\.txt"))
                        .match(f)
                        .hasMatch())
            << f.toStdString();
        guardados << Conteudo(rr.filePath(f));
    }
    // Sorted by content, since the order of the dated names need not follow the order of the
    // exams.
    std::sort(guardados.begin(), guardados.end());
    EXPECT_EQ(guardados, (QByteArrayList{"640;30;\n", "650;30;\n"}));
}

TEST_F(Fases, ALinkInPlaceOfTheFileIsNeitherFollowedNorLost)
{
    Paciente(QStringLiteral("Bia"));
    QTemporaryDir fora;
    // The link's target lies in a separate temporary folder, so a write that went through the link
    // would show up there.
    const QString alvo = fora.filePath(QStringLiteral("alvo"));
    {
        // The inner scope closes the file, which flushes the text to disk before the target is
        // compared.
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intocado");
    }
    // CriaArquivoRR hasn't run yet, so the folder has to be made here to place the link in it.
    ASSERT_TRUE(QDir().mkpath(TpJanelaMonitorECG::PastaArquivosRR()));
    const QString caminho = TpJanelaMonitorECG::PastaArquivosRR() + QStringLiteral("/Intervalos R-R - Bia.txt");
    ASSERT_TRUE(QFile::link(alvo, caminho));
    ASSERT_TRUE(janela->CriaArquivoRR());
    // The path must now be a file of its own. The two comparisons at the end confirm it: the new
    // line is in it and the target still has its old text.
    EXPECT_FALSE(QFileInfo(caminho).isSymLink());
    janela->ArquivoRR->GravaIntervalosRR = true;
    janela->ArquivoRR->Fase = 40;
    ASSERT_TRUE(janela->ArquivoRR->Registra(900));
    janela->ArquivoRR->Fecha();
    EXPECT_EQ(Conteudo(alvo), QByteArray("intocado"));
    EXPECT_EQ(Conteudo(caminho), QByteArray("900;40;\n"));
}

TEST_F(Fases, AnUnusableRRFolderGivesOneErrorEntryAndThePhaseStillChanges)
{
    Paciente(QStringLiteral("Caio"));
    // Only the parent folders are made; the last level is left free for the file that blocks it.
    ASSERT_TRUE(QDir().mkpath(commonFolder() + QStringLiteral("/Vestrano/Kinvex")));
    {
        QFile bloqueio(TpJanelaMonitorECG::PastaArquivosRR()); // a file where the folder should be
        ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    }
    janela->SetFase(20);
    // Clears the entry of the change to training, so that the checks see only what the failed
    // creation and the later phases log.
    registro->Clear();
    EXPECT_FALSE(janela->CriaArquivoRR());
    EXPECT_FALSE(janela->ArquivoRR->Aberto());
    const auto erros = Erros();
    // One failure must give one error, and its text names the file, so a reader of the log can
    // tell which exam has no intervals.
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_TRUE(erros[0].message.contains(QStringLiteral("Intervalos R-R - Caio.txt"))) << erros[0].message.toStdString();
    // Exercise normally records intervals, but with no open file the phase changes all the same,
    // and so does the return to 0.
    janela->SetFase(30);
    EXPECT_EQ(janela->Fase, 30);
    janela->SetFase(0);
    EXPECT_EQ(janela->Fase, 0);
    EXPECT_EQ(Entradas(QStringLiteral("Ajustou a fase para nenhuma")), 1);
}

// ---- The rhythm blocks' context ----

// Feeds one whole block from a thread of its own, as the acquisition does, and has the window
// thread write it.
void UmBloco(TRitmoOnLine &ritmo)
{
    const auto &a = Amostragem();
    const int N = a.GetAmostrasPorBloco(), M = a.GetAmostrasPorMedia();
    std::thread aquisicao([&] {
        // All thirteen channels point at this one buffer of zeros, as the tests look at the
        // block's context and not at its signal.
        std::vector<std::int16_t> anel(std::size_t(N), 0);
        std::array<const std::int16_t *, 13> aneis;
        aneis.fill(anel.data());
        std::vector<std::int16_t> media(std::size_t(M), 0);
        std::array<const std::int16_t *, 13> medias;
        medias.fill(media.data());
        std::array<int, 13> sens{};
        std::array<float, 13> zeros{};
        for (int i = 0; i < N; ++i) {
            // Returns true for the sample that completes a block; the measurements are supplied at
            // that moment. They hold no phase, stage or speed, so those values in the file can
            // only come from the window.
            if (ritmo.AdicionaAmostra(aneis.data(), i)) {
                TMedidasBlocoRitmo m;
                m.Sensibilidade = sens.data();
                m.Medias = medias.data();
                m.AmpR = m.PTJ = m.NivelST = m.InclST = zeros.data();
                ritmo.DefineContextoBloco(m);
            }
        }
    });
    // Joining first guarantees that the block is complete and visible to this thread before it is
    // written.
    aquisicao.join();
    ritmo.GravaBloco();
}

TEST_F(Fases, RhythmBlocksCarryThePhaseManoeuvreAndTypedSpeedOfTheMomentTheyEnded)
{
    QTemporaryDir temporaria;
    // Stored in the global the window uses; TearDown deletes it. The folder is passed with its
    // trailing slash.
    pRitmoOnLine = new TRitmoOnLine(temporaria.path() + u'/');
    // Connects the window with the rhythm object, so that blocks fed from here on take their
    // context from it.
    janela->RegistraMonitorRitmo();
    pRitmoOnLine->Inicia(77);
    pRitmoOnLine->Habilita();
    config.TipoErgometro = 0;
    config.ControleAutomaticoEsteira = false;
    // Stops the test if the default changes, because the expected 8.04672 below is 5 mph *
    // 1.609344.
    ASSERT_EQ(config.UnidadeVelocidade, 0); // the settings' default: mph

    janela->SetFase(10);
    UmBloco(*pRitmoOnLine);
    // Moves from manoeuvre 1 to 2, so the second block has the same phase but code -4 instead of
    // -3.
    janela->pBotaoProximoEstagio->click(); // "Apnéia Insp."
    UmBloco(*pRitmoOnLine);
    janela->SetFase(20);
    janela->pEditVelocidade->setText(QStringLiteral("5"));
    janela->pEditInclinacao->setText(QStringLiteral("2,5"));
    UmBloco(*pRitmoOnLine);
    janela->pEditVelocidade->setText(QStringLiteral("rápido")); // no number: 0
    UmBloco(*pRitmoOnLine);
    ASSERT_EQ(pRitmoOnLine->NumeroBlocos(), 4);

    TRitmoOffLine leitor(*modulo, pRitmoOnLine->GetHandle(), pRitmoOnLine->NumeroBlocos());
    ASSERT_TRUE(leitor.Valido());
    struct Esperado {
        int fase, estagio;
        float velocidade, elevacao;
    };
    // One row per block fed above. The last differs from the third only in speed: the text without
    // a number gives 0, while the slope edit still holds 2,5.
    const Esperado esperados[] = {{10, -3, 0, 0}, {10, -4, 0, 0}, {20, -7, 8.04672f, 2.5f}, {20, -7, 0, 2.5f}};
    for (int n = 0; n < 4; ++n) {
        ASSERT_TRUE(leitor.LeBloco(n));
        EXPECT_EQ(leitor.NumeroExame(), 77);
        const TBlocoRitmo &b = leitor.Bloco();
        EXPECT_EQ(b.Fase, esperados[n].fase) << n;
        EXPECT_EQ(b.NumeroEstagio, esperados[n].estagio) << n;
        EXPECT_NEAR(b.Velocidade, esperados[n].velocidade, 1e-4) << n;
        EXPECT_FLOAT_EQ(b.Elevacao, esperados[n].elevacao) << n;
    }
}

TEST_F(Fases, APhaseChangeWithTheChronometerRunningInANewExamStartsTheRhythmCapture)
{
    QTemporaryDir temporaria;
    pRitmoOnLine = new TRitmoOnLine(temporaria.path() + u'/');
    janela->RegistraMonitorRitmo();
    pRitmoOnLine->Inicia(5);
    // The chronometer runs during both changes below, so the difference between them comes from
    // EstadoExame alone.
    janela->TimerCronometro->AjustarFiIntervalo(1000);
    ASSERT_TRUE(janela->TimerCronometro->Habilitar());
    janela->EstadoExame = 0;
    janela->SetFase(30);
    EXPECT_FALSE(pRitmoOnLine->Capturando());
    // The next phase is 40 and not 30 again, since a repeated phase would be ignored and couldn't
    // start anything.
    janela->EstadoExame = 10;
    janela->SetFase(40);
    EXPECT_TRUE(pRitmoOnLine->Capturando());
    janela->TimerCronometro->AjustarFbHabilitado(false);
}

// ---- Pages ----

TEST_F(Fases, TheLowerBarCentresItsPagesEachHalfTruncated)
{
    QWidget *centro = janela->pPanelBarraInferiorCentralizado;
    QFrame *barra = janela->pPanelBarraInferior;
    ASSERT_NE(centro, nullptr);
    ASSERT_EQ(centro->parentWidget(), barra);
    EXPECT_TRUE(centro->isAncestorOf(janela->pNotebookFases));
    struct Caso {
        int barra, centro, esquerda;
    };
    // Each width is halved on its own before subtracting: for 100 and 51 that is 50 - 25 = 25,
    // where halving the difference would give 24. A page wider than the bar gets a negative
    // position, 20 - 25 = -5, and is cut on both sides.
    const Caso casos[] = {{101, 50, 25}, {100, 51, 25}, {99, 51, 24}, {1200, 700, 250}, {40, 51, -5}};
    for (const Caso &c : casos) {
        centro->resize(c.centro, centro->height());
        barra->resize(c.barra, barra->height());
        // The bar's resize event, as the window's layout sends it when shown.
        QResizeEvent e(barra->size(), QSize(c.barra + 1, barra->height()));
        // The window is never shown in this test, so the event is sent by hand; sendEvent returns
        // only after it was handled, and the position can be checked at once.
        QApplication::sendEvent(barra, &e);
        EXPECT_EQ(centro->x(), c.esquerda) << c.barra << " " << c.centro;
        EXPECT_EQ(centro->width(), c.centro);
        // Only the height follows the bar; the width set above is kept.
        EXPECT_EQ(centro->height(), barra->height());
    }
}

TEST_F(Fases, PagesOfTheLowerBarAsPng)
{
    Ergometria(QStringLiteral("Bruce"), QStringLiteral("Normal"));
    janela->SituacaoErgometro = QStringLiteral("Ativa");
    janela->pEditNomeProtocolo->setText(QStringLiteral("Bruce"));
    janela->SetFase(10);
    janela->pLinhaControlaEsteira1->setText(TpJanelaMonitorECG::LinhaEsteira1(5.5, 10, 0.433, false));
    janela->EstagioAtual = 2;
    janela->AtualizaPainelEsteira(false, true, false, false, false);
    janela->pPanelVelManual->setText(TpJanelaMonitorECG::PainelVelocidadeManual(4.989, true));
    janela->pPanelElevManual->setText(QStringLiteral("10,0 %"));
    janela->VelocidadeOuCarga = 75;
    janela->AtualizaPainelCiclo();
    janela->pLabelRpm->setText(QStringLiteral("60 rpm"));
    janela->pPanelCargaManual->setText(QStringLiteral("75 W"));
    janela->pPanelCadenciaManual->setText(QStringLiteral("60 rpm"));
    janela->resize(1036, 744);
    for (int i = 0; i < janela->pNotebookFases->count(); ++i) {
        // Page 2 is the training page, whose labels and edits are filled by entering the phase.
        // The speed is typed afterwards, because entering would reset it to "0.0".
        if (i == 2) {
            janela->SetFase(20);
            janela->pEditVelocidade->setText(QStringLiteral("3,0"));
        }
        // SetFase may have chosen a page by itself, so the index is set after it to make sure page
        // i is the one saved.
        janela->pNotebookFases->setCurrentIndex(i);
        // Indexed by page number, so a page added to the notebook needs a name here too.
        static const char *nomes[] = {"pre-esforco", "esteira", "treino", "manual", "bike", "ciclo-manual"};
        const QString png = testsupport::saveWidgetPng(*janela->pNotebookFases,
                                                       QStringLiteral("fases-%1-%2").arg(i).arg(QLatin1String(nomes[i])));
        // Checks only that the picture was saved; its content is for a person to look at.
        EXPECT_TRUE(QFileInfo::exists(png)) << png.toStdString();
    }
}

} // namespace
