// The data module's numbering and small services, and the rules bound to its datasets, on a
// real database.
#include "DataModuleFixture.h"

#include "platform/db/TApplyGroup.h"
#include "platform/ini/TIniFile.h"
#include "platform/print/Impressoras.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "platform/ui/ModalResult.h"
#include "records/EChaveNaoEncontrada.h"
#include "records/TErgometria.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace platform::db;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::ui::mrNo;
using platform::ui::mrOk;
using platform::ui::mrYes;

// Fixture for the tests on rules that need a real database. A test normally seeds rows straight
// into `base` with Executa, calls Conecta, and then works through the module's datasets, so what
// it reads back has been through the module. Rows written by SQL after a dataset is open stay
// unseen by it until it is reopened, and several tests use that to play a second workstation.
class Regras : public NovaBase {
protected:
    // Extends the base set-up with an INI file of the test's own. The file is only created here: a
    // test that needs it must hand it to the module with SetArquivoIni, after Conecta has
    // succeeded.
    void SetUp() override
    {
        NovaBase::SetUp();
        // A fatal assertion inside the base SetUp only returns from that function, so without this
        // check the set-up would carry on over a half-built fixture.
        if (HasFatalFailure())
            return;
        ini = std::make_unique<platform::ini::TIniFile>(dirIni.filePath("WinKVX.ini"));
    }

    // Opens patients, then exams, then the tables of the current exam. Call it after the rows are
    // seeded and Conecta has passed. A test that has already opened the patients opens the other
    // two steps itself.
    void AbreExames()
    {
        Modulo().pClientDataSetPacientes.Open();
        Modulo().pClientDataSetExames.Open();
        Modulo().AbreTabelasDoExame();
    }

    // Declared before `ini`, so it is destroyed after it: the INI object is gone before its folder
    // is removed.
    QTemporaryDir dirIni;
    std::unique_ptr<platform::ini::TIniFile> ini;
};

// The number issued is the larger of the workstation's counter and the database sequence plus one.
// Each step below puts one of the two ahead, then checks the number together with what was stored:
// the INI key holds the last number issued, so that numbering can go on from it.
TEST_F(Regras, ExamNumbersFollowTheSequenceOrTheWorkstationsCounter)
{
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &m = Modulo();
    m.SetArquivoIni(ini.get());
    // The default of -1 can't be an exam number, so a key that was never written shows up as a
    // failure and not as a plausible value.
    auto chave = [&] { return ini->ReadInteger("Geral", "ExameNumeroSequencial", -1); };
    // Moves the sequence behind the module's back, as another workstation's exams would. After
    // RESTART WITH 57 the sequence reads 57 and the next number drawn from it is 58; the GEN_ID
    // check further down relies on the same reading.
    auto sequencia = [&](int valor) {
        Executa(base, {QStringLiteral("ALTER SEQUENCE NUMERO_PROXIMO_EXAME RESTART WITH %1").arg(valor).toUtf8().constData()});
    };

    m.ContadorExames = 1; // an empty table starts at 1
    EXPECT_EQ(m.ProximoNumeroExame(), 1);
    EXPECT_EQ(m.ProximoNumeroExame(), 2);

    sequencia(57); // after exam 57, 58
    EXPECT_EQ(m.ProximoNumeroExame(), 58);
    EXPECT_EQ(chave(), 58);

    sequencia(40); // the workstation's own numbering is ahead
    m.ContadorExames = 100;
    EXPECT_EQ(m.ProximoNumeroExame(), 100);
    EXPECT_EQ(chave(), 100);
    // The sequence is far behind at this point, yet the count goes on from 100 to 101, so a number
    // issued from the counter isn't issued again.
    EXPECT_EQ(m.ProximoNumeroExame(), 101);

    sequencia(150);
    m.ContadorExames = 100;
    EXPECT_EQ(m.ProximoNumeroExame(), 151);
    // The counter was 100 and the sequence gave 151, so the counter is pulled up to the number
    // just issued.
    EXPECT_EQ(m.ContadorExames, 151);
    EXPECT_EQ(chave(), 151);

    sequencia(200);
    m.AjustaSequenciaExame(150); // never back: sequence, counter and key as they were
    EXPECT_EQ(Consulta(base, "SELECT GEN_ID(NUMERO_PROXIMO_EXAME, 0) FROM RDB$DATABASE")[0][0], Value(std::int64_t(200)));
    EXPECT_EQ(m.ContadorExames, 151);
    EXPECT_EQ(chave(), 151);
    // 500 is ahead of the sequence's 200, so this adjustment is taken: the key records 500 as
    // used, the counter moves to 501, and 501 is the next number issued.
    m.AjustaSequenciaExame(500);
    EXPECT_EQ(m.ContadorExames, 501);
    EXPECT_EQ(chave(), 500);
    EXPECT_EQ(m.ProximoNumeroExame(), 501);

    EXPECT_EQ(m.ProximoNumeroPaciente(), 1);
    EXPECT_GT(m.ProximoNumeroProtocolo(), 4); // after the factory protocols
}

// Covers the look-ups that work by query, both with a connection and after it has been closed.
TEST_F(Regras, ExamLookUpsAndThePatientQuestion)
{
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &m = Modulo();
    EXPECT_FALSE(m.ExistemPacientes());
    // NUMEROEXAME (3) and NUMERO (33) differ on purpose: the look-ups below must answer with
    // NUMERO, and equal values would hide a mix-up of the two columns.
    Executa(base, {"INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
                   "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DCM_STUDYINSTANCEUID) "
                   "VALUES (3, 'HOLTER', 1, 33, '1.2.3')"});
    EXPECT_TRUE(m.ExistemPacientes());
    EXPECT_FALSE(m.NumeroExameDisponivel(33)); // every exam type counts
    EXPECT_TRUE(m.NumeroExameDisponivel(34));
    EXPECT_EQ(m.BuscaExamePorStudyUID("1.2.3"), 33);
    // Zero means no exam was found. The quote and the OR are compared as part of the UID; were
    // they read as SQL, the condition would hold for the seeded row and the answer would be 33.
    EXPECT_EQ(m.BuscaExamePorStudyUID("1.2.3' OR 1=1 --"), 0);
    m.DesconectaBaseDeDados();
    EXPECT_FALSE(m.ExistemPacientes()); // no connection: false, not an error
}

// The module hands out one printer object and keeps it until LiberaDCImpressora, so a change of
// printer takes effect only after a release.
TEST_F(Regras, ThePrinterIsTheCurrentOneAndNoneWithoutPrinters)
{
    QTemporaryDir pasta;
    platform::print::UsaImpressoraPdf(pasta.filePath("impressora.pdf"));
    QPrinter *impressora = Modulo().GetDCImpressora();
    ASSERT_NE(impressora, nullptr);
    EXPECT_EQ(Modulo().GetDCImpressora(), impressora); // kept until released
    EXPECT_EQ(platform::print::PixelsPorPolegadaX(*impressora), 1200);
    EXPECT_GE(platform::print::DeslocamentoFisico(*impressora).x(), 0);
    // Must come before the printer is changed: GetDCImpressora would otherwise go on returning the
    // kept object.
    Modulo().LiberaDCImpressora();
    platform::print::UsaImpressoraPdf({});
    // The machine running the tests may have printers installed, in which case a null result can't
    // be expected.
    if (platform::print::Impressoras().isEmpty()) {
        EXPECT_EQ(Modulo().GetDCImpressora(), nullptr);
    }
}

// The filter works out the text the key would produce, taking caret and selection into account,
// and compares that number with the range 1 to 300. It writes an accepted digit into the edit
// itself and leaves the text alone otherwise.
TEST_F(Regras, NumericKeyFilterKeepsTheEditInsideItsRange)
{
    // The text is taken before the key: `selInicio` and `selTamanho` decide where the digit lands.
    // In "05" with both characters selected, 5 replaces them and gives "5"; in "2" with the caret
    // at 0, 1 goes in front and gives 12.
    const struct {
        const char *texto;
        int selInicio, selTamanho; // selTamanho 0: caret at selInicio
        char16_t tecla;
        bool mensagem;
        const char *depois;
    } casos[] = {
        {"30", 2, 0, u'4', true, "30"},  // 304 > 300
        {"", 0, 0, u'0', true, ""},      // 0 < 1
        {"05", 0, 2, u'5', false, "5"},  // typed over the selection
        {"2", 0, 0, u'1', false, "12"},  // at the caret
        {"12", 1, 0, u'a', false, "12"}, // swallowed
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        QLineEdit edit(QString::fromUtf8(c.texto));
        if (c.selTamanho)
            edit.setSelection(c.selInicio, c.selTamanho);
        else
            edit.setCursorPosition(c.selInicio);
        testsupport::ScriptedMessageBoxes caixas;
        // The message quotes both ends of the range between resource texts, so the expected string
        // is put together from the same 1 and 300 that are passed to the filter.
        if (c.mensagem)
            caixas.Expect(LoadStr(49948) + "1" + LoadStr(49947) + "300.", StrId(49946), mrOk);
        QChar tecla(c.tecla);
        TpDataModuleKinvexFirebird::ValidaTeclaNoIntervalo(edit, tecla, 1, 300);
        // The key is cleared even when the digit was accepted, because the filter has already put
        // it in the edit; passed on, it would be typed a second time.
        EXPECT_EQ(tecla, QChar(0));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.depois));
    }
    // Backspace goes through unchanged and the edit's own handling does the deleting, so the user
    // can always correct a number.
    QLineEdit edit("12");
    QChar retrocesso(8);
    TpDataModuleKinvexFirebird::ValidaTeclaNoIntervalo(edit, retrocesso, 1, 300);
    EXPECT_EQ(retrocesso, QChar(8));
}

// Adds a protocol builder and a checked Post to the fixture. Both go through the module's
// datasets, so the stage rules under test also apply to the stages that Protocolo creates.
class Estagios : public Regras {
protected:
    // A protocol of the library with stages at the given times, current in the datasets.
    void Protocolo(const QString &ergometro, const QString &tipo, const QString &unidade,
                   std::initializer_list<const char *> tempos)
    {
        auto &m = Modulo();
        // Has to be set before the Append, since a new protocol takes its ergometer from this
        // setting, and the ergometer decides which ranges its stages are held to.
        m.ErgometroPadrao = ergometro;
        m.pClientDataSetProtocolos.Append();
        m.pClientDataSetProtocolos.FieldByName("Nome").SetAsString("Teste");
        m.pClientDataSetProtocolos.FieldByName("Tipo").SetAsString(tipo);
        m.pClientDataSetProtocolos.FieldByName("Tipo_Velocidade").SetAsString(unidade);
        m.pClientDataSetProtocolos.Post();
        // The stages are posted under the rules, so the times given must rise and start after
        // 00:00. An empty list leaves the protocol without stages.
        for (const char *tempo : tempos) {
            m.pClientDataSetEstagios.Append();
            m.pClientDataSetEstagios.FieldByName("Tempo").SetAsString(tempo);
            // Values inside the ranges of a treadmill in km/h (5 and 10) or a cycle in W (100 and
            // 60). In kgfm a load of 100 would be refused, as the limit there is 10, so for that
            // unit the time list must be empty.
            m.pClientDataSetEstagios.FieldByName("Velocidade").SetAsFloat(ergometro == "Esteira" ? 5 : 100);
            m.pClientDataSetEstagios.FieldByName("Elevacao").SetAsFloat(ergometro == "Esteira" ? 10 : 60);
            m.pClientDataSetEstagios.Post();
        }
    }

    // Posts the stage being edited; `recusa` is the message expected, 0 for none.
    void Grava(int recusa)
    {
        testsupport::ScriptedMessageBoxes caixas;
        if (recusa) {
            // The refusal must come in both forms: a message for the user, then the EAbort that
            // stops the Post.
            caixas.Expect(LoadStr(recusa), StrId(49941), mrOk);
            EXPECT_THROW(Modulo().pClientDataSetEstagios.Post(), platform::EAbort);
            // A refused Post leaves the row in edit or insert state. Cancel drops it, so the next
            // case starts from the last accepted data.
            Modulo().pClientDataSetEstagios.Cancel();
        } else {
            EXPECT_NO_THROW(Modulo().pClientDataSetEstagios.Post());
        }
    }
};

// A stage's time must lie strictly between those of its neighbours. Both sides are tried on a
// middle stage, then the lower side alone on a new last stage.
TEST_F(Estagios, StageTimesMustRiseFromStageToStage)
{
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &e = Modulo().pClientDataSetEstagios;
    Protocolo("Esteira", QString::fromUtf8("Estágios"), "km/h", {"03:00", "06:00", "09:00"});
    // Stage 2 lies between 03:00 and 09:00. Equal to the next stage is refused with one message,
    // equal to the previous with another, and 07:30 is accepted and stays for the step after the
    // loop.
    const struct {
        const char *tempo;
        int recusa;
    } meio[] = {{"09:00", 49914}, {"03:00", 49915}, {"07:30", 0}};
    for (const auto &c : meio) {
        SCOPED_TRACE(c.tempo);
        // Record numbers start at 1, so this is the middle one of the three stages.
        e.SetRecNo(2);
        e.Edit();
        e.FieldByName("Tempo").SetAsString(c.tempo);
        Grava(c.recusa);
    }
    // A malformed time gets back the one the stage had when the edit began.
    e.SetRecNo(2);
    e.Edit();
    // Without its leading zero the time counts as malformed. The Post succeeds, but with the 07:30
    // stored by the last case above, not with 07:45.
    e.FieldByName("Tempo").SetAsString("7:45");
    Grava(0);
    EXPECT_EQ(e.FieldByName("Tempo").AsString(), "07:30");

    // A new stage after the last: numbered after it, at 00:00 until a later time is typed.
    const struct {
        // The third stage stands at 09:00. Left untouched, the new stage is still at 00:00 and
        // gets a message of its own; 09:00 is equal and so refused; 09:01 is the first time that
        // passes.
        const char *tempo;
        int recusa;
    } novo[] = {{nullptr, 49918}, {"09:00", 49915}, {"09:01", 0}};
    for (const auto &c : novo) {
        SCOPED_TRACE(c.tempo ? c.tempo : "00:00");
        e.Append();
        // The number is 4 on each try, because the refused rows were cancelled and took no number
        // with them.
        EXPECT_EQ(e.FieldByName("NumeroEstagio").AsInteger(), 4);
        if (c.tempo)
            e.FieldByName("Tempo").SetAsString(c.tempo);
        Grava(c.recusa);
    }
    EXPECT_EQ(Conta("ESTAGIOS WHERE NUMEROESTAGIO = 4 AND TEMPO = '09:01'"), 1); // written at once
}

// Each limit is tried at the last value accepted or just past it. Which limits apply depends on
// the ergometer and, for a cycle, also on the unit of the load.
TEST_F(Estagios, LoadsSpeedsGradesAndCadencesStayInTheirRanges)
{
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &e = Modulo().pClientDataSetEstagios;
    const struct {
        const char *ergometro, *unidade;
        // The two fields serve both ergometers: speed and grade on a treadmill, load and cadence
        // on a cycle. A treadmill takes up to 50 km/h and a grade up to 30, with a negative grade
        // such as -5 allowed. A cycle takes up to 1000 W or 10 kgfm, at a cadence of 10 to 500.
        double velocidade, elevacao;
        int recusa;
    } casos[] = {
        {"Esteira", "km/h", 50, 30, 0},        {"Esteira", "km/h", 50.1, 10, 49907},
        {"Esteira", "km/h", -1, 10, 49906},    {"Esteira", "km/h", 10, 30.5, 49905},
        {"Esteira", "km/h", 10, -5, 0},        {"Bicicleta", "W", 1000, 10, 0},
        {"Bicicleta", "W", 1001, 60, 49913},   {"Bicicleta", "W", -1, 60, 49912},
        {"Bicicleta", "W", 100, 9, 49908},     {"Bicicleta", "W", 100, 501, 49909},
        {"Bicicleta", "kgfm", 10, 500, 0},     {"Bicicleta", "kgfm", 10.5, 60, 49911},
        {"Bicicleta", "kgfm", -0.5, 60, 49910},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.ergometro) + " " + c.unidade + " " + std::to_string(c.velocidade) + " " +
                     std::to_string(c.elevacao));
        // A fresh protocol for each case makes the stage its first, so 03:00 always satisfies the
        // time rule and only the range under test can refuse the row.
        Protocolo(c.ergometro, QString::fromUtf8("Estágios"), c.unidade, {});
        e.Append();
        e.FieldByName("Tempo").SetAsString("03:00");
        e.FieldByName("Velocidade").SetAsFloat(c.velocidade);
        e.FieldByName("Elevacao").SetAsFloat(c.elevacao);
        Grava(c.recusa);
    }
}

// A ramp protocol is one stage whose time may not exceed the test time. With the default of 10:00,
// a stage of 12:00 is refused and one of exactly 10:00 is accepted.
TEST_F(Estagios, RampProtocolsHaveOneStageWithinTheTestTime)
{
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &e = Modulo().pClientDataSetEstagios;
    Protocolo("Esteira", "Rampa", "km/h", {});
    e.Append();
    e.FieldByName("Tempo").SetAsString("12:00"); // test time 10:00 by default
    Grava(49916);
    e.Append();
    e.FieldByName("Tempo").SetAsString("10:00");
    Grava(0);
    // The refusal comes from Append, before there is a row to fill in, so there is nothing to
    // cancel and the count stays at 1.
    EXPECT_THROW(e.Append(), platform::EAbort); // a second stage is refused silently
    EXPECT_EQ(e.RecordCount(), 1);
}

// The missing name is reported by an exception that carries the text, unlike the stage rules,
// which show a box and abort. Deleting a protocol takes its stages along in the database.
TEST_F(Estagios, ProtocolsNeedANameAndDeleteWithTheirStages)
{
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &m = Modulo();
    m.pClientDataSetProtocolos.Append();
    // Written as try and catch because the text is checked as well as the type. The exception
    // holds it in code page 1252, so the resource string is converted before the comparison.
    try {
        m.pClientDataSetProtocolos.Post();
        ADD_FAILURE() << "a protocol without a name was posted";
    } catch (const EChaveNaoEncontrada &erro) {
        EXPECT_EQ(erro.what(), platform::text::toCp1252(LoadStr(49882)));
    }
    // The refused Post left the unnamed row pending; it has to go before Protocolo appends the
    // next one.
    m.pClientDataSetProtocolos.Cancel();

    Protocolo("Esteira", QString::fromUtf8("Estágios"), "km/h", {"03:00", "06:00"});
    // Read while the row is still there: after the Delete the current record is no longer this
    // protocol.
    const int numero = m.pClientDataSetProtocolos.FieldByName("Numero").AsInteger();
    const QString onde = QStringLiteral("ESTAGIOS WHERE NUMEROPROTOCOLO = %1").arg(numero);
    EXPECT_EQ(Conta(onde.toUtf8().constData()), 2);
    m.ConfirmaExclusao = false; // as the settings dialog deletes: no question
    m.pClientDataSetProtocolos.Delete();
    EXPECT_EQ(Conta(onde.toUtf8().constData()), 0);
    EXPECT_EQ(Conta(QStringLiteral("PROTOCOLOS WHERE NUMERO = %1").arg(numero).toUtf8().constData()), 0);
}

// The proposed mnemonic starts from the number of phrases the window shows, but must be free among
// all those in the table, including the ones hidden by the filter.
TEST_F(Regras, NewPhrasesGetTheFirstFreeMnemonicOfTheirGroup)
{
    // Four indication phrases shown by the window's filter, and "Indicação 5" taken by one it
    // hides.
    const QString indicacao = QString::fromUtf8("Indicação");
    auto frase = [&](const QString &mnemonico, const char *superGrupo) {
        Executa(base, {QStringLiteral("INSERT INTO FRASES (GRUPO, MNEMONICO, SUPERGRUPO) VALUES ('%1', '%2', '%3')")
                           .arg(indicacao, mnemonico, QLatin1String(superGrupo))
                           .toUtf8()
                           .constData()});
    };
    for (const char *sufixo : {"a", "b", "c", "d"})
        frase(indicacao + " " + sufixo, "Mostrada");
    frase(indicacao + " 5", "Oculta");
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &f = Modulo().pClientDataSetFrases;
    // The tag tells the module which group of phrases the window is showing: 0 gives indication
    // phrases here, and 5, further down, report phrases.
    f.SetTag(0);
    f.SetFilter("SuperGrupo = 'Mostrada'");
    f.SetFiltered(true);
    // The count feeds the mnemonic, so a wrong one would make the checks after it meaningless.
    ASSERT_EQ(f.RecordCount(), 4);
    f.Append();
    // Four phrases are shown, so the first candidate ends in 5. That one is taken by the hidden
    // phrase, and the next digit is added to the candidate instead of replacing its ending, which
    // gives 56.
    EXPECT_EQ(f.FieldByName("Mnemonico").AsString(), indicacao + " 56");
    EXPECT_EQ(f.FieldByName("Grupo").AsString(), indicacao);
    EXPECT_EQ(f.FieldByName("SuperGrupo").AsString(), indicacao);
    f.Cancel();

    // Twelve shown: the first candidate ends in the letter D (n = 13).
    for (const char *sufixo : {"e", "f", "g", "h", "i", "j", "k", "l"})
        Executa(base, {QStringLiteral("INSERT INTO FRASES (GRUPO, MNEMONICO, SUPERGRUPO) VALUES ('%1', '%1 %2', 'Mostrada')")
                           .arg(indicacao, QLatin1String(sufixo))
                           .toUtf8()
                           .constData()});
    // The eight new rows were inserted by SQL, so the dataset has to read the table again. The
    // filter is still in force: 13 phrases are stored and 12 are shown.
    f.Close();
    f.Open();
    ASSERT_EQ(f.RecordCount(), 12);
    f.Append();
    EXPECT_EQ(Modulo().MnemonicoNovaFrase, indicacao + " D");
    f.Cancel();

    // Report phrases get only their super-group.
    f.SetTag(5);
    f.Append();
    EXPECT_EQ(f.FieldByName("SuperGrupo").AsString(), "Laudo");
    EXPECT_TRUE(f.FieldByName("Mnemonico").IsNull());
    f.Cancel();
}

// Covers the catalogues that hold little more than a name: what counts as a name, how a duplicate
// is turned away and how a deletion is confirmed.
TEST_F(Regras, NameCataloguesAcceptABlankRefuseEmptyAndDuplicateNames)
{
    Executa(base, {"INSERT INTO CONVENIOS (NOME) VALUES ('Unimed')"});
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &m = Modulo();
    // GEN_ID with a step of 0 reads the generator without drawing a number, so looking at it
    // doesn't disturb the comparison below.
    auto proximoId = [&] {
        return Consulta(base, "SELECT GEN_ID(GEN_RESPONSAVEIS_ID, 0) FROM RDB$DATABASE")[0][0];
    };

    auto &r = m.pClientDataSetResponsaveis;
    r.Append();
    r.FieldByName("Nome").SetAsString(" ");
    r.Post(); // a blank is a name
    EXPECT_EQ(Conta("RESPONSAVEIS WHERE NOME = ' '"), 1);
    EXPECT_EQ(r.FieldByName("ID").AsInteger(), 1);

    const Value antes = proximoId();
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(49879), StrId(49941), mrOk);
        r.Append();
        EXPECT_THROW(r.Post(), platform::EAbort);
        // The row stays in insert state after the refusal, so the user could still type a name;
        // here the test gives it up.
        EXPECT_EQ(r.State(), TDataSetState::dsInsert);
        r.Cancel();
    }
    EXPECT_NE(proximoId(), antes); // the number was drawn before the name was checked

    // A second insurer of the same name: posted, refused by the database, dropped.
    auto &c = m.pClientDataSetConvenios;
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(49889), StrId(49941), mrOk);
        c.Append();
        c.FieldByName("Nome").SetAsString("Unimed");
        // This Post doesn't throw. The rule shows the message and drops the row itself.
        c.Post();
    }
    EXPECT_EQ(c.RecordCount(), 1);
    // No pending change may stay behind, or the next apply would send the same duplicate to the
    // database again.
    EXPECT_EQ(c.ChangeCount(), 0);
    EXPECT_EQ(Conta("CONVENIOS"), 1);

    // Deleting asks first; No keeps the row.
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(49890), "Kinvex", mrNo);
        EXPECT_THROW(c.Delete(), platform::EAbort);
    }
    EXPECT_EQ(Conta("CONVENIOS"), 1);
}

// Changing the heart rate of an ECG record must carry over to the pressure and gas rows with the
// same phase and the same second, and to no others.
TEST_F(Regras, HeartRateOfAnEcgRecordReachesThePressureAndGasRowsOfItsSecond)
{
    // The ECG record is at phase 30, second 125. Pressure row 1 matches both, row 2 differs in the
    // second and row 3 in the phase, so an edit to 120 must give 120, 91, 92.
    Executa(base, {
        "INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (10, 'ERGOMETRIA', 1)",
        "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO, FASE, SEGUNDOSTOTAL, FC) "
        "VALUES (10, 1, 0, 30, 125, 90)",
        "INSERT INTO REGISTROSPRESSAO (NUMEROEXAME, NUMEROREGISTRO, FASE, SEGUNDOSTOTAL, FC) VALUES (10, 1, 30, 125, 90)",
        "INSERT INTO REGISTROSPRESSAO (NUMEROEXAME, NUMEROREGISTRO, FASE, SEGUNDOSTOTAL, FC) VALUES (10, 2, 30, 126, 91)",
        "INSERT INTO REGISTROSPRESSAO (NUMEROEXAME, NUMEROREGISTRO, FASE, SEGUNDOSTOTAL, FC) VALUES (10, 3, 40, 125, 92)",
        "INSERT INTO VENTILOMETRIA (NUMEROEXAME, NUMEROREGISTRO, FASE, SEGUNDOSTOTAL, FC) VALUES (10, 1, 30, 125, 90)",
    });
    ASSERT_NO_FATAL_FAILURE(Conecta());
    AbreExames();
    auto &m = Modulo();
    // Walks the whole dataset and leaves it at its end, so later steps can't count on its
    // position.
    auto fcs = [](TClientDataSet &d) {
        std::vector<int> v;
        for (d.First(); !d.Eof(); d.Next())
            v.push_back(d.FieldByName("FC").AsInteger());
        return v;
    };
    m.pClientDataSetRegistros.Edit();
    m.pClientDataSetRegistros.FieldByName("Fc").SetAsInteger(120);
    m.pClientDataSetRegistros.Post();
    EXPECT_EQ(fcs(m.pClientDataSetRegistrosPressao), (std::vector<int>{120, 91, 92}));
    EXPECT_EQ(fcs(m.pClientDataSetVentilometria), (std::vector<int>{120}));

    // Edited back to the rate read from the database: the other rows follow again.
    m.pClientDataSetRegistros.First();
    m.pClientDataSetRegistros.Edit();
    // 90 is the value first loaded. A rule that compared with the loaded value would see no change
    // and leave the other rows at 120, so the comparison has to be with the rate before this edit.
    m.pClientDataSetRegistros.FieldByName("Fc").SetAsInteger(90);
    m.pClientDataSetRegistros.Post();
    EXPECT_EQ(fcs(m.pClientDataSetRegistrosPressao), (std::vector<int>{90, 91, 92}));
    EXPECT_EQ(fcs(m.pClientDataSetVentilometria), (std::vector<int>{90}));

    // A new record changes nothing elsewhere.
    m.pClientDataSetRegistros.Append();
    // Phase 30 and second 126 match pressure row 2, so copying on insert would turn its 91 into
    // 150. The rule acts on edits only.
    for (auto [campo, valor] : {std::pair{"NumeroRegistro", 2}, {"TipoRegistro", 0}, {"Fase", 30},
                                {"SegundosTotal", 126}, {"Fc", 150}})
        m.pClientDataSetRegistros.FieldByName(campo).SetAsInteger(valor);
    m.pClientDataSetRegistros.Post();
    EXPECT_EQ(fcs(m.pClientDataSetRegistrosPressao), (std::vector<int>{90, 91, 92}));
}

// Deleting the patient has to reach all their exams and the rows below them, while another
// patient's exam of the same shape stays whole.
TEST_F(Regras, DeletingAPatientDeletesEveryRowOfAllTheirExerciseTests)
{
    Executa(base, {"INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
                   "INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Bia', '1970-01-01', 2)"});
    // One row or more for each table that hangs from an exam. REGISTROS and RITMO get two, so
    // deleting just the current row wouldn't pass.
    const char *const detalhes[] = {
        "INSERT INTO ERGOMETRIAS (NUMEROEXAME) VALUES (%1)",
        "INSERT INTO ESCORES (NUMEROEXAME) VALUES (%1)",
        "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (%1, 1, 0)",
        "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (%1, 2, 0)",
        "INSERT INTO REGISTROSPRESSAO (NUMEROEXAME, NUMEROREGISTRO) VALUES (%1, 1)",
        "INSERT INTO VENTILOMETRIA (NUMEROEXAME, NUMEROREGISTRO) VALUES (%1, 1)",
        "INSERT INTO REGISTROSRITMO (NUMEROEXAME, NUMEROREGISTRO) VALUES (%1, 1)",
        "INSERT INTO RITMO (NUMEROEXAME, NUMEROAMOSTRA) VALUES (%1, 1)",
        "INSERT INTO RITMO (NUMEROEXAME, NUMEROAMOSTRA) VALUES (%1, 2)",
        "INSERT INTO ZONASERGOMETRIAS (NUMEROEXAME, ZONA) VALUES (%1, 'Z')",
    };
    // Exams 10, 11 and 12 belong to patient 1. Exam 20 belongs to patient 2 and is the control:
    // the checks at the end split the rows at 20.
    for (int exame : {10, 11, 12, 20}) {
        Executa(base, {QStringLiteral("INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO) "
                                      "VALUES (%1, 'ERGOMETRIA', %2, %1)")
                           .arg(exame)
                           .arg(exame < 20 ? 1 : 2)
                           .toUtf8()
                           .constData()});
        for (const char *sql : detalhes)
            Executa(base, {QString::fromUtf8(sql).arg(exame).toUtf8().constData()});
    }
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &m = Modulo();
    RegistraExclusaoDeExames(m); // as the program does at start-up; no exam record lives
    m.pClientDataSetPacientes.Open();
    ASSERT_TRUE(m.pClientDataSetPacientes.Locate("Numero", 1));
    {
        testsupport::ScriptedMessageBoxes caixas; // one question, none per exam
        caixas.Expect(LoadStr(49938) + LoadStr(49937) + LoadStr(49936), StrId(49941), mrYes);
        m.pClientDataSetPacientes.Delete();
    }
    // The exams go without a question of their own, but the flag must be on again afterwards, or
    // later deletions would go ahead unasked.
    EXPECT_TRUE(m.ConfirmaExclusao);
    for (const char *tabela : {"EXAMES", "ERGOMETRIAS", "ESCORES", "REGISTROS", "REGISTROSPRESSAO", "VENTILOMETRIA",
                               "REGISTROSRITMO", "RITMO", "ZONASERGOMETRIAS"}) {
        SCOPED_TRACE(tabela);
        // The first count shows that the patient's rows are gone, the second that the deletion
        // kept to the patient's own exams.
        EXPECT_EQ(Conta(QStringLiteral("%1 WHERE NUMEROEXAME < 20").arg(QLatin1String(tabela)).toUtf8().constData()), 0);
        EXPECT_GT(Conta(QStringLiteral("%1 WHERE NUMEROEXAME = 20").arg(QLatin1String(tabela)).toUtf8().constData()), 0);
    }
    EXPECT_EQ(Conta("PACIENTES"), 1);
}

// Three outcomes of deleting a patient: refused because of an exam of another type, given up
// half-way because the database objects, and done at once when there are no exams.
TEST_F(Regras, APatientWithExamsOfOtherTypesIsNotDeleted)
{
    Executa(base, {"INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
                   "INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Bia', '1970-01-01', 2)",
                   "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (10, 'ERGOMETRIA', 1)",
                   "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (11, 'HOLTER', 1)"});
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &p = Modulo().pClientDataSetPacientes;
    p.Open();
    ASSERT_TRUE(p.Locate("Numero", 1));
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(49943) + LoadStr(49942), StrId(49941), mrOk);
        // The Holter exam alone is enough to stop the deletion. The exercise test must not be
        // deleted on the way, hence the count of two exams below.
        EXPECT_THROW(p.Delete(), platform::EAbort);
    }
    EXPECT_EQ(Conta("EXAMES"), 2);

    // When the database refuses an exam's deletion (a row of it already deleted by another
    // workstation), the patient stays, the user is told why and nothing of it is left cached.
    auto &m = Modulo();
    RegistraExclusaoDeExames(m);
    // Removing the Holter exam by SQL leaves patient 1 with just the exercise test, so the
    // deletion now gets past the type check and as far as the exam's rows.
    Executa(base, {"DELETE FROM EXAMES WHERE NUMEROEXAME = 11",
                   "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (10, 1, 0)",
                   "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (10, 2, 0)"});
    m.pClientDataSetExames.Open();
    m.AbreTabelasDoExame();
    ASSERT_TRUE(p.Locate("Numero", 1));
    // Makes sure both records are loaded before one of them is removed in the database. A dataset
    // opened later would hold no stale row, and the deletion would simply succeed.
    ASSERT_EQ(m.pClientDataSetRegistros.RecordCount(), 2);
    // The dataset still holds record 2, so applying its deletion finds no row to delete. That is
    // the error expected in the second box.
    Executa(base, {"DELETE FROM REGISTROS WHERE NUMEROREGISTRO = 2"});
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(49938) + LoadStr(49937) + LoadStr(49936), StrId(49941), mrYes);
        caixas.Expect("Record not found or changed by another user", mrOk);
        EXPECT_THROW(p.Delete(), platform::EAbort);
    }
    EXPECT_EQ(Conta("PACIENTES"), 2);
    EXPECT_EQ(Conta("EXAMES"), 1);
    // Record 1 is still there, so the part of the deletion that could have succeeded wasn't kept
    // either.
    EXPECT_EQ(Conta("REGISTROS"), 1);
    // A deletion left in a cache would be sent again with the next apply, long after the user was
    // told it had failed.
    for (TClientDataSet *d : {&m.pClientDataSetExames, &m.pClientDataSetRegistros, &m.pClientDataSetPacientes})
        EXPECT_EQ(d->ChangeCount(), 0) << d->Name().toStdString();

    // A patient without exams goes at once, without a question.
    ASSERT_TRUE(p.Locate("Numero", 2));
    p.Delete();
    EXPECT_EQ(Conta("PACIENTES"), 1);
}

// The question must come before any work on the exam's tables: after a No they are still open and
// still hold their unsaved changes.
TEST_F(Regras, DecliningAnExamDeleteKeepsEverythingOpenAndUntouched)
{
    Executa(base, {"INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
                   "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO) VALUES (10, 'ERGOMETRIA', 1, 7)",
                   "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (10, 1, 0)"});
    ASSERT_NO_FATAL_FAILURE(Conecta());
    AbreExames();
    auto &m = Modulo();
    // Leaves one change in the cache, which would be lost if the detail tables were closed or
    // emptied before the user answers.
    m.pClientDataSetRegistros.Edit();
    m.pClientDataSetRegistros.FieldByName("Nota").SetAsString("cached");
    m.pClientDataSetRegistros.Post();
    {
        testsupport::ScriptedMessageBoxes caixas;
        // The question names the exam by NUMERO, which is 7 here, and not by NUMEROEXAME, which is
        // 10.
        caixas.Expect(LoadStr(49934) + "7?", StrId(49941), mrNo);
        EXPECT_THROW(m.pClientDataSetExames.Delete(), platform::EAbort);
    }
    EXPECT_TRUE(m.pClientDataSetExames.Active());
    EXPECT_TRUE(m.pClientDataSetRegistros.Active());
    EXPECT_EQ(m.pClientDataSetRegistros.ChangeCount(), 1); // the cached change is kept
    EXPECT_EQ(m.pClientDataSetExames.RecordCount(), 1);
}

// Only a duplicate name is handled inside the rule. Another failure goes to the error window, and
// the pending change is kept.
TEST_F(Regras, ACatalogueChangeRefusedForAnotherReasonReachesTheDatabaseErrorWindow)
{
    // The row was deleted by another workstation before this one's edit is written: not a
    // duplicate, so the apply's own error goes to the error window like any other.
    Executa(base, {"INSERT INTO CONVENIOS (NOME) VALUES ('Unimed')",
                   "INSERT INTO FRASES (GRUPO, MNEMONICO, SUPERGRUPO, FRASE) VALUES ('G', 'M', 'Laudo', 'antes')"});
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &m = Modulo();
    const struct {
        TClientDataSet *dataSet;
        const char *apagaOutraEstacao, *campo, *valor, *tabela;
    } casos[] = {
        {&m.pClientDataSetConvenios, "DELETE FROM CONVENIOS", "Nome", "Unimed Sul", "Convenios"},
        {&m.pClientDataSetFrases, "DELETE FROM FRASES", "Frase", "depois", "Frases"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tabela);
        // The codes collect over the whole test, so they are cleared to let each case expect
        // exactly one.
        codigosSaida.clear();
        // The row must be loaded before it is deleted by SQL, or there would be nothing left to
        // edit.
        ASSERT_EQ(c.dataSet->RecordCount(), 1);
        Executa(base, {c.apagaOutraEstacao});
        // Has to exist before the Post that opens the error window, since it closes the window and
        // keeps the text of its report.
        FechaJanelasDeErro janelas;
        c.dataSet->Edit();
        c.dataSet->FieldByName(c.campo).SetAsString(c.valor);
        // The failure is reported in the window and not thrown, so the code that called Post
        // carries on.
        EXPECT_NO_THROW(c.dataSet->Post());
        ASSERT_EQ(janelas.relatorios.size(), 1u);
        const QStringList &relatorio = janelas.relatorios.front();
        // The checks below read the first line and the last three, so a shorter report would make
        // them overlap or read outside the list.
        ASSERT_GE(relatorio.size(), 4);
        EXPECT_EQ(relatorio.front(), "Record not found or changed by another user");
        EXPECT_EQ(relatorio[relatorio.size() - 3], QStringLiteral("Tabela : %1").arg(c.tabela));
        EXPECT_EQ(relatorio[relatorio.size() - 2], "Arquivo : DataModuleKinvexFirebird");
        EXPECT_EQ(relatorio.back(), "Linha   : 1773");
        EXPECT_EQ(codigosSaida, std::vector<int>{1});
        EXPECT_EQ(c.dataSet->ChangeCount(), 1); // not dropped: still there to be written
    }
}

// Covers the values a new row gets on Append. The rows are cancelled and never posted, so the
// cases don't build on one another.
TEST_F(Regras, NewExerciseTestAndProtocolRowsGetTheirDefaults)
{
    Executa(base, {"INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
                   "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO) VALUES (10, 'ERGOMETRIA', 1, 7)",
                   // Of the factory protocols (1 Bruce, treadmill; 4 Astrand, cycle), one by ramp.
                   "UPDATE PROTOCOLOS SET TIPO = 'Rampa' WHERE NUMERO = 4"});
    ASSERT_NO_FATAL_FAILURE(Conecta());
    AbreExames();
    auto &m = Modulo();
    auto &g = m.pClientDataSetErgometrias;
    auto &protocolos = m.pClientDataSetProtocolos;
    auto &estagios = m.pClientDataSetEstagios;
    m.NumeroDerivacoesPadrao = 13;
    m.ErgometroPadrao = "Bicicleta";
    int tipoErgometro = 0;
    // The module calls this each time it needs the type. The local is captured by reference, so
    // the loop below changes the answer just by assigning to it.
    m.Servicos.TipoErgometro = [&] { return tipoErgometro; };

    // The default protocol of the ergometer type, or none.
    const struct {
        // Type 0 takes the treadmill's default protocol and type 1 the cycle's. A default of -1
        // and one of 99, a number no protocol has, both leave the two fields empty, and the append
        // still goes through.
        int tipo, esteira, bicicleta;
        const char *protocolo, *tipoProtocolo; // null: left empty
        int localizado;                        // the protocol the protocols dataset stays on
    } casos[] = {
        {0, 1, 4, "Bruce", "Estágios", 1},  {1, 1, 4, "Astrand", "Rampa", 4},
        {0, -1, 4, nullptr, nullptr, 4},    {1, 1, 99, nullptr, nullptr, 4},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::to_string(c.tipo) + " " + std::to_string(c.esteira) + " " + std::to_string(c.bicicleta));
        tipoErgometro = c.tipo;
        m.ProtocoloPadraoEsteira = c.esteira;
        m.ProtocoloPadraoBicicleta = c.bicicleta;
        // Puts the protocols dataset on a known row first, so the check after the Append can tell
        // whether looking up the default moved it for good.
        ASSERT_TRUE(protocolos.Locate("Numero", c.localizado));
        estagios.Last(); // on the protocol it stays on: the new row moves the stages back
        g.Append();
        EXPECT_EQ(g.FieldByName("Protocolo").AsString(), c.protocolo ? QString(c.protocolo) : QString());
        EXPECT_EQ(g.FieldByName("TipoProtocolo").AsString(),
                  c.tipoProtocolo ? QString::fromUtf8(c.tipoProtocolo) : QString());
        EXPECT_EQ(protocolos.FieldByName("Numero").AsInteger(), c.localizado);
        EXPECT_EQ(estagios.RecNo(), 1);
        g.Cancel();
    }

    // What every new exercise test starts with.
    g.Append();
    const QString nao = QString::fromUtf8("Não");
    // Compared as text whatever the field's type, so one list covers numbers and phrases. 13 and
    // Bicicleta come from the settings made above, 10 from the current exam.
    const std::pair<const char *, QString> valores[] = {
        {"NumeroExame", "10"},       {"NumeroDerivacoes", "13"},
        {"Ergometro", "Bicicleta"},  {"BandeiraInicio", "-1"},
        {"BandeiraFim", "-1"},       {"Condicionamento", QString::fromUtf8("Sedentário")},
        {"Assintomatico", "Sim"},    {"Revascularizacao", nao},
        {"Infarto", nao},            {"Valvopatia", nao},
        {"Precordialgia", "Nenhuma"}, {"Cinecoronariografia", nao},
        {"Diabetes", nao},           {"Hipertensao", nao},
        {"Obesidade", nao},          {"Tabagismo", nao},
        {"Dislipdemia", nao},        {"Estresse", nao},
        {"FCMaxAval", "0"},          {"FCPreEsf", "0"},
        {"PSMax", "0"},              {"PSPreEsf", "0"},
        {"PDMax", "0"},              {"PDPreEsf", "0"},
        {"NroRegistroLA", "-1"},     {"NroRegistroLAII", "-1"},
    };
    for (const auto &[campo, valor] : valores)
        EXPECT_EQ(g.FieldByName(campo).AsString(), valor) << campo;
    for (const char *campo : {"DistanciaPercorrida", "VelocMax", "InclMax"}) {
        // The null check is needed beside the value: an empty field could also read as 0.0, and
        // these must really be set to zero.
        EXPECT_FALSE(g.FieldByName(campo).IsNull()) << campo;
        EXPECT_EQ(g.FieldByName(campo).AsFloat(), 0.0) << campo;
    }
    EXPECT_EQ(g.FieldByName("DuracaoDaProva").AsDateTime().time(), QTime(0, 0));
    EXPECT_FALSE(g.FieldByName("DuracaoDaProva").IsNull());
    // These two get no default and must stay null, so an exam without a result can be told from
    // one with a result.
    EXPECT_TRUE(g.FieldByName("AptidaoCardiorespiratoria").IsNull());
    EXPECT_TRUE(g.FieldByName("GrupoFuncional").IsNull());
    g.Cancel();

    // A new protocol: of the settings' ergometer, by stages, numbered from the sequence.
    const struct {
        const char *ergometro, *unidade;
    } ergometros[] = {{"Esteira", "mph"}, {"Bicicleta", "W"}};
    for (const auto &c : ergometros) {
        SCOPED_TRACE(c.ergometro);
        m.ErgometroPadrao = c.ergometro;
        // Read again for each case, because Append draws a number and Cancel doesn't give it back:
        // the second protocol is numbered one above the first.
        const Value atual = Consulta(base, "SELECT GEN_ID(NUMERO_PROXIMO_PROTOCOLO, 0) FROM RDB$DATABASE")[0][0];
        protocolos.Append();
        EXPECT_EQ(protocolos.FieldByName("Ergometro").AsString(), c.ergometro);
        EXPECT_EQ(protocolos.FieldByName("Tipo").AsString(), QString::fromUtf8("Estágios"));
        EXPECT_EQ(protocolos.FieldByName("Tipo_Velocidade").AsString(), c.unidade);
        EXPECT_EQ(protocolos.FieldByName("Numero").AsInteger(), int(std::get<std::int64_t>(atual)) + 1);
        protocolos.Cancel();
    }
}

// Deleting the rhythm rows reports its progress through a service object. The double used here
// records the calls, so both their order and the state the window is left in can be checked.
TEST_F(Regras, AnExamsRhythmRowsAreDeletedUnderTheProgressWindow)
{
    Executa(base, {"INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
                   "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO) VALUES (10, 'ERGOMETRIA', 1, 10)",
                   "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO) VALUES (11, 'ERGOMETRIA', 1, 11)",
                   "INSERT INTO RITMO (NUMEROEXAME, NUMEROAMOSTRA) VALUES (10, 1)",
                   "INSERT INTO RITMO (NUMEROEXAME, NUMEROAMOSTRA) VALUES (10, 2)",
                   "INSERT INTO RITMO (NUMEROEXAME, NUMEROAMOSTRA) VALUES (10, 3)"});
    ASSERT_NO_FATAL_FAILURE(Conecta());
    AbreExames();
    auto &m = Modulo();
    Progresso progresso;
    // The module keeps just the address of this local object, which is why it is cleared again at
    // the end of the test.
    m.Servicos.Progresso = &progresso;
    m.ConfirmaExclusao = false;
    ASSERT_TRUE(m.pClientDataSetExames.Locate("NumeroExame", 10));
    ASSERT_EQ(m.pClientDataSetRitmo.RecordCount(), 3);
    m.pClientDataSetExames.Delete();
    // The text and the maximum, one step for each of the 3 rows, are set before the window is
    // shown. After closing it the maximum goes back to 100, and the position to 0, ready for the
    // next user of the window.
    EXPECT_EQ(progresso.passos,
              (std::vector<std::string>{LoadStr(49933).toStdString(), "max 3", "mostra", "fecha", "max 100"}));
    EXPECT_EQ(progresso.ultimaPosicao, 0);
    EXPECT_EQ(progresso.avancos, 3);
    EXPECT_EQ(m.pClientDataSetRitmo.ChangeCount(), 3); // cached until the exam is applied
    EXPECT_EQ(Conta("RITMO"), 3);

    // An exam without rhythm rows shows no progress.
    progresso.passos.clear();
    ASSERT_TRUE(m.pClientDataSetExames.Locate("NumeroExame", 11));
    m.pClientDataSetExames.Delete();
    EXPECT_TRUE(progresso.passos.empty());
    m.Servicos.Progresso = nullptr;
}

} // namespace
