// The exam and patient facades, the rhythm reader and the rhythm strip record on a real
// database: exams started, saved with their rhythm, deleted; a save the database refuses.
#include "DataModuleFixture.h"

#include "components/ProvedoresKinvex.h"
#include "platform/db/DbError.h"
#include "platform/text/Errors.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"
#include "records/BlobsAmostras.h"
#include "records/TErgometria.h"
#include "records/TRegistrosRitmo.h"
#include "records/TRitmoOffLine.h"
#include "records/TRitmoOnLine.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

using namespace platform::db;
using platform::text::LoadStr;
using platform::text::StrId;

// Channels per sample. It sizes the per-channel arrays in this file and explains the 26 in the
// block size below: 13 channels of 2-byte samples.
constexpr int C = 13;

// Returns the process-wide sampling values, creating them with 600 when no instance exists yet. An
// instance made earlier in the same process is used as it stands, so the tests ask it for N and M
// instead of fixing block sizes in numbers.
const TValoresProporcionaisAAmostragem &Valores()
{
    try {
        return TValoresProporcionaisAAmostragem::Instancia();
    } catch (const TObjetoNaoInstanciado &) {
        return TValoresProporcionaisAAmostragem::CriaInstancia(600);
    }
}

// Records `blocos` blocks into the store as the acquisition and the window thread do, with
// values that differ per block, channel and sample. Without `janela` the window thread writes
// nothing until the end.
void Grava(TRitmoOnLine &ritmo, int blocos, bool janela = true)
{
    // N counts the samples that fill a block and M the samples of one channel's mean.
    const int N = Valores().GetAmostrasPorBloco(), M = Valores().GetAmostrasPorMedia();
    std::array<std::vector<std::int16_t>, C> aneis;
    std::array<const std::int16_t *, C> ponteiros;
    // The rings are one slot long and the position passed is 0 throughout, so a new sample
    // overwrites the last one. The pointers stay valid because the vectors are not resized after
    // this loop.
    for (int c = 0; c < C; ++c) {
        aneis[std::size_t(c)].resize(1);
        ponteiros[std::size_t(c)] = aneis[std::size_t(c)].data();
    }
    ritmo.Habilita();
    // The remainder lies in 0..29999, so a value stays in -15000..14999 and fits 16 bits. Sample 0
    // is -15000 on channel 0 and 777 - 15000 = -14223 on channel 1, which would expose swapped
    // channels.
    for (long s = 0; s < long(blocos) * N; ++s) {
        for (int c = 0; c < C; ++c)
            aneis[std::size_t(c)][0] = std::int16_t((s * 3 + c * 777) % 30000 - 15000);
        if (!ritmo.AdicionaAmostra(ponteiros.data(), 0))
            continue;
        // Reached when the store answers true, on the sample that completes a block. Block k ends
        // at s = kN + N - 1, and the integer division gives k again: with N = 100, s = 299 gives
        // 2.
        const int k = int(s / N);
        std::array<std::vector<std::int16_t>, C> medias;
        std::array<const std::int16_t *, C> pm;
        std::array<int, C> sens;
        std::array<float, C> amp, ptj, nst, ist;
        for (int c = 0; c < C; ++c) {
            // The mean differs by block and channel: block 2, channel 5 holds 205 in all its M
            // samples.
            medias[std::size_t(c)].assign(std::size_t(M), std::int16_t(k * 100 + c));
            pm[std::size_t(c)] = medias[std::size_t(c)].data();
            sens[std::size_t(c)] = 10;
            amp[std::size_t(c)] = 1.5f + float(c);
            ptj[std::size_t(c)] = -0.125f * float(k);
            nst[std::size_t(c)] = 0.25f;
            ist[std::size_t(c)] = float(k + c) / 8.0f;
        }
        // The measures carry pointers to arrays that die with this iteration. DefineContextoBloco
        // must be done with them when it returns, since without `janela` the write comes long
        // after. The heart rate 120 + k is what the readers later use to recognise block k.
        TMedidasBlocoRitmo m{120 + k, k, 1, 0, sens.data(), pm.data(), amp.data(), ptj.data(), nst.data(), ist.data()};
        ritmo.DefineContextoBloco(m);
        if (janela)
            ritmo.GravaBloco();
    }
    // With `janela` this finds the blocks already handed over one by one; without it, this is the
    // sole write, made after the last sample and before the store is disabled.
    ritmo.GravaBloco();
    ritmo.Desabilita();
}

// Compares two decoded blocks field by field. Floats are compared exactly, because a block read
// from the table must carry the same values as the one read from the file, with no rounding on the
// way.
void EsperaBlocosIguais(const TBlocoRitmo &a, const TBlocoRitmo &b)
{
    EXPECT_EQ(a.Ritmo, b.Ritmo);
    EXPECT_EQ(a.Media, b.Media);
    EXPECT_EQ(a.AmpR, b.AmpR);
    EXPECT_EQ(a.PTJ, b.PTJ);
    EXPECT_EQ(a.NivelST, b.NivelST);
    EXPECT_EQ(a.InclST, b.InclST);
    EXPECT_EQ(a.Sensibilidade, b.Sensibilidade);
    // Tied into one tuple, so a single expectation covers the phase, stage, time, heart rate and
    // channel values.
    EXPECT_EQ(std::tie(a.Fase, a.NumeroEstagio, a.Minutos, a.Segundos, a.SegundosTotal, a.FC, a.CanalRitmo),
              std::tie(b.Fase, b.NumeroEstagio, b.Minutos, b.Segundos, b.SegundosTotal, b.FC, b.CanalRitmo));
    EXPECT_EQ(a.Velocidade, b.Velocidade);
    EXPECT_EQ(a.Elevacao, b.Elevacao);
    EXPECT_EQ(a.Filtro60Hz, b.Filtro60Hz);
    EXPECT_EQ(a.FiltroMuscular, b.FiltroMuscular);
}

// Fixture with a connected database, a rhythm store in a temporary directory and an exam facade
// built over both. A test usually saves a patient, opens the exam tables, calls Novo on the facade
// and then works on the datasets directly to check what the facade did.
class Exame : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone. Without this check
        // the code below would go on with a half-made database.
        if (HasFatalFailure())
            return;
        // Called for its side effect: the sampling values exist before the store and the exam are
        // built.
        Valores();
        ASSERT_NO_FATAL_FAILURE(Conecta());
        // The store gets the directory as a text prefix, hence the slash at the end.
        ritmo = std::make_unique<TRitmoOnLine>(dirRitmo.path() + u'/');
        configuracoes = std::make_unique<TConfiguracoesGerais>();
        // Names that show their position: C1 to C13 here and X, Y, Z below let a test see that
        // channel 13 got the thirteenth name and not a neighbour's.
        for (int i = 0; i < 13; ++i)
            configuracoes->NomeCanal13Derivacoes[std::size_t(i)] = QStringLiteral("C%1").arg(i + 1);
        configuracoes->NomeCanal3Derivacoes = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
        // A fraction close to the next integer, so that truncation (212) and rounding (213) give
        // different results in the integer column.
        configuracoes->Amplitude1mVPadrao = 212.9f;
        // The facade receives plain pointers to the settings and the store, which the fixture owns
        // and must keep alive longer than the facade.
        ergometria = std::make_unique<TErgometria>(Modulo(), configuracoes.get(), ritmo.get());
        // Progress calls go to a recorder, whose list of steps the rhythm tests compare.
        Modulo().Servicos.Progresso = &progresso;
    }
    void TearDown() override
    {
        // Reverse order of construction: the facade goes before the store and the settings it
        // points to, and the base closes down last.
        ergometria.reset();
        ritmo.reset();
        configuracoes.reset();
        NovaBase::TearDown();
    }

    // A patient made through the facade and saved, current in the patients dataset.
    void NovoPaciente(const QString &nome, const QDate &nascimento, const QString &sexo = QStringLiteral("Masculino"))
    {
        // The facade object is temporary; what lasts is the row it leaves in the patients dataset,
        // from which a new exam takes its patient number.
        TPaciente p(Modulo());
        p.Insere();
        p.SetNome(nome);
        p.SetDataNascimento(QDateTime(nascimento, QTime(0, 0), Qt::UTC));
        p.SetSexo(sexo);
        p.Grava({});
    }
    // Opens the exams dataset and then the tables that belong to an exam. Tests call it once the
    // patient is in place and before Novo, which adds rows to these datasets.
    void AbreExames()
    {
        Modulo().pClientDataSetExames.Open();
        Modulo().AbreTabelasDoExame();
    }
    // Field of the current ERGOMETRIAS row, read straight from the dataset and so including values
    // not yet saved.
    TField &Ergo(const char *campo) { return Modulo().pClientDataSetErgometrias.FieldByName(campo); }

    // Declared before the store, so it is destroyed after it: the directory is removed when the
    // store no longer has a file in it.
    QTemporaryDir dirRitmo;
    std::unique_ptr<TRitmoOnLine> ritmo;
    std::unique_ptr<TConfiguracoesGerais> configuracoes;
    std::unique_ptr<TErgometria> ergometria;
    Progresso progresso;
};

// Checks the defaults of a new exam in the datasets first and in the database after the save. The
// birth date makes the age 39, one day short of 40, and the predicted maximum heart rate follows
// as 220 - 39 = 181.
TEST_F(Exame, ANewExamWritesItsThreeRowsAndRestartsTheRhythmStore)
{
    const QDate hoje = QDate::currentDate();
    NovoPaciente("Ana", hoje.addYears(-40).addDays(1)); // 40 tomorrow
    AbreExames();
    // Leaves the flag false, so that the true value checked below can come from Novo alone.
    ergometria->Abre(); // Novo false
    ergometria->Novo();
    auto &m = Modulo();
    EXPECT_TRUE(ergometria->GetNovo());
    const int numero = ergometria->GetNumeroExame();
    EXPECT_GT(numero, 0);
    EXPECT_EQ(ergometria->GetNumero(), numero);
    EXPECT_EQ(m.pClientDataSetExames.FieldByName("TipoExame").AsString(), "ERGOMETRIA");
    // The exam is tied to the patient that was current when Novo ran.
    EXPECT_EQ(m.pClientDataSetExames.FieldByName("NumeroPaciente").AsInteger(), m.pClientDataSetPacientes.FieldByName("Numero").AsInteger());
    EXPECT_EQ(ergometria->GetData().date(), hoje);
    EXPECT_EQ(ergometria->GetDcmExameDicom(), 0);
    EXPECT_EQ(ergometria->Anamnese->GetIdade(), 39);
    EXPECT_EQ(ergometria->Previstos->GetFCMaxPrev(), 181);
    EXPECT_EQ(Ergo("NomeCanal13_13Der").AsString(), "C13");
    EXPECT_EQ(Ergo("NomeCanal2_3Der").AsString(), "Y");
    // 212.9 from the settings is cut to 212, not rounded to 213.
    EXPECT_EQ(Ergo("Amplitude1mV").AsInteger(), 212);
    EXPECT_EQ(Ergo("TituloDoRelatorio").AsString(), QString::fromUtf8("Teste Ergométrico"));
    EXPECT_EQ(ritmo->NumeroExame(), numero);
    // The handle is a file descriptor, and 0 would mean the store has no file open for the new
    // exam.
    EXPECT_NE(ritmo->GetHandle(), 0);

    EXPECT_EQ(Conta("EXAMES"), 0); // cached until saved
    ergometria->SalvaExame(true);
    for (const char *tabela : {"EXAMES", "ERGOMETRIAS", "ESCORES"}) {
        SCOPED_TRACE(tabela);
        // Conta receives the text that follows FROM, so a WHERE clause can be passed along with
        // the table name.
        EXPECT_EQ(Conta(QStringLiteral("%1 WHERE NUMEROEXAME = %2").arg(tabela).arg(numero).toUtf8().constData()), 1);
    }
}

TEST_F(Exame, AgeIsCompletedYearsNeverNegative)
{
    // One birth date, one exam date and the completed years expected between them.
    struct Caso {
        QDate nascimento, exame;
        int idade;
    };
    // The year difference counts in full only once the birthday is reached. For 11 May 1984 and 10
    // May 2024 it is 40, less 1 because the birthday is a day away: 39. A date after the exam and
    // a null date both give 0, not a negative or huge age.
    const Caso casos[] = {
        {{2024, 5, 10}, {2024, 5, 10}, 0},   // born on the exam date
        {{2024, 5, 11}, {2024, 5, 10}, 0},   // a date after the exam
        {{1984, 5, 10}, {2024, 5, 10}, 40},  // fortieth birthday
        {{1984, 5, 11}, {2024, 5, 10}, 39},  // the day before it
        {{1984, 2, 29}, {2023, 2, 28}, 38},  // 29 February: a year is completed on 1 March
        {{1984, 2, 29}, {2023, 3, 1}, 39},
        {{1984, 2, 29}, {2024, 2, 29}, 40},
        {{}, {2024, 1, 1}, 0},               // no birth date
    };
    for (const Caso &c : casos)
        EXPECT_EQ(TErgometria::IdadeEmAnos(c.nascimento, c.exame), c.idade) << c.nascimento.toString().toStdString();
}

// Checks both formulas at their edges: zero height for the index, zero age and the spelling of the
// sex for the ventilation.
TEST_F(Exame, BodyMassIndexAndPredictedVentilation)
{
    NovoPaciente("Bia", QDate(1980, 1, 1));
    AbreExames();
    ergometria->Novo();
    auto &g = Modulo().pClientDataSetErgometrias;
    auto &anamnese = *ergometria->Anamnese;
    // The row must be in an editable state before values are written to its fields.
    g.Edit();
    anamnese.SetPeso(70);
    anamnese.SetEstatura(0);
    anamnese.CalculaIMC();
    // A height of 0 gives an index of 0 instead of a division by zero.
    EXPECT_EQ(anamnese.IMC, 0.0f);
    anamnese.SetEstatura(175);
    anamnese.CalculaIMC();
    // Height is in centimetres: 70 / (1.75 * 1.75) = 22.857.
    EXPECT_NEAR(anamnese.IMC, 22.857, 0.0005);

    struct Caso {
        const char *sexo;
        float estatura;
        int idade;
        double vvm;
    };
    // For the first case 0.04301 * 175 = 7.52675, less 1.16 for age and 2.492, leaves 3.87475;
    // times 37.5 that is 145.303. The lowercase text gets the same formula as "Feminino", so the
    // comparison is case-sensitive.
    const Caso casos[] = {
        {"Masculino", 175, 40, (0.04301 * 175 - 0.029 * 40 - 2.492) * 37.5}, // 145.303
        {"Feminino", 165, 40, (0.03953 * 165 - 0.025 * 40 - 2.604) * 37.5},  // 109.442
        {"masculino", 165, 40, (0.03953 * 165 - 0.025 * 40 - 2.604) * 37.5}, // not exactly "Masculino"
    };
    auto &p = Modulo().pClientDataSetPacientes;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.sexo);
        // CalculaVVM takes the sex from the current patient row, so each case posts it there
        // first.
        p.Edit();
        p.FieldByName("Sexo").SetAsString(c.sexo);
        p.Post();
        anamnese.SetEstatura(c.estatura);
        anamnese.SetIdade(c.idade);
        // Cleared so that the result of the case before cannot pass for this one.
        Ergo("VVM").Clear();
        anamnese.CalculaVVM();
        // Single-precision values near 145 are about 0.000015 apart; the tolerance leaves room for
        // that and little more.
        EXPECT_NEAR(Ergo("VVM").AsFloat(), c.vvm, 1e-4);
    }
    // A marker value: with age 0 the calculation must leave the field alone, neither clearing it
    // nor writing a figure for a newborn.
    Ergo("VVM").SetAsFloat(1.0);
    anamnese.SetIdade(0);
    anamnese.CalculaVVM();
    EXPECT_EQ(Ergo("VVM").AsFloat(), 1.0);
}

TEST_F(Exame, DecimalTextsReadTheSameWithCommaOrPoint)
{
    // The regional settings are shared by the whole process, so they are kept here and put back at
    // the end. The checks in between are non-fatal, so a failed one still reaches the restore.
    const auto anterior = platform::text::regionalSettings();
    for (QChar separador : {QChar(u','), QChar(u'.')}) {
        auto rs = anterior;
        rs.decimalSeparator = separador;
        // The other sign becomes the thousands separator. This is the hard case: with a decimal
        // comma, "72.5" could be taken as a grouped number and read as 725.
        rs.thousandSeparator = separador == u',' ? u'.' : u',';
        platform::text::setRegionalSettings(rs);
        EXPECT_DOUBLE_EQ(TErgometria::ConverteTextoEmFloat("72,5"), 72.5);
        EXPECT_DOUBLE_EQ(TErgometria::ConverteTextoEmFloat("72.5"), 72.5);
        // An empty text counts as 0, while a text with a unit after the number is refused as a
        // whole, not read up to the space.
        EXPECT_DOUBLE_EQ(TErgometria::ConverteTextoEmFloat(""), 0);
        EXPECT_THROW(TErgometria::ConverteTextoEmFloat("1,70 m"), platform::EConvertError);
    }
    platform::text::setRegionalSettings(anterior);
}

// The weight and height arrive as texts and are kept twice: word for word in the DICOM fields and
// as numbers in the anamnesis. The refused order comes first, to show that a text that cannot be
// read stops the work before any row is left pending.
TEST_F(Exame, AWorklistOrderStartsANewExamWithItsDicomFields)
{
    NovoPaciente("Caio", QDate(1970, 6, 1));
    AbreExames();
    ergometria->Abre();
    ASSERT_FALSE(ergometria->GetNovo());
    auto &e = Modulo().pClientDataSetExames;
    // A weight that is not a number starts nothing.
    EXPECT_THROW(ergometria->NovoDoWorklist("A1", "1.2.3", 1, 0, "CAIO^X", "80 kg", "1,80", "Dr. S", "ECG"),
                 platform::EConvertError);
    EXPECT_EQ(e.ChangeCount(), 0);

    // One number uses a comma and the other a point, so both spellings pass through the same call
    // whatever the regional settings. The byte \xe1 is "á" in the 8-bit text the facade takes; the
    // dataset holds it as Unicode.
    ergometria->NovoDoWorklist("A1", "1.2.3", 1, 0, "CAIO^X", "80,5", "1.80", "Dr. S\xe1", "Teste");
    EXPECT_TRUE(ergometria->GetNovo()); // set, whatever the exam before
    EXPECT_EQ(ergometria->GetDcmAccessionNumber(), "A1");
    EXPECT_EQ(ergometria->GetDcmStudyInstanceUID(), "1.2.3");
    EXPECT_EQ(ergometria->GetDcmExameDicom(), 1);
    EXPECT_EQ(ergometria->GetDcmStatusExame(), 0);
    EXPECT_EQ(ergometria->GetDcmPatientName(), "CAIO^X");
    EXPECT_EQ(ergometria->GetDcmPatientWeight(), "80,5");
    EXPECT_EQ(ergometria->GetDcmPatientSize(), "1.80");
    EXPECT_EQ(ergometria->GetSolicitante(), "Dr. S\xe1");
    EXPECT_EQ(e.FieldByName("Solicitante").AsString(), QString::fromUtf8("Dr. Sá"));
    EXPECT_EQ(ergometria->GetProcedimento(), "Teste");
    EXPECT_DOUBLE_EQ(ergometria->Anamnese->GetPeso(), 80.5);
    // The order gives metres and the exam keeps centimetres: 1.80 becomes 180, compared with a
    // tolerance because 1.80 has no exact binary form.
    EXPECT_NEAR(ergometria->Anamnese->GetEstatura(), 180.0, 1e-4);
    ergometria->AplicaAlteracoes();
    EXPECT_EQ(Conta("EXAMES WHERE DCM_ACCESSIONNUMBER = 'A1'"), 1);
}

// Follows three blocks through their whole life: recorded to the file, read from it, saved to
// RITMO, read back from the table and erased. Both readers are TRitmoOffLine, built with a file
// handle for the first and without one for the second.
TEST_F(Exame, SavedRhythmReadsBackTheSameFromTheTableAsFromTheFile)
{
    NovoPaciente("Davi", QDate(1960, 3, 3));
    AbreExames();
    ergometria->Novo();
    const int numero = ergometria->GetNumeroExame();
    Grava(*ritmo, 3);
    // Fatal, because the reads below depend on there being exactly three blocks.
    ASSERT_EQ(ritmo->NumeroBlocos(), 3);

    // The file holds 4 + 3 B bytes: three blocks, the fourth refused.
    const int B = 26 * Valores().GetAmostrasPorBloco() + 26 * Valores().GetAmostrasPorMedia() + 298;
    // The 26 bytes per sample index are 13 channels of 2 bytes, counted once for the rhythm and
    // once for the means.
    EXPECT_EQ(QFile(ritmo->Arquivo()).size(), 4 + 3 * B);
    // Copies are kept because the reader shows one block at a time and the save restarts the
    // store, after which the file can no longer serve for comparison.
    std::vector<TBlocoRitmo> doArquivo;
    {
        TRitmoOffLine leitor(Modulo(), ritmo->GetHandle(), ritmo->NumeroBlocos());
        ASSERT_TRUE(leitor.Valido());
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(leitor.LeBloco(k));
            EXPECT_EQ(leitor.NumeroExame(), numero);
            EXPECT_EQ(leitor.Bloco().FC, 120 + k);
            doArquivo.push_back(leitor.Bloco());
        }
        EXPECT_FALSE(leitor.LeBloco(3));
        EXPECT_FALSE(leitor.LeBloco(-1));
        // Here the index 3 is within the announced count of 4, so the refusal must come from the
        // missing data and not from the range check.
        TRitmoOffLine mais(Modulo(), ritmo->GetHandle(), 4); // a count beyond the file
        EXPECT_FALSE(mais.LeBloco(3));
        EXPECT_FALSE(TRitmoOffLine(Modulo(), ritmo->GetHandle(), 0).Valido());
    }

    ergometria->SalvaExame(true);
    // The progress window gets a maximum equal to the number of blocks and has it set back to 100
    // after closing. The last position is 2 because blocks are counted from 0.
    EXPECT_EQ(progresso.passos, (std::vector<std::string>{"Salvando Ritmo...", "max 3", "mostra", "fecha", "max 100"}));
    EXPECT_EQ(progresso.ultimaPosicao, 2);
    EXPECT_EQ(Conta(QStringLiteral("RITMO WHERE NUMEROEXAME = %1").arg(numero).toUtf8().constData()), 3);
    EXPECT_EQ(ritmo->NumeroBlocos(), 0); // restarted for the exam after the save
    EXPECT_EQ(ritmo->NumeroExame(), numero);
    // Rows are numbered from 1, so block k is stored as sample number k + 1: blocks 0 to 2 become
    // 1 to 3.
    const auto numeros = Consulta(base, QStringLiteral("SELECT NUMEROAMOSTRA FROM RITMO ORDER BY NUMEROAMOSTRA"));
    ASSERT_EQ(numeros.size(), 3u);
    EXPECT_EQ(std::get<std::int32_t>(numeros[0][0]), 1);
    EXPECT_EQ(std::get<std::int32_t>(numeros[2][0]), 3);

    // Read again from the database.
    auto &r = Modulo().pClientDataSetRitmo;
    // Reopening drops the rows the save left in memory, so the comparison below is made with what
    // the database returns.
    r.Close();
    r.Open();
    TRitmoOffLine tabela(Modulo(), r.RecordCount());
    ASSERT_TRUE(tabela.Valido());
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(tabela.LeBloco(k));
        EXPECT_EQ(tabela.NumeroExame(), numero);
        EsperaBlocosIguais(tabela.Bloco(), doArquivo[std::size_t(k)]);
    }
    EXPECT_FALSE(tabela.LeBloco(3));

    // Erasing the rhythm: every row goes (with the exam's next save), nothing more is read.
    progresso.passos.clear();
    // The rows are deleted in the dataset only; the table is emptied by AplicaAlteracoes further
    // down, though the reader already reports no blocks.
    tabela.ApagaRitmo();
    EXPECT_EQ(progresso.passos, (std::vector<std::string>{"Deletando  ...", "max 3", "mostra", "fecha", "max 100"}));
    EXPECT_EQ(progresso.avancos, 3);
    EXPECT_FALSE(tabela.LeBloco(0));
    EXPECT_EQ(tabela.NumeroBlocos(), 0);
    ergometria->AplicaAlteracoes();
    EXPECT_EQ(Conta("RITMO"), 0);
}

// A save covers several tables and must take effect in all of them or none. The trigger refuses
// one table's insert, and the test then looks at both sides: no row in the database, and in memory
// the complete set of changes ready for a second try.
TEST_F(Exame, ASaveTheDatabaseRefusesLeavesNoRowKeepsEveryChangeAndCanBeRetried)
{
    Executa(base, {"CREATE EXCEPTION TESTE_RECUSA 'refused by the test'",
                   "CREATE TRIGGER TESTE_REGISTROS FOR REGISTROS BEFORE INSERT AS BEGIN EXCEPTION TESTE_RECUSA; END"});
    NovoPaciente("Eva", QDate(1990, 9, 9));
    AbreExames();
    ergometria->Novo();
    auto &m = Modulo();
    const int numero = ergometria->GetNumeroExame();
    auto &reg = m.pClientDataSetRegistros;
    // Without a row in REGISTROS the trigger would have nothing to refuse and the save would
    // succeed.
    reg.Append();
    reg.FieldByName("NumeroRegistro").SetAsInteger(1);
    reg.FieldByName("TipoRegistro").SetAsInteger(0);
    reg.Post();
    Grava(*ritmo, 2);
    // A strip and two rhythm blocks give the remaining datasets something pending too, so the
    // failure is tested with all six tables involved.
    TRegistrosRitmo tira(m);
    tira.Nota = "strip";
    tira.Salva();

    EXPECT_THROW(ergometria->SalvaExame(true), std::exception);
    // Whatever was inserted before the refusal must have been rolled back with it.
    for (const char *tabela : {"EXAMES", "ERGOMETRIAS", "ESCORES", "REGISTROS", "REGISTROSRITMO", "RITMO"}) {
        SCOPED_TRACE(tabela);
        EXPECT_EQ(Conta(tabela), 0);
    }
    for (auto *d : {&m.pClientDataSetExames, &m.pClientDataSetErgometrias, &m.pClientDataSetEscores,
                    &m.pClientDataSetRegistros, &m.pClientDataSetRegRitmo})
        EXPECT_EQ(d->ChangeCount(), 1) << d->Name().toStdString();
    // The blocks had already been copied from the file to the dataset when the database refused.
    // They stay there as pending inserts, which is why the retry must recognise them.
    EXPECT_EQ(m.pClientDataSetRitmo.ChangeCount(), 2);
    EXPECT_EQ(ritmo->NumeroBlocos(), 2); // the rhythm file is kept for another try
    EXPECT_TRUE(QFile::exists(ritmo->Arquivo()));

    Executa(base, {"DROP TRIGGER TESTE_REGISTROS"});
    // The two blocks now exist both in the file and as pending rows. Adding them again would give
    // four rows or a key conflict; two are expected.
    ergometria->SalvaExame(true); // the rhythm is not added twice
    for (const char *tabela : {"EXAMES", "ERGOMETRIAS", "ESCORES", "REGISTROS", "REGISTROSRITMO"}) {
        SCOPED_TRACE(tabela);
        EXPECT_EQ(Conta(tabela), 1);
    }
    EXPECT_EQ(Conta(QStringLiteral("RITMO WHERE NUMEROEXAME = %1").arg(numero).toUtf8().constData()), 2);
    EXPECT_EQ(ritmo->NumeroBlocos(), 0);
}

// The store can hold only so many finished blocks while nobody writes them. The exact capacity is
// left open: the test asks how many were lost and requires that written and lost blocks add up to
// ten.
TEST_F(Exame, BlocksLostDuringTheExamAreReportedWhenItIsSaved)
{
    NovoPaciente("Gil", QDate(1966, 6, 6));
    AbreExames();
    ergometria->Novo();
    Grava(*ritmo, 10, false); // the window thread stalled for ten blocks
    const int perdidos = ritmo->BlocosPerdidos();
    ASSERT_GT(perdidos, 0);
    ASSERT_EQ(ritmo->NumeroBlocos() + perdidos, 10);
    {
        testsupport::ScriptedMessageBoxes caixas;
        // The count in the warning must match the store's own figure, and it has to be read before
        // the save, which restarts the store.
        caixas.Expect(QStringLiteral("%1 bloco(s) do ritmo não puderam ser gravados durante o exame e faltarão no "
                                     "ritmo salvo.")
                          .arg(perdidos),
                      QString::fromUtf8("Atenção!"), platform::ui::mrOk);
        ergometria->SalvaExame(true);
    }
    EXPECT_EQ(Conta("RITMO"), 10 - perdidos);
}

// Complements the test before: there some blocks could still be written, here none, so the warning
// cannot depend on the file holding any rhythm.
TEST_F(Exame, BlocksLostWhenEveryWriteFailedAreStillReportedWhenTheExamIsSaved)
{
    NovoPaciente("Rui", QDate(1970, 3, 3));
    AbreExames();
    ergometria->Novo();
    // The disk is full from the start: no block reaches the file.
    const int cheio = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(cheio, 0);
    // Checked before dup2, which would otherwise replace the process's standard input when the
    // handle is 0.
    ASSERT_NE(ritmo->GetHandle(), 0);
    // The store keeps the same descriptor number, but it now leads to /dev/full, where Linux makes
    // every write fail with "no space left".
    ASSERT_GE(::dup2(cheio, ritmo->GetHandle()), 0);
    ::close(cheio);
    Grava(*ritmo, 3);
    ASSERT_EQ(ritmo->NumeroBlocos(), 0);
    ASSERT_EQ(ritmo->BlocosPerdidos(), 3);
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(QStringLiteral("3 bloco(s) do ritmo não puderam ser gravados durante o exame e faltarão no "
                                     "ritmo salvo."),
                      QString::fromUtf8("Atenção!"), platform::ui::mrOk);
        // With no block in the file the monitor does not ask about the rhythm: the warning
        // must come all the same.
        ergometria->SalvaExame(false);
    }
    // The lost rhythm does not hold up the exam itself, which is saved without RITMO rows.
    EXPECT_EQ(Conta("EXAMES"), 1);
    EXPECT_EQ(Conta("RITMO"), 0);
}

// Two exams get the same rows in nine tables. Exam 10 is deleted, first refused and then confirmed
// by the user, while exam 11 shows that the delete stays within its own number. Exam 11 is then
// deleted by the route without a question.
TEST_F(Exame, DeletingAnExamLeavesNoRowOfItInAnyExamTable)
{
    Executa(base, {"INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)"});
    // The number marker appears twice in the first statement; QString::arg replaces both. The two
    // zone rows per exam check that a delete does not stop at the first detail row.
    const char *const linhas[] = {
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO) VALUES (%1, 'ERGOMETRIA', 1, %1)",
        "INSERT INTO ERGOMETRIAS (NUMEROEXAME) VALUES (%1)",
        "INSERT INTO ESCORES (NUMEROEXAME) VALUES (%1)",
        "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (%1, 1, 0)",
        "INSERT INTO REGISTROSPRESSAO (NUMEROEXAME, NUMEROREGISTRO) VALUES (%1, 1)",
        "INSERT INTO VENTILOMETRIA (NUMEROEXAME, NUMEROREGISTRO) VALUES (%1, 1)",
        "INSERT INTO REGISTROSRITMO (NUMEROEXAME, NUMEROREGISTRO) VALUES (%1, 1)",
        "INSERT INTO RITMO (NUMEROEXAME, NUMEROAMOSTRA) VALUES (%1, 1)",
        "INSERT INTO ZONASERGOMETRIAS (NUMEROEXAME, ZONA, ORDEM) VALUES (%1, 'Z1', 1)",
        "INSERT INTO ZONASERGOMETRIAS (NUMEROEXAME, ZONA, ORDEM) VALUES (%1, 'Z2', 2)",
    };
    for (int exame : {10, 11})
        for (const char *sql : linhas)
            Executa(base, {QString::fromUtf8(sql).arg(exame).toUtf8().constData()});
    const char *const tabelas[] = {"EXAMES", "ERGOMETRIAS", "ESCORES", "REGISTROS", "REGISTROSPRESSAO",
                                   "VENTILOMETRIA", "REGISTROSRITMO", "RITMO", "ZONASERGOMETRIAS"};
    auto &m = Modulo();
    m.pClientDataSetPacientes.Open();
    m.pClientDataSetExames.Open(); // the details are opened by Exclui
    ASSERT_TRUE(m.pClientDataSetExames.Locate("NumeroExame", 10));
    {
        testsupport::ScriptedMessageBoxes caixas;
        // Answering no must end in EAbort with the rows untouched, which the counts below confirm,
        // zones included.
        caixas.Expect(LoadStr(49934) + "10?", StrId(49941), platform::ui::mrNo);
        EXPECT_THROW(ergometria->Exclui(), platform::EAbort);
    }
    for (const char *tabela : tabelas)
        EXPECT_EQ(Conta(QStringLiteral("%1 WHERE NUMEROEXAME = 10").arg(tabela).toUtf8().constData()),
                  QLatin1String(tabela) == QLatin1String("ZONASERGOMETRIAS") ? 2 : 1)
            << tabela;

    // Exclui acts on the current exam, so the row is located again before the second try.
    ASSERT_TRUE(m.pClientDataSetExames.Locate("NumeroExame", 10));
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(49934) + "10?", StrId(49941), platform::ui::mrYes);
        ergometria->Exclui();
    }
    for (const char *tabela : tabelas) {
        SCOPED_TRACE(tabela);
        EXPECT_EQ(Conta(QStringLiteral("%1 WHERE NUMEROEXAME = 10").arg(tabela).toUtf8().constData()), 0);
        // The neighbour's rows must survive; an unfiltered delete would fail here.
        EXPECT_GT(Conta(QStringLiteral("%1 WHERE NUMEROEXAME = 11").arg(tabela).toUtf8().constData()), 0);
    }

    // The rules' exam delete, as the patient delete uses it: a temporary record, which leaves
    // the program's record as the display scale's provider.
    const kinvex::IProvedorExame *provedor = kinvex::ProvedorExame();
    // With a null provider the comparison after the delete could hold without proving anything.
    ASSERT_NE(provedor, nullptr);
    // Installs the exam delete behind Servicos.ExcluiExame, which is called below.
    RegistraExclusaoDeExames(m);
    ASSERT_TRUE(m.pClientDataSetExames.Locate("NumeroExame", 11));
    // Turns the question off; no message box is scripted for this delete.
    m.ConfirmaExclusao = false;
    m.Servicos.ExcluiExame();
    EXPECT_EQ(kinvex::ProvedorExame(), provedor);
    EXPECT_EQ(Conta("EXAMES"), 0);
}

// The refusal comes from EXAMES while the exam also has unsaved edits. Afterwards the datasets
// must hold neither leftover deletions, which the next save would carry out, nor a loss of the
// edits made before.
TEST_F(Exame, ADeleteTheDatabaseRefusesLeavesTheExamAsItWasAndNothingForTheNextSave)
{
    Executa(base, {"INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
                   "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO) VALUES (10, 'ERGOMETRIA', 1, 10)",
                   "INSERT INTO ERGOMETRIAS (NUMEROEXAME) VALUES (10)",
                   "INSERT INTO ESCORES (NUMEROEXAME) VALUES (10)",
                   "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (10, 1, 0)",
                   "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (10, 2, 0)",
                   "INSERT INTO RITMO (NUMEROEXAME, NUMEROAMOSTRA) VALUES (10, 1)",
                   "INSERT INTO ZONASERGOMETRIAS (NUMEROEXAME, ZONA, ORDEM) VALUES (10, 'Z1', 1)",
                   "CREATE EXCEPTION TESTE_RECUSA 'refused by the test'",
                   "CREATE TRIGGER TESTE_EXAMES FOR EXAMES BEFORE DELETE AS BEGIN EXCEPTION TESTE_RECUSA; END"});
    auto &m = Modulo();
    m.pClientDataSetPacientes.Open();
    AbreExames();
    ASSERT_TRUE(m.pClientDataSetExames.Locate("NumeroExame", 10));
    // Unsaved work on the exam: an edited record and a new one.
    auto &reg = m.pClientDataSetRegistros;
    // Record 1 is edited and record 3 added, on top of the stored 1 and 2. That makes three rows
    // and two pending changes, the figures expected for this dataset after the failed delete.
    ASSERT_TRUE(reg.Locate("NumeroRegistro", 1));
    reg.Edit();
    reg.FieldByName("Nota").SetAsString("editada");
    reg.Post();
    reg.Append();
    reg.FieldByName("NumeroRegistro").SetAsInteger(3);
    reg.FieldByName("TipoRegistro").SetAsInteger(0);
    reg.Post();
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(49934) + "10?", StrId(49941), platform::ui::mrYes);
        EXPECT_THROW(ergometria->Exclui(), EDatabaseError);
    }
    // The exam is back in the datasets as it was, its unsaved work included.
    EXPECT_EQ(m.pClientDataSetExames.FieldByName("NumeroExame").AsInteger(), 10);
    // Rows and pending changes expected per dataset. Zero changes for the others means that the
    // deletions were withdrawn, not just hidden.
    const struct {
        TClientDataSet *dataSet;
        int linhas, alteracoes;
    } casos[] = {
        {&m.pClientDataSetExames, 1, 0},   {&m.pClientDataSetErgometrias, 1, 0},
        {&m.pClientDataSetEscores, 1, 0},  {&reg, 3, 2},
        {&m.pClientDataSetRitmo, 1, 0},    {&m.pClientDataSetZonasErgometria, 1, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.dataSet->Name().toStdString());
        EXPECT_EQ(c.dataSet->RecordCount(), c.linhas);
        EXPECT_EQ(c.dataSet->ChangeCount(), c.alteracoes);
    }
    // The counts alone would not show whether the edited text itself came back.
    ASSERT_TRUE(reg.Locate("NumeroRegistro", 1));
    EXPECT_EQ(reg.FieldByName("Nota").AsString(), "editada");

    // The next save writes that work and deletes nothing.
    Executa(base, {"DROP TRIGGER TESTE_EXAMES"});
    // With the trigger gone a leftover deletion would now succeed, and the counts of 1 below would
    // drop to 0.
    ergometria->AplicaAlteracoes();
    for (const char *tabela : {"EXAMES", "ERGOMETRIAS", "ESCORES", "RITMO", "ZONASERGOMETRIAS"}) {
        SCOPED_TRACE(tabela);
        EXPECT_EQ(Conta(tabela), 1);
    }
    EXPECT_EQ(Conta("REGISTROS"), 3);
    EXPECT_EQ(Conta("REGISTROS WHERE NOTA = 'editada'"), 1);
}

// Saves three strips in a row, with a note one character too long, one of exactly the limit and an
// empty one. The number expected grows by one each time.
TEST_F(Exame, ARhythmStripIsNumberedAfterTheLastAndItsNoteCutTo60)
{
    NovoPaciente("Ivo", QDate(1975, 7, 7));
    AbreExames();
    ergometria->Novo();
    auto &d = Modulo().pClientDataSetRegRitmo;
    const int N = Valores().GetAmostrasPorBloco();
    struct Caso {
        int tamanhoNota;
        int numero;
    };
    for (const Caso c : {Caso{61, 1}, Caso{60, 2}, Caso{0, 3}}) {
        TRegistrosRitmo tira(Modulo());
        // The constructor sizes the samples to one block, which makes the writes to the first and
        // last index below valid.
        ASSERT_EQ(int(tira.Amostras.size()), N);
        tira.FC = 130;
        tira.CanalRitmo = 6;
        tira.Sensibilidade = 20;
        tira.Fase = 30;
        tira.Filtro60Hz = true;
        tira.Nota = QByteArray(c.tamanhoNota, 'n');
        // Marks at both ends: a blob cut short, shifted or in the wrong byte order would lose one
        // of them. The negative value also checks the sign.
        tira.Amostras[0] = -5;
        tira.Amostras[std::size_t(N - 1)] = 7;
        // Moves the dataset to strip 1 before the third save. Numbering from the current row would
        // give 1 + 1 = 2 again; numbering from the last gives 3.
        if (c.numero == 3)
            d.First(); // whatever row is current
        tira.Salva();
        // The note is cut in the object as well as in the field, so both agree after saving.
        EXPECT_EQ(tira.Nota.size(), std::min(c.tamanhoNota, 60));
        ASSERT_TRUE(d.Locate("NumeroRegistro", c.numero));
        EXPECT_EQ(d.FieldByName("Nota").AsString().size(), std::min(c.tamanhoNota, 60));
        const QByteArray blob = d.FieldByName("Amostra").AsBytes();
        // Two bytes per sample, low byte first, independent of the machine's own byte order.
        ASSERT_EQ(blob.size(), 2 * N);
        EXPECT_EQ(qFromLittleEndian<std::int16_t>(blob.constData()), -5);
        EXPECT_EQ(qFromLittleEndian<std::int16_t>(blob.constData() + 2 * (N - 1)), 7);
        EXPECT_EQ(d.FieldByName("FILTRO60HZ").AsInteger(), 1);
        EXPECT_EQ(d.FieldByName("NumeroExame").AsInteger(), ergometria->GetNumeroExame());
    }
    ergometria->AplicaAlteracoes();
    EXPECT_EQ(Conta("REGISTROSRITMO"), 3);
}

// Proves the late reading by changing the tables behind the open datasets. Blocks and samples
// loaded at opening would still show the old data.
TEST_F(Exame, AnOpenedExamReadsItsRhythmAndStripSamplesOnlyWhenRead)
{
    NovoPaciente("Rui", QDate(1970, 1, 1));
    AbreExames();
    ergometria->Novo();
    Grava(*ritmo, 2);
    TRegistrosRitmo tira(Modulo());
    tira.Salva();
    ergometria->SalvaExame(true);
    ergometria->AplicaAlteracoes();
    auto &r = Modulo().pClientDataSetRitmo;
    auto &d = Modulo().pClientDataSetRegRitmo;
    // Closing discards the blobs held since the save; the reopened datasets have rows whose
    // samples were not yet asked for.
    r.Close();
    d.Close();
    Modulo().AbreTabelasDoExame();
    ASSERT_EQ(r.RecordCount(), 2);
    ASSERT_EQ(d.RecordCount(), 1);

    // Changed elsewhere after the open: what was not read yet is read as the database has it.
    Executa(base, {"DELETE FROM RITMO WHERE NUMEROAMOSTRA = 2", "UPDATE REGISTROSRITMO SET AMOSTRA = NULL"});
    TRitmoOffLine tabela(Modulo(), r.RecordCount());
    EXPECT_TRUE(tabela.LeBloco(0));
    EXPECT_FALSE(tabela.LeBloco(1)); // its samples went with the row
    // The row list was fetched at opening, so the count stays at 2 although one row's samples can
    // no longer be had.
    EXPECT_EQ(r.RecordCount(), 2);
    EXPECT_TRUE(d.FieldByName("Amostra").IsNull());
    // Fetching samples late must not count as an edit, or the next save would write them back.
    EXPECT_EQ(r.ChangeCount() + d.ChangeCount(), 0);
}

// One strip record's row as the window asks for it and the unit completes it: every column
// stored, the blobs in their layouts, Vo2 and Met only for a record in exercise.
TEST_F(Exame, AStripRecordsRowHoldsTheWindowsColumnsAndTheUnitsSnapshot)
{
    NovoPaciente("Ivo", QDate(1970, 5, 6));
    AbreExames();
    ergometria->Novo();
    auto &r = Modulo().pClientDataSetRegistros;
    const int exame = ergometria->GetNumeroExame();
    const std::vector<std::uint8_t> amostras{1, 2, 3, 4, 5, 6}, medias{7, 8};
    // Phase 10 comes without an oxygen uptake and phase 30 with 35, from which the unit's MET
    // follows as 35 / 3.5 = 10.
    struct Caso {
        int numero, fase;
        std::optional<float> vo2;
    } casos[] = {{1, 10, std::nullopt}, {2, 30, 35.0f}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.numero);
        TNovoRegistro novo;
        novo.Numero = c.numero;
        novo.Tipo = 1;
        novo.Minutos = 2;
        novo.Segundos = 3;
        novo.Tempo = QTime(1, 2, 3);
        novo.SegundosTotal = 123;
        novo.Fase = c.fase;
        novo.Velocidade = 2.5f;
        novo.Elevacao = 12;
        novo.Estagio = 2;
        novo.EstagioNome = QStringLiteral("2,5 km/h  12,0%");
        novo.DataHora = QDateTime(QDate(2024, 3, 4), QTime(10, 11, 12));
        novo.Vo2 = c.vo2;
        novo.CanalRitmo = 7;
        novo.Nota = QStringLiteral("nota");
        for (int k = 0; k < C; ++k) {
            novo.Sensibilidade[std::size_t(k)] = 10 + k;
            // The last byte runs from C0 to CC over the 13 channels, so the addition does not
            // carry into the next byte.
            novo.Cores[std::size_t(k)] = 0x00A0B0C0u + std::uint32_t(k);
        }
        ergometria->NovoRegistro(novo);
        // A record is made in two steps: NovoRegistro opens the insert with the window's values,
        // GravaSinalDoRegistro fills in the signal, and the caller posts. Posting earlier would
        // store a row without its signal.
        EXPECT_EQ(r.State(), TDataSetState::dsInsert) << "the row waits for the unit's snapshot";
        TSinalDoRegistro sinal;
        sinal.Fc = 88;
        sinal.FiltroMuscular = true;
        for (int k = 0; k < C; ++k) {
            sinal.InclST[std::size_t(k)] = 0.5f * float(k);
            sinal.NivelST[std::size_t(k)] = -0.25f * float(k);
            sinal.NivelPTJ[std::size_t(k)] = float(k);
            sinal.AmplR[std::size_t(k)] = 2.0f * float(k);
        }
        // Selects the channel whose measures also go to the single-value columns. Index 4 gives
        // 0.5 * 4 = 2, -0.25 * 4 = -1, 4 and 2 * 4 = 8, as queried below; the rhythm channel 7
        // would give 3.5, -1.75, 7 and 14.
        sinal.CanalTendencia = 4;
        sinal.Velocidade = 50;
        sinal.Amostras = amostras;
        sinal.Medias = medias;
        sinal.ComprimentoMedias = 480;
        ergometria->GravaSinalDoRegistro(sinal);
        r.Post();

        EXPECT_EQ(r.FieldByName("NumeroExame").AsInteger(), exame);
        QByteArray sensibilidade, cores;
        for (int k = 0; k < C; ++k) {
            // One byte per channel for the sensitivity, four per channel for the colour.
            sensibilidade.append(char(10 + k));
            const char cor[4] = {char(0xC0 + k), char(0xB0), char(0xA0), 0}; // low byte first
            cores.append(cor, 4);
        }
        EXPECT_EQ(r.FieldByName("DATAHORA").AsDateTime(), novo.DataHora);
        EXPECT_EQ(r.FieldByName("Sensibilidade").AsBytes(), sensibilidade);
        EXPECT_EQ(r.FieldByName("Cores").AsBytes(), cores);
        // One value from the middle and one from the end: 0.5 * 5 = 2.5 and 2 * 12 = 24.
        EXPECT_EQ(records::DecodificaMedidas(r.FieldByName("InclST").AsBytes())[5], 2.5f);
        EXPECT_EQ(records::DecodificaMedidas(r.FieldByName("AmplR").AsBytes())[12], 24.0f);
        EXPECT_EQ(r.FieldByName("Amostras").AsBytes(), QByteArray("\x01\x02\x03\x04\x05\x06"));
        EXPECT_EQ(r.FieldByName("Medias").AsBytes(), QByteArray("\x07\x08"));
    }
    ergometria->SalvaExame(false);
    // The conditions are joined in one WHERE, so a count of 1 means that a single row has all the
    // values. Only %1 is a marker for arg; the percent sign in the stage name is followed by a
    // quote and stays.
    const QString linha = QStringLiteral(
        "REGISTROS WHERE NUMEROEXAME = %1 AND TIPOREGISTRO = 1 AND MINUTOS = 2 AND SEGUNDOS = 3 "
        "AND TEMPO = '01:02:03' AND SEGUNDOSTOTAL = 123 AND VELOCIDADEERGOMETRO = 2.5 "
        "AND ELEVACAOERGOMETRO = 12 AND ESTAGIO = 2 AND ESTAGIONOME = '2,5 km/h  12,0%' "
        "AND CANALRITMO = 7 AND IMPRIME = 1 AND NOTA = 'nota' "
        "AND FC = 88 AND FILTROMUSCULAR = 1 AND FILTRO60HZ = 0 AND INCLSTRITMO = 2 AND NIVELSTRITMO = -1 "
        "AND NIVELPTJRITMO = 4 AND AMPLRRITMO = 8 AND VELOCIDADE = 50 AND COMPRIMENTOMEDIAS = 480").arg(exame);
    EXPECT_EQ(Conta((linha + QStringLiteral(" AND NUMEROREGISTRO = 1 AND FASE = 10 AND VO2 IS NULL AND MET IS NULL"))
                        .toUtf8().constData()), 1);
    // MET is computed in floating point, hence the tolerance instead of an equality.
    EXPECT_EQ(Conta((linha + QStringLiteral(" AND NUMEROREGISTRO = 2 AND FASE = 30 AND VO2 = 35 "
                                            "AND ABS(MET - 10) < 1E-5")).toUtf8().constData()), 1);
}

// Takes the patient facade through insert, refused duplicate, cancel, search and edit. It also
// checks whose reconcile handler is in force: the caller's during Grava, the dataset's own before
// and after.
TEST_F(Exame, ThePatientFacadeSavesFindsAndCancels)
{
    TPaciente p(Modulo());
    p.Insere();
    EXPECT_EQ(p.GetEstado(), TDataSetState::dsInsert);
    EXPECT_EQ(p.GetSexo(), "Masculino");
    p.SetNome("Lia");
    p.SetDataNascimento(QDateTime(QDate(1981, 4, 2), QTime(0, 0), Qt::UTC));
    p.SetSexo("Feminino");
    p.SetRegistroClinico("RC-9");
    auto &d = Modulo().pClientDataSetPacientes;
    bool chamado = false;
    const TReconcileErrorEvent proprio = [&](TClientDataSet &, const std::exception &, TUpdateKind) {
        chamado = true;
        return TReconcileAction::raCancel;
    };
    // The dataset's own handler raises a flag when called, which tells the test whether it was
    // used.
    d.OnReconcileError = proprio;
    p.Grava([](TClientDataSet &, const std::exception &, TUpdateKind) { return TReconcileAction::raCancel; });
    EXPECT_EQ(Conta("PACIENTES WHERE NOME = 'Lia' AND REGISTROCLINICO = 'RC-9'"), 1);
    // The save succeeded, so no handler had reason to run, and the own one must be in place again.
    EXPECT_FALSE(chamado);
    ASSERT_TRUE(d.OnReconcileError);

    // A second Lia born the same day: the caller's handler decides, then the dataset's own is
    // back.
    p.Insere();
    p.SetNome("Lia");
    p.SetDataNascimento(QDateTime(QDate(1981, 4, 2), QTime(0, 0), Qt::UTC));
    EXPECT_ANY_THROW(p.Grava([](TClientDataSet &, const std::exception &, TUpdateKind) { return TReconcileAction::raAbort; }));
    // Called by hand, because functions cannot be compared: the flag going up shows that the own
    // handler was restored even though Grava left by an exception.
    d.OnReconcileError(d, std::runtime_error("x"), TUpdateKind::ukInsert);
    EXPECT_TRUE(chamado);
    // The refused insert is still pending; Cancela removes it, leaving the first Lia alone in the
    // table.
    p.Cancela();
    EXPECT_EQ(d.ChangeCount(), 0);
    EXPECT_EQ(Conta("PACIENTES"), 1);

    p.Insere();
    p.SetNome("Rui");
    p.SetDataNascimento(QDateTime(QDate(1950, 1, 1), QTime(0, 0), Qt::UTC));
    p.Grava({});
    d.Close();
    // The date text is day/month/year: 02/04/1981 is 2 April, the date saved above.
    EXPECT_TRUE(p.Localiza("Lia", "02/04/1981")); // opens the dataset first
    EXPECT_EQ(p.GetRegistroClinico(), "RC-9");
    // Rui exists but with another birth date. Name and date must both match, and a failed search
    // leaves Lia current.
    EXPECT_FALSE(p.Localiza("Rui", "02/04/1981")); // another birth date: the row stays
    EXPECT_EQ(p.GetNome(), "Lia");
    // 31 February is refused as a date before the search moves anything, so the state and the
    // current row are as they were.
    EXPECT_THROW(p.Localiza("Rui", "31/02/1950"), platform::EConvertError);
    EXPECT_EQ(p.GetEstado(), TDataSetState::dsBrowse);
    EXPECT_EQ(p.GetNome(), "Lia");

    // With nothing being edited the call does no work; the edit after it shows that Grava still
    // saves when there is a change.
    p.Grava({}); // browse: nothing, not even an apply
    p.Edita();
    p.SetRegistroClinico("RC-10");
    p.Grava({});
    EXPECT_EQ(Conta("PACIENTES WHERE REGISTROCLINICO = 'RC-10'"), 1);
}

} // namespace
