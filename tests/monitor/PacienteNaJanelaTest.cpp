// The main window's New and Open with the real patient dialog on a new database: the user
// registers a patient and starts a stress test, or picks a stored exam and opens it. The dialog
// and the anamnesis are answered through their controls as they show.

#include "devices/TEletro.h"
#include "devices/TWatchDog.h"
#include "monitor/FrmPaciente2.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "patients/TpFrmAnamnese.h"
#include "patients/TpFrmPaciente2.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/timer/LocalTime.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/ModalResult.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"
#include "records/TRitmoOnLine.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "reports/TpFrmLaudo.h"
#include "review/TCalculoVO2.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/devices/EletroTeste.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/PrintQString.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace platform::db;
namespace ui = platform::ui;

class PacienteNaJanela : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        if (HasFatalFailure())
            return;
        testemonitor::Amostragem();
        config = &testemonitor::MontaJanelaDoExame(janela, Modulo(), relogio, dirRitmo.path() + u'/', janelaWatchDog);
        InstalaFrmPaciente2(); // the dialog the program makes
        relogioLocal = platform::timer::SetLocalTimeSource(
            [] { return QDateTime(QDate(2026, 3, 9), QTime(7, 5, 4)); });
        tratadorAnterior = ui::SetExceptionHandler([this](QObject *, std::exception_ptr e) {
            erros.push_back(ui::ExceptionMessage(e));
        });
        janelasDeErro = std::make_unique<FechaJanelasDeErro>();
        // The anamnesis of a new stress test is confirmed as it comes.
        respondeAnamnese.Inicia();
    }
    void TearDown() override
    {
        respondeAnamnese.Para();
        espera.reset();
        if (janela) {
            janela->WatchDog.reset();
            janela.reset();
        }
        if (janelasDeErro)
            for (const QStringList &r : janelasDeErro->relatorios)
                ADD_FAILURE() << "database error window: " << r.join(' ').toStdString();
        janelasDeErro.reset();
        for (const QString &e : erros)
            ADD_FAILURE() << "error shown: " << e.toStdString();
        ui::SetExceptionHandler(tratadorAnterior);
        platform::timer::SetLocalTimeSource(relogioLocal);
        testemonitor::FechaJanelaDoExame(janela);
        NovaBase::TearDown();
    }

    // Runs `usuario` once on the patient dialog when it shows modally; a dialog it leaves open
    // is cancelled, so that the command returns.
    void NoDialogo(std::function<void(TpFrmPaciente2 &)> usuario)
    {
        espera = std::make_unique<QTimer>();
        espera->setInterval(5);
        QObject::connect(espera.get(), &QTimer::timeout, [this, usuario] {
            auto *d = qobject_cast<TpFrmPaciente2 *>(QApplication::activeModalWidget());
            if (d == nullptr)
                return;
            espera->stop();
            dialogoVisto = true;
            Atualiza();
            usuario(*d);
            Atualiza();
            if (d->isVisible() && d->ModalResult() == ui::mrNone)
                d->pBotaoCancelar->click();
        });
        espera->start();
    }
    static void Atualiza()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static void Clica(QPushButton *b)
    {
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        Atualiza();
    }
    static void Digita(QLineEdit *e, const QString &texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, texto);
        Atualiza();
    }
    int Inteiro(const QString &sql)
    {
        const auto linhas = Consulta(base, sql);
        if (linhas.empty())
            return -1;
        return std::get<std::int32_t>(linhas[0][0]);
    }

    testemonitor::JanelaWatchDogInerte janelaWatchDog;

    platform::timer::VirtualClock relogio;
    QTemporaryDir dirRitmo;
    TpFrmDialogoConfigGerais *config = nullptr;
    testemonitor::ConfirmaAnamneses respondeAnamnese;
    bool dialogoVisto = false;
    std::unique_ptr<QTimer> espera; // waits for the patient dialog
    testemonitor::Janela<> janela;
    platform::timer::LocalTimeSource relogioLocal;
    ui::ExceptionHandler tratadorAnterior;
    std::vector<QString> erros;
    std::unique_ptr<FechaJanelasDeErro> janelasDeErro;
};

TEST_F(PacienteNaJanela, NewRegistersThePatientTypedInTheDialogAndStartsAStressTestForIt)
{
    NoDialogo([](TpFrmPaciente2 &d) {
        // New shows the Dados page of an empty patient; the new-exam button waits for the save.
        EXPECT_FALSE(d.pBotaoNovoExame2->isEnabled());
        Digita(d.pDBEditNome, QStringLiteral("Marta Reis"));
        Digita(d.pDBEditDataNascimento, QStringLiteral("01/02/1966"));
        Digita(d.pDBEditRegistroClinico, QStringLiteral("PR-77"));
        d.pDBComboBoxSexo->setFocus();
        QTest::keyClick(d.pDBComboBoxSexo, Qt::Key_Down);
        ASSERT_EQ(d.pDBComboBoxSexo->currentText(), "Feminino");
        Clica(d.pBotaoSalvar);
        ASSERT_TRUE(d.PacienteSalvo);
        Clica(d.pBotaoNovoExame2);
    });
    janela->pMenuItemNovoClick();
    EXPECT_TRUE(dialogoVisto);
    EXPECT_EQ(pFrmPaciente2, nullptr); // the dialog is gone with its answer
    EXPECT_EQ(respondeAnamnese.vezes, 1);
    ASSERT_EQ(janela->EstadoExame, 10);
    EXPECT_FALSE(janela->WatchDog->SemExame);
    const int numero = Inteiro("SELECT NUMERO FROM PACIENTES WHERE NOME = 'Marta Reis' AND "
                               "DATANASCIMENTO = '1966-02-01' AND SEXO = 'Feminino' AND REGISTROCLINICO = 'PR-77'");
    ASSERT_GT(numero, 0) << "the patient was not stored as typed";
    EXPECT_EQ(Modulo().pClientDataSetExames.FieldByName("NumeroPaciente").AsInteger(), numero);
    EXPECT_TRUE(pErgometria->GetNovo());
    EXPECT_FALSE(Modulo().ECGRepouso);
    EXPECT_EQ(pErgometria->GetDcmPatientName(), QByteArray("Marta Reis"));

    // The exam is the patient's once saved.
    janela->SetEstadoExame(30);
    janela->SalvaExame(true);
    ASSERT_FALSE(janela->SalvamentoRecusado);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT NUMEROPACIENTE FROM EXAMES WHERE NUMEROEXAME = %1")
                          .arg(pErgometria->GetNumeroExame())),
              numero);
}

TEST_F(PacienteNaJanela, OpenOpensTheExamChosenInTheDialog)
{
    Executa(base, {
        "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (1, 'Ana Souza', '1960-01-01', 'Feminino')",
        "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (2, 'Carlos Pinto', '1970-05-05', 'Masculino')",
        "ALTER SEQUENCE NUMERO_PROXIMO_PACIENTE RESTART WITH 2",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA) VALUES (10, 'ERGOMETRIA', 1, 110, '2020-01-10')",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA) VALUES (11, 'ERGOMETRIA', 2, 111, '2021-02-11')",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA) VALUES (12, 'ERGOMETRIA', 2, 112, '2022-03-12')",
        "INSERT INTO ERGOMETRIAS (NUMEROEXAME, IDADE) VALUES (10, 60)",
        "INSERT INTO ERGOMETRIAS (NUMEROEXAME, IDADE) VALUES (11, 50)",
        "INSERT INTO ERGOMETRIAS (NUMEROEXAME, IDADE) VALUES (12, 51)",
        "ALTER SEQUENCE NUMERO_PROXIMO_EXAME RESTART WITH 20",
    });
    NoDialogo([this](TpFrmPaciente2 &d) {
        // The search box takes the user to the patient; a click on the older exam's row.
        Digita(d.pEditNomePacienteSelecionado, QStringLiteral("Car"));
        ASSERT_EQ(Modulo().pClientDataSetPacientes.FieldByName("Nome").AsString(), "Carlos Pinto");
        auto &exames = Modulo().pClientDataSetExamesPaciente;
        ASSERT_EQ(exames.RecordCount(), 2);
        ASSERT_TRUE(exames.Locate("NUMEROEXAME", 11));
        const QModelIndex linha = d.pDBGridExames->model()->index(exames.RecNo() - 1, 0);
        exames.First();
        if (exames.FieldByName("NUMEROEXAME").AsInteger() == 11)
            exames.Last(); // the click must be what chooses it
        QTest::mouseClick(d.pDBGridExames->viewport(), Qt::LeftButton, {}, d.pDBGridExames->visualRect(linha).center());
        Atualiza();
        ASSERT_EQ(exames.FieldByName("NUMEROEXAME").AsInteger(), 11);
        Clica(d.pBotaoSelecionarExame);
    });
    janela->pMenuItemAbrirClick();
    EXPECT_TRUE(dialogoVisto);
    EXPECT_EQ(respondeAnamnese.vezes, 0);
    ASSERT_EQ(janela->EstadoExame, 20);
    EXPECT_EQ(pErgometria->GetNumeroExame(), 11);
    EXPECT_FALSE(pErgometria->GetNovo());
    EXPECT_EQ(pRitmoOnLine->NumeroExame(), 11);
    EXPECT_EQ(Modulo().pClientDataSetPacientes.FieldByName("Nome").AsString(), "Carlos Pinto");
}

} // namespace
