// The patient dialog on the embedded engine, driven as a user drives it: a database from the
// shipped creation script with a few patients and exams, the data module's rules underneath,
// message boxes scripted, "today" set. What a case stores is read back from the database.

#include "tests/records/DataModuleFixture.h"

#include "patients/TpFrmPaciente2.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/text/Errors.h"
#include "platform/text/StringTable.h"
#include "records/TErgometria.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "records/TPaciente.h"
#include "records/TRitmoOnLine.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform::db;
using platform::text::StrId;
using platform::ui::mrNo;
using platform::ui::mrYes;
using testsupport::ScriptedMessageBoxes;

namespace {

constexpr int FicouAberto = 999; // the test ended a dialog the user left open

// The exam record needs the sampling constants of the run.
void Valores()
{
    try {
        TValoresProporcionaisAAmostragem::Instancia();
    } catch (...) {
        TValoresProporcionaisAAmostragem::CriaInstancia(600);
    }
}

class Paciente2 : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        if (HasFatalFailure())
            return;
        Executa(base, {
            "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO, REGISTROCLINICO) "
            "VALUES (1, 'Ana Souza', '1960-01-01', 'Feminino', 'P1')",
            "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (2, 'Bruno Lima', '1970-05-05', 'Masculino')",
            "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (3, 'Silas Ramos', '1980-03-03', 'Masculino')",
            "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (4, 'Silva Neto', '1955-07-07', 'Masculino')",
            "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO) VALUES (5, 'Zeca Sem Sexo', '1990-09-09')",
            "ALTER SEQUENCE NUMERO_PROXIMO_PACIENTE RESTART WITH 5",
            "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA) "
            "VALUES (10, 'ERGOMETRIA', 1, 110, '2020-01-10')",
            "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA) "
            "VALUES (11, 'ERGOMETRIA', 1, 111, '2021-02-11')",
            "INSERT INTO ERGOMETRIAS (NUMEROEXAME) VALUES (10)",
            "INSERT INTO ERGOMETRIAS (NUMEROEXAME) VALUES (11)",
            "ALTER SEQUENCE NUMERO_PROXIMO_EXAME RESTART WITH 20",
        });
        ASSERT_NO_FATAL_FAILURE(Conecta());
        erros = std::make_unique<FechaJanelasDeErro>();
        RegistraExclusaoDeExames(Modulo());
        paciente = std::make_unique<TPaciente>(Modulo());
        pPaciente = paciente.get();
        Valores();
        ritmo = std::make_unique<TRitmoOnLine>(dirRitmo.path() + u'/');
        ergometria = std::make_unique<TErgometria>(Modulo(), nullptr, ritmo.get());
        pErgometria = ergometria.get();
    }
    void TearDown() override
    {
        pErgometria = nullptr;
        ergometria.reset();
        ritmo.reset();
        pPaciente = nullptr;
        paciente.reset();
        pFrmDialogoConfigGerais = nullptr;
        configuracoes.reset();
        if (erros && !esperaErros)
            erros->FalhaPorCadaRelatorio();
        erros.reset();
        NovaBase::TearDown();
    }

    // Runs an entry of the dialog; `usuario` acts once it shows modally. A dialog the user left
    // open is ended with FicouAberto.
    void Roda(TpFrmPaciente2 &d, const std::function<void()> &entrada, const std::function<void()> &usuario)
    {
        bool agiu = false;
        QTimer::singleShot(0, &d, [&] {
            agiu = true;
            d.activateWindow();
            if (!QTest::qWaitForWindowActive(&d))
                ADD_FAILURE() << "the dialog did not become active";
            Atualiza();
            usuario();
            Atualiza();
            if (d.isVisible() && d.ModalResult() == platform::ui::mrNone)
                d.done(FicouAberto);
        });
        entrada();
        EXPECT_TRUE(agiu);
    }
    // Lets the rules that follow the datasets run.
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
        for (QChar c : texto) {
            if (c.unicode() < 128)
                QTest::keyClick(e, char(c.unicode()));
            else // accented letters as a keyboard layout gives them
                QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Types a new patient on the Dados page.
    static void Preenche(TpFrmPaciente2 &d, const QString &nome, const QString &nascimento, const QString &registro = "R1")
    {
        Digita(d.pDBEditNome, nome);
        Digita(d.pDBEditDataNascimento, nascimento);
        Digita(d.pDBEditRegistroClinico, registro);
    }
    std::unique_ptr<TpFrmPaciente2> Dialogo()
    {
        auto d = std::make_unique<TpFrmPaciente2>(nullptr);
        d->Agora = [] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); };
        return d;
    }
    void AssociarWorklist(bool associar)
    {
        configuracoes = std::make_unique<TpFrmDialogoConfigGerais>();
        configuracoes->AssociarWorklist = associar;
        pFrmDialogoConfigGerais = configuracoes.get();
    }
    TClientDataSet &Pacientes() { return Modulo().pClientDataSetPacientes; }
    QString NomeAtual() { return Pacientes().FieldByName("Nome").AsString(); }
    QStringList Coluna(const char *sql)
    {
        QStringList valores;
        for (const Row &r : Consulta(base, QString::fromUtf8(sql)))
            valores << (std::holds_alternative<QString>(r[0])        ? std::get<QString>(r[0])
                        : std::holds_alternative<std::int32_t>(r[0]) ? QString::number(std::get<std::int32_t>(r[0]))
                                                                     : QString());
        return valores;
    }

    std::unique_ptr<FechaJanelasDeErro> erros;
    bool esperaErros = false;
    std::unique_ptr<TPaciente> paciente;
    QTemporaryDir dirRitmo;
    std::unique_ptr<TRitmoOnLine> ritmo;
    std::unique_ptr<TErgometria> ergometria;
    std::unique_ptr<TpFrmDialogoConfigGerais> configuracoes;
};

TEST_F(Paciente2, AMissingNameBirthDateOrSexIsRefusedWithTheFocusWhereItIsMissing)
{
    struct Caso {
        const char *nome, *nascimento;
        bool semSexo;
        const char *foco;
    } casos[] = {
        {"", "01/02/1980", false, "pDBEditNome"},
        {"Carla Dias", "", false, "pDBEditDataNascimento"},
        {"Carla Dias", "01/02/1980", true, "pDBEditDataNascimento"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.nome) + "/" + c.nascimento);
        auto d = Dialogo();
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(26887), "Kinvex", platform::ui::mrOk);
        Roda(*d, [&] { d->NovoPaciente(); }, [&] {
            Preenche(*d, QString::fromUtf8(c.nome), QString::fromUtf8(c.nascimento));
            if (c.semSexo)
                d->pDBComboBoxSexo->setCurrentIndex(-1);
            Clica(d->pBotaoSalvar);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), c.foco);
            EXPECT_FALSE(d->PacienteSalvo);
            EXPECT_FALSE(d->pBotaoNovoExame2->isEnabled());
            Clica(d->pBotaoCancelar);
        });
        EXPECT_EQ(d->ModalResult(), platform::ui::mrCancel);
        EXPECT_EQ(Conta("PACIENTES"), 5);
    }
}

TEST_F(Paciente2, TheClinicalRegisterIsRequiredOnlyWhenExamsCannotBeAssociatedWithoutAWorklist)
{
    for (bool associar : {false, true}) {
        SCOPED_TRACE(associar);
        AssociarWorklist(associar);
        auto d = Dialogo();
        ScriptedMessageBoxes caixas;
        if (!associar)
            caixas.Expect(StrId(26889), "Kinvex", platform::ui::mrOk);
        Roda(*d, [&] { d->NovoPaciente(); }, [&] {
            Preenche(*d, associar ? "Carla Dias" : "Dora Dias", "01/02/1980", "");
            Clica(d->pBotaoSalvar);
            if (!associar) {
                EXPECT_EQ(QApplication::focusWidget(), d->pDBEditRegistroClinico);
            }
            EXPECT_EQ(d->PacienteSalvo, associar);
            if (!associar)
                Clica(d->pBotaoCancelar);
        });
    }
    EXPECT_EQ(Coluna("SELECT NOME FROM PACIENTES WHERE NUMERO > 5"), QStringList{"Carla Dias"});
}

TEST_F(Paciente2, ABirthDateOfTodayIsRefusedAndYesterdayIsStored)
{
    for (const char *nascimento : {"17/12/2026", "16/12/2026"}) {
        SCOPED_TRACE(nascimento);
        const bool hoje = QByteArray(nascimento).startsWith("17");
        auto d = Dialogo();
        ScriptedMessageBoxes caixas;
        if (hoje)
            caixas.Expect(StrId(26888), "Kinvex", platform::ui::mrOk);
        Roda(*d, [&] { d->NovoPaciente(); }, [&] {
            Preenche(*d, "Bebê Novo", nascimento);
            Clica(d->pBotaoSalvar);
            EXPECT_EQ(d->PacienteSalvo, !hoje);
            if (!hoje) {
                // Stored: only OK or an exam start ends the dialog now.
                EXPECT_FALSE(d->pBotaoCancelar->isEnabled());
                EXPECT_FALSE(d->pBotaoSalvar->isEnabled());
                EXPECT_TRUE(d->pBotaoOk->isEnabled());
                EXPECT_TRUE(d->pBotaoNovoExame2->isEnabled());
                Clica(d->pBotaoOk);
            } else {
                Clica(d->pBotaoCancelar);
            }
        });
        EXPECT_EQ(d->ModalResult(), hoje ? platform::ui::mrCancel : platform::ui::mrOk);
        EXPECT_EQ(Coluna("SELECT CAST(DATANASCIMENTO AS VARCHAR(10)) FROM PACIENTES WHERE NUMERO > 5"),
                  hoje ? QStringList{} : QStringList{"2026-12-16"});
    }
}

// The patient is read back by isql-fb: the accented name is stored as Windows-1252 bytes.
TEST_F(Paciente2, ASavedPatientIsStoredAsTypedInWindows1252)
{
    auto d = Dialogo();
    Roda(*d, [&] { d->NovoPaciente(); }, [&] {
        Preenche(*d, QString::fromUtf8("João Conceição"), "02/03/1981", "PR-9");
        d->pDBComboBoxSexo->setFocus();
        QTest::keyClick(d->pDBComboBoxSexo, Qt::Key_Down);
        ASSERT_EQ(d->pDBComboBoxSexo->currentText(), "Feminino");
        Digita(d->pDBEditCidade, QString::fromUtf8("São Paulo"));
        Clica(d->pBotaoSalvar);
        EXPECT_TRUE(d->PacienteSalvo);
        testsupport::saveWidgetPng(*d, QStringLiteral("paciente-dados"));
        Clica(d->pBotaoOk);
    });
    EXPECT_EQ(d->ModalResult(), platform::ui::mrOk);
    d.reset();
    Modulo().DesconectaBaseDeDados(); // the embedded engine: one process per file
    QFile sql(dirRitmo.path() + "/consulta.sql");
    ASSERT_TRUE(sql.open(QIODevice::WriteOnly));
    sql.write("SET LIST ON;\nSELECT NUMERO, NOME, DATANASCIMENTO, SEXO, REGISTROCLINICO, CIDADE FROM PACIENTES "
              "WHERE NUMERO = 6;\n");
    sql.close();
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb", {"-q", "-user", "SYSDBA", "-i", sql.fileName(), base});
    ASSERT_TRUE(isql.waitForFinished(60000));
    const QByteArray saida = isql.readAll();
    EXPECT_TRUE(saida.contains("Jo\xe3o Concei\xe7\xe3o")) << saida.toStdString();
    EXPECT_TRUE(saida.contains("S\xe3o Paulo")) << saida.toStdString();
    EXPECT_TRUE(saida.contains("1981-03-02")) << saida.toStdString();
    EXPECT_TRUE(saida.contains("Feminino")) << saida.toStdString();
    EXPECT_TRUE(saida.contains("PR-9")) << saida.toStdString();
}

TEST_F(Paciente2, ADuplicateAnsweredYesTakesTheStoredPatientWhereverItWasStored)
{
    // In the list read when the dialog opened, and stored by another workstation afterwards.
    for (bool depois : {false, true}) {
        SCOPED_TRACE(depois);
        auto d = Dialogo();
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(26883), StrId(49941), mrYes);
        const int antes = Conta("PACIENTES") + (depois ? 1 : 0);
        Roda(*d, [&] { d->AbrirPaciente(); }, [&] {
            if (depois)
                Executa(base, {"INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) "
                               "VALUES (40, 'Outra Estacao', '1966-06-06', 'Masculino')"});
            Clica(d->pBotaoNovoPaciente);
            if (depois)
                Preenche(*d, "Outra Estacao", "06/06/1966");
            else
                Preenche(*d, "Silas Ramos", "03/03/1980");
            Clica(d->pBotaoSalvar);
            EXPECT_TRUE(d->PacienteSalvo);
            EXPECT_EQ(NomeAtual(), depois ? "Outra Estacao" : "Silas Ramos");
            EXPECT_EQ(Pacientes().FieldByName("Numero").AsInteger(), depois ? 40 : 3);
            EXPECT_FALSE(d->pBotaoSalvar->isEnabled());
            EXPECT_TRUE(d->pBotaoOk->isEnabled());
            Clica(d->pBotaoOk);
        });
        EXPECT_EQ(d->ModalResult(), platform::ui::mrOk);
        EXPECT_EQ(Conta("PACIENTES"), antes);
        EXPECT_EQ(Pacientes().ChangeCount(), 0);
    }
}

TEST_F(Paciente2, ADuplicateAnsweredNoKeepsTheTypedDataForCorrection)
{
    auto d = Dialogo();
    ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(26883), StrId(49941), mrNo);
    Roda(*d, [&] { d->AbrirPaciente(); }, [&] {
        Clica(d->pBotaoNovoPaciente);
        Preenche(*d, "Silas Ramos", "03/03/1980", "X-1");
        Clica(d->pBotaoSalvar);
        EXPECT_FALSE(d->PacienteSalvo);
        EXPECT_EQ(d->pDBEditNome->text(), "Silas Ramos");
        EXPECT_EQ(d->pDBEditRegistroClinico->text(), "X-1");
        // Corrected, it is stored.
        Digita(d->pDBEditNome, "Silas Ramos Filho");
        Clica(d->pBotaoSalvar);
        EXPECT_TRUE(d->PacienteSalvo);
        Clica(d->pBotaoOk);
    });
    EXPECT_EQ(Coluna("SELECT NOME FROM PACIENTES WHERE REGISTROCLINICO = 'X-1'"), QStringList{"Silas Ramos Filho"});
}

TEST_F(Paciente2, ARefusalThatIsNoDuplicateGoesToTheErrorWindow)
{
    Executa(base, {"CREATE EXCEPTION TESTE_RECUSA 'refused by the test'",
                   "CREATE TRIGGER TESTE_PACIENTES FOR PACIENTES BEFORE INSERT AS BEGIN EXCEPTION TESTE_RECUSA; END"});
    esperaErros = true;
    auto d = Dialogo();
    ScriptedMessageBoxes caixas; // no 26883
    Roda(*d, [&] { d->NovoPaciente(); }, [&] {
        Preenche(*d, "Recusado Pelo Banco", "01/01/1970");
        Clica(d->pBotaoSalvar);
        EXPECT_FALSE(d->PacienteSalvo);
        EXPECT_FALSE(d->GravacaoRecusada);
        Clica(d->pBotaoCancelar);
    });
    ASSERT_EQ(erros->relatorios.size(), 1u);
    EXPECT_TRUE(erros->relatorios.front().join(' ').contains("refused by the test"))
        << erros->relatorios.front().join(' ').toStdString();
    EXPECT_EQ(codigosSaida.size(), 1u); // the error window's end of the program, recorded
    EXPECT_TRUE(caixas.Shown().empty());
}

TEST_F(Paciente2, RestingEcgOnDadosSavesFirstAndAFailingSaveDoesNothingElse)
{
    for (bool valido : {true, false}) {
        SCOPED_TRACE(valido);
        auto d = Dialogo();
        ScriptedMessageBoxes caixas;
        if (!valido)
            caixas.Expect(StrId(26888), "Kinvex", platform::ui::mrOk);
        Roda(*d, [&] { d->NovoPaciente(); }, [&] {
            Preenche(*d, valido ? "Elisa Repouso" : "Flavia Recusada", valido ? "05/05/1975" : "18/12/2026");
            Clica(d->pBotaoECGRepouso2);
        });
        EXPECT_EQ(d->ModalResult(), valido ? TpFrmPaciente2::ResultadoECGRepouso : FicouAberto);
        EXPECT_EQ(Modulo().pClientDataSetExames.Active(), valido);
        EXPECT_EQ(Coluna("SELECT NOME FROM PACIENTES WHERE NUMERO > 5"), QStringList{"Elisa Repouso"});
        Modulo().pClientDataSetExames.Close();
        Pacientes().Cancel();
        Pacientes().CancelUpdates();
    }
}

TEST_F(Paciente2, LeavingDadosWithChangesAndAFailingSaveKeepsTheDadosPage)
{
    auto d = Dialogo();
    ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(26882), StrId(26881), mrYes).Expect(StrId(26887), "Kinvex", platform::ui::mrOk);
    Roda(*d, [&] { d->AbrirPaciente(); }, [&] {
        QTabBar *abas = d->pPageControlPaciente->tabBar();
        QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(TpFrmPaciente2::PaginaDados).center());
        ASSERT_EQ(d->pPageControlPaciente->currentIndex(), TpFrmPaciente2::PaginaDados);
        Digita(d->pDBEditNome, "");
        EXPECT_TRUE(d->DadosAlterados);
        QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(TpFrmPaciente2::PaginaAbrir).center());
        Atualiza();
        EXPECT_EQ(d->pPageControlPaciente->currentIndex(), TpFrmPaciente2::PaginaDados);
        EXPECT_TRUE(d->DadosAlterados);
        Clica(d->pBotaoCancelar);
    });
    EXPECT_EQ(Coluna("SELECT NOME FROM PACIENTES WHERE NUMERO = 1"), QStringList{"Ana Souza"});
}

TEST_F(Paciente2, OkWithUnsavedChangesAsksAndSavesTheEditedPatient)
{
    auto d = Dialogo();
    ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(26882), StrId(26881), mrYes);
    Roda(*d, [&] { d->AbrirPaciente(); }, [&] {
        QTabBar *abas = d->pPageControlPaciente->tabBar();
        QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(TpFrmPaciente2::PaginaDados).center());
        ASSERT_EQ(d->pPageControlPaciente->currentIndex(), TpFrmPaciente2::PaginaDados);
        EXPECT_EQ(d->NomeSelecionado, "Ana Souza");
        EXPECT_EQ(d->DataNascimentoSelecionada, "01/01/1960");
        EXPECT_FALSE(d->pBotaoSalvar->isEnabled());
        Digita(d->pDBEditCidade, "Recife");
        EXPECT_TRUE(d->pBotaoSalvar->isEnabled());
        Clica(d->pBotaoOk);
    });
    EXPECT_EQ(d->ModalResult(), platform::ui::mrOk);
    EXPECT_TRUE(d->NomeSelecionado.isEmpty());
    EXPECT_EQ(Coluna("SELECT CIDADE FROM PACIENTES WHERE NUMERO = 1"), QStringList{"Recife"});
    EXPECT_EQ(Conta("PACIENTES"), 5);
}

TEST_F(Paciente2, WithoutPermissionNoNewExamButtonIsEverEnabled)
{
    auto d = Dialogo();
    d->PermiteNovoExame = false;
    auto nenhum = [&] {
        for (QPushButton *b : {d->pBotaoNovoExame, d->pBotaoECGRepouso, d->pBotaoNovoExame2, d->pBotaoECGRepouso2})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    };
    Roda(*d, [&] { d->AbrirPaciente(); }, [&] {
        nenhum();
        Clica(d->pBotaoNovoPaciente);
        Preenche(*d, "Fabio Sem Exame", "01/01/1977");
        nenhum();
        Clica(d->pBotaoSalvar);
        EXPECT_TRUE(d->PacienteSalvo);
        nenhum();
        Clica(d->pBotaoOk);
    });
    auto w = Dialogo();
    w->PermiteNovoExame = false;
    Roda(*w, [&] { w->PacienteDaWorklist("Gil Worklist", "01/01/1950", "M", "W1", false); }, [&] {
        for (QPushButton *b : {w->pBotaoNovoExame2, w->pBotaoECGRepouso2})
            EXPECT_FALSE(b->isEnabled());
        Clica(w->pBotaoCancelar);
    });
}

TEST_F(Paciente2, TypingSearchesAndTheProgramsTextDoesNot)
{
    auto d = Dialogo();
    Roda(*d, [&] { d->AbrirPaciente(); }, [&] {
        EXPECT_EQ(d->pEditNomePacienteSelecionado->text(), "Ana Souza");
        EXPECT_EQ(Modulo().pClientDataSetExamesPaciente.RecordCount(), 2);
        d->pEditNomePacienteSelecionado->setFocus();
        d->pEditNomePacienteSelecionado->selectAll();
        QTest::keyClicks(d->pEditNomePacienteSelecionado, "Sil");
        EXPECT_EQ(NomeAtual(), "Silas Ramos");
        EXPECT_EQ(Modulo().pClientDataSetExamesPaciente.RecordCount(), 0);
        // The program's text searches nothing.
        d->pEditNomePacienteSelecionado->setText("Zeca");
        EXPECT_EQ(NomeAtual(), "Silas Ramos");
        testsupport::saveWidgetPng(*d, QStringLiteral("paciente-abrir"));
        Clica(d->pBotaoOk);
    });
    EXPECT_EQ(d->ModalResult(), platform::ui::mrOk);
    EXPECT_EQ(NomeAtual(), "Silas Ramos");
}

TEST_F(Paciente2, AWorklistPatientStartsStoredOrNewWithItsIdentityLocked)
{
    struct Caso {
        bool existe;
        const char *sexo;
        const char *sexoGuardado;
    } casos[] = {{true, "F", "Feminino"}, {false, "M", "Masculino"}, {false, "F", "Feminino"}, {false, "X", "Masculino"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.existe ? "stored " : "new ") + c.sexo);
        auto d = Dialogo();
        if (c.existe) {
            Pacientes().SetCommandText("SELECT * FROM PACIENTES ORDER BY NOME,DATANASCIMENTO");
            Pacientes().Open();
            ASSERT_TRUE(paciente->Localiza("Ana Souza", "01/01/1960"));
        }
        Roda(*d, [&] { d->PacienteDaWorklist("Hugo Worklist", "31/12/1949", c.sexo, "W9", c.existe); }, [&] {
            EXPECT_FALSE(d->pPageControlPaciente->isTabVisible(TpFrmPaciente2::PaginaAbrir));
            EXPECT_EQ(d->pPageControlPaciente->currentIndex(), TpFrmPaciente2::PaginaDados);
            EXPECT_EQ(d->PacienteSalvo, c.existe);
            EXPECT_EQ(d->pBotaoOk->isEnabled(), c.existe);
            EXPECT_EQ(d->pBotaoSalvar->isEnabled(), !c.existe);
            EXPECT_TRUE(d->pBotaoCancelar->isEnabled());
            EXPECT_TRUE(d->pBotaoNovoExame2->isEnabled());
            EXPECT_TRUE(d->pDBEditNome->isReadOnly());
            EXPECT_TRUE(d->pDBEditDataNascimento->isReadOnly());
            EXPECT_TRUE(d->pDBEditRegistroClinico->isReadOnly());
            EXPECT_FALSE(d->pDBEditRG->isReadOnly());
            EXPECT_FALSE(d->pDBEditCPF->isReadOnly());
            EXPECT_FALSE(d->pDBComboBoxSexo->isEnabled());
            EXPECT_EQ(Pacientes().FieldByName("Sexo").AsString(), c.existe ? "Feminino" : c.sexoGuardado);
            if (!c.existe) {
                EXPECT_EQ(NomeAtual(), "Hugo Worklist");
                EXPECT_EQ(Pacientes().FieldByName("DataNascimento").AsDateTime().date(), QDate(1949, 12, 31));
                EXPECT_EQ(Pacientes().FieldByName("RegistroClinico").AsString(), "W9");
            }
            Clica(d->pBotaoCancelar);
        });
        EXPECT_EQ(d->ModalResult(), platform::ui::mrCancel);
        Pacientes().Close();
    }
    // A birth date that is not a date is a conversion error, and nothing is started.
    auto d = Dialogo();
    EXPECT_THROW(d->PacienteDaWorklist("Ivo", "31/02/19x9", "M", "", false), platform::EConvertError);
    EXPECT_FALSE(Pacientes().Active() && Pacientes().State() == TDataSetState::dsInsert);
}

TEST_F(Paciente2, OpeningAndDeletingTheChosenExam)
{
    // "Abrir exame": the exams filtered to that exam with its tables open.
    {
        auto d = Dialogo();
        Roda(*d, [&] { d->AbrirPaciente(); }, [&] {
            ASSERT_TRUE(Modulo().pClientDataSetExamesPaciente.Locate("NUMEROEXAME", 11));
            Clica(d->pBotaoSelecionarExame);
        });
        EXPECT_EQ(d->ModalResult(), TpFrmPaciente2::ResultadoAbrirExame);
        auto &exames = Modulo().pClientDataSetExames;
        ASSERT_TRUE(exames.Active());
        EXPECT_EQ(exames.RecordCount(), 1);
        EXPECT_EQ(exames.FieldByName("NumeroExame").AsInteger(), 11);
        EXPECT_TRUE(Modulo().pClientDataSetErgometrias.Active());
        EXPECT_EQ(Modulo().pClientDataSetErgometrias.FieldByName("NumeroExame").AsInteger(), 11);
        exames.Close();
    }
    // "Deletar exame" answered No deletes nothing; "Abrir exame" then opens the exam chosen.
    {
        auto d = Dialogo();
        ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::LoadStr(49934) + "110?", StrId(49941), mrNo);
        Roda(*d, [&] { d->AbrirPaciente(); }, [&] {
            ASSERT_TRUE(Modulo().pClientDataSetExamesPaciente.Locate("NUMEROEXAME", 10));
            Clica(d->pBotaoDeletarExame);
            EXPECT_FALSE(Modulo().pClientDataSetExames.Active());
            EXPECT_EQ(Modulo().pClientDataSetExamesPaciente.RecordCount(), 2);
            ASSERT_TRUE(Modulo().pClientDataSetExamesPaciente.Locate("NUMEROEXAME", 11));
            Clica(d->pBotaoSelecionarExame);
        });
        EXPECT_EQ(d->ModalResult(), TpFrmPaciente2::ResultadoAbrirExame);
        EXPECT_EQ(Modulo().pClientDataSetExames.FieldByName("NumeroExame").AsInteger(), 11);
        Modulo().pClientDataSetExames.Close();
    }
    EXPECT_EQ(Conta("EXAMES"), 2);
    // Answered Yes, the exam goes with its rows and the list follows.
    {
        auto d = Dialogo();
        ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::LoadStr(49934) + "110?", StrId(49941), mrYes);
        Roda(*d, [&] { d->AbrirPaciente(); }, [&] {
            ASSERT_TRUE(Modulo().pClientDataSetExamesPaciente.Locate("NUMEROEXAME", 10));
            Clica(d->pBotaoDeletarExame);
            EXPECT_EQ(Modulo().pClientDataSetExamesPaciente.RecordCount(), 1);
            Clica(d->pBotaoCancelar);
        });
    }
    EXPECT_EQ(Coluna("SELECT NUMEROEXAME FROM EXAMES"), QStringList{"11"});
    EXPECT_EQ(Conta("ERGOMETRIAS WHERE NUMEROEXAME = 10"), 0);
}

TEST_F(Paciente2, APatientWithoutExamsHasNoExamToOpenOrDelete)
{
    auto d = Dialogo();
    Roda(*d, [&] { d->AbrirPaciente(); }, [&] {
        EXPECT_TRUE(d->pBotaoSelecionarExame->isEnabled());
        // A click on the patient's row.
        ASSERT_TRUE(Pacientes().Locate("Nome", QString("Bruno Lima")));
        const QModelIndex linha = d->pDBGridSelecaoPaciente->model()->index(Pacientes().RecNo() - 1, 0);
        QTest::mouseClick(d->pDBGridSelecaoPaciente->viewport(), Qt::LeftButton, {},
                          d->pDBGridSelecaoPaciente->visualRect(linha).center());
        Atualiza();
        EXPECT_EQ(d->pEditNomePacienteSelecionado->text(), "Bruno Lima");
        EXPECT_FALSE(d->pBotaoSelecionarExame->isEnabled());
        EXPECT_FALSE(d->pBotaoDeletarExame->isEnabled());
        EXPECT_FALSE(d->pDBGridExames->isEnabled());
        EXPECT_TRUE(d->pBotaoNovoExame->isEnabled());
        Clica(d->pBotaoCancelar);
    });
}

TEST_F(Paciente2, NewExamStartsForTheCurrentPatientUnlessItHasNoSex)
{
    auto d = Dialogo();
    ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(26885), "Kinvex", platform::ui::mrOk);
    Roda(*d, [&] { d->AbrirPaciente(); }, [&] {
        ASSERT_TRUE(Pacientes().Locate("Nome", QString("Zeca Sem Sexo")));
        Clica(d->pBotaoNovoExame);
        EXPECT_EQ(d->ModalResult(), platform::ui::mrNone);
        ASSERT_TRUE(Pacientes().Locate("Nome", QString("Bruno Lima")));
        Clica(d->pBotaoNovoExame);
    });
    EXPECT_EQ(d->ModalResult(), TpFrmPaciente2::ResultadoNovoExame);
    EXPECT_EQ(Modulo().pClientDataSetExames.Filter(), "TipoExame = 'ERGOMETRIA'");
    EXPECT_EQ(NomeAtual(), "Bruno Lima");
}

TEST_F(Paciente2, DeletingAPatientAnsweredNoLeavesEverythingAndYesTakesItsExams)
{
    auto d = Dialogo();
    ScriptedMessageBoxes caixas;
    caixas.Expect(platform::text::LoadStr(49938) + platform::text::LoadStr(49937) + platform::text::LoadStr(49936),
                  StrId(49941), mrNo);
    Roda(*d, [&] { d->AbrirPaciente(); }, [&] {
        Clica(d->pBotaoDeletarPaciente);
        EXPECT_FALSE(Modulo().pClientDataSetExames.Active());
        EXPECT_EQ(NomeAtual(), "Ana Souza");
        ASSERT_TRUE(Modulo().pClientDataSetExamesPaciente.Locate("NUMEROEXAME", 11));
        Clica(d->pBotaoSelecionarExame);
    });
    EXPECT_EQ(d->ModalResult(), TpFrmPaciente2::ResultadoAbrirExame);
    EXPECT_EQ(Modulo().pClientDataSetExames.FieldByName("NumeroExame").AsInteger(), 11);
    EXPECT_EQ(Conta("PACIENTES"), 5);
    EXPECT_EQ(Conta("EXAMES"), 2);
    Modulo().pClientDataSetExames.Close();

    // Answered Yes, the patient goes with its exams and the dialog shows the next one.
    auto e = Dialogo();
    ScriptedMessageBoxes sim;
    sim.Expect(platform::text::LoadStr(49938) + platform::text::LoadStr(49937) + platform::text::LoadStr(49936),
               StrId(49941), mrYes);
    Roda(*e, [&] { e->AbrirPaciente(); }, [&] {
        Clica(e->pBotaoDeletarPaciente);
        EXPECT_FALSE(Modulo().pClientDataSetExames.Active());
        EXPECT_EQ(NomeAtual(), "Bruno Lima");
        EXPECT_FALSE(e->pBotaoSelecionarExame->isEnabled());
        Clica(e->pBotaoCancelar);
    });
    EXPECT_EQ(Conta("PACIENTES"), 4);
    EXPECT_EQ(Conta("EXAMES"), 0);
    EXPECT_EQ(Conta("ERGOMETRIAS"), 0);
}

TEST_F(Paciente2, TheHolderAndEscape)
{
    {
        auto d = Dialogo();
        EXPECT_EQ(pFrmPaciente2, d.get());
        EXPECT_TRUE(d->PermiteNovoExame);
        EXPECT_FALSE(d->PacienteSalvo);
        // Escape is "&Cancelar": the pending row goes.
        const int resultado = [&] {
            int r = 0;
            Roda(*d, [&] { r = d->NovoPaciente(); }, [&] {
                Digita(d->pDBEditNome, "Escapado");
                QTest::keyClick(d.get(), Qt::Key_Escape);
            });
            return r;
        }();
        EXPECT_EQ(resultado, platform::ui::mrCancel);
        EXPECT_EQ(Pacientes().ChangeCount(), 0);
        EXPECT_NE(Pacientes().State(), TDataSetState::dsInsert);
    }
    EXPECT_EQ(pFrmPaciente2, nullptr);
}

} // namespace
