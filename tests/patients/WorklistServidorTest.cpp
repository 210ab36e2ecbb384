// The worklist list against DCMTK's worklist server (wlmscpfs) serving real worklist files, with
// the order states read from a real database; findscu as a second opinion on the same query.

#include "patients/ListaWorklist.h"
#include "platform/eventlog/MemorySink.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/PeersDicom.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

namespace {

using testsupport::Ordem;
using testsupport::OrdemWorklist;
using testsupport::UidAndamento;
using testsupport::UidGuardado;

class WorklistServidor : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        if (HasFatalFailure())
            return;
        Executa(base, {
            "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (1, 'Joao Silva', '1961-04-12', 'Masculino')",
            testsupport::ExameEmAndamento,
            testsupport::ExameGuardado,
        });
        ASSERT_NO_FATAL_FAILURE(Conecta());
        anteriores = platform::eventlog::ReplaceSinks({log});
    }
    void TearDown() override
    {
        platform::eventlog::ReplaceSinks(anteriores);
        servidor.Para();
        NovaBase::TearDown();
    }

    // The orders of the fixture, one file each.
    void AdicionaOrdens()
    {
        auto [silva, conceicao, erica] = testsupport::OrdensDosExames{};
        silva.hora = "143000.123";
        conceicao.characterSet = "ISO_IR 100";
        conceicao.nome = "CONCEI\xc7\xc3O^ANA";
        conceicao.sexo = "F";
        conceicao.procedimento = "ESFOR\xc7O \xbb PROTOCOLO DE BRUCE";
        conceicao.hora = "1430";
        erica.characterSet = "ISO_IR 100";
        erica.nome = "SOUZA^\xc9RICA";
        erica.idPaciente = "RC003\\RC103";
        // UTF-8: Ł has no Windows-1252 byte.
        OrdemWorklist wojcik = Ordem("W\xc3\x93JCIK^\xc5\x81UCJA", "1.2.826.0.1.3680043.2.1125.70", "AC070");
        wojcik.characterSet = "ISO_IR 192";
        ASSERT_TRUE(servidor.Adiciona(QStringLiteral("silva"), silva));
        ASSERT_TRUE(servidor.Adiciona(QStringLiteral("conceicao"), conceicao));
        ASSERT_TRUE(servidor.Adiciona(QStringLiteral("erica"), erica));
        ASSERT_TRUE(servidor.Adiciona(QStringLiteral("wojcik"), wojcik));
        const char *horarios[][3] = {{"c1", "20261219", "080000"}, {"c2", "20261218", "100000"}, {"c3", "20261218", "090000"}};
        int n = 40;
        for (const auto &h : horarios) {
            OrdemWorklist costa = Ordem("COSTA^LUIS", "1.2.826.0.1.3680043.2.1125." + QByteArray::number(n),
                                        "AC" + QByteArray::number(n));
            ++n;
            costa.data = h[1];
            costa.hora = h[2];
            ASSERT_TRUE(servidor.Adiciona(QString::fromLatin1(h[0]), costa));
        }
        OrdemWorklist lima = Ordem("LIMA^RITA", "1.2.826.0.1.3680043.2.1125.50", "AC050");
        lima.nascimento = "";
        lima.omitidos = {"0010,1020", "0010,1030"};
        ASSERT_TRUE(servidor.Adiciona(QStringLiteral("lima"), lima));
        OrdemWorklist moreira;
        moreira.nome = "MOREIRA^PAULO";
        moreira.modalidade = "MR";
        moreira.studyUid = "1.2.826.0.1.3680043.2.1125.60";
        ASSERT_TRUE(servidor.Adiciona(QStringLiteral("moreira"), moreira));
    }

    TServidorWorklist Configuracao(const QByteArray &chamado = "KVXWL") const
    {
        return {"127.0.0.1", QByteArray::number(servidor.Porta()), "KINVEX", chamado};
    }
    QStringList Coluna(int coluna) const
    {
        QStringList c;
        for (int i = 0; i < lista.rowCount(); ++i)
            c << lista.Celula(i, coluna);
        return c;
    }
    bool UmaLinhaVazia() const { return lista.rowCount() == 1 && lista.Linhas()[0] == LinhaWorklist{}; }

    testsupport::ServidorWorklistDcmtk servidor;
    TModeloWorklist lista;
    std::shared_ptr<platform::eventlog::MemorySink> log = std::make_shared<platform::eventlog::MemorySink>();
    platform::eventlog::SinkList anteriores;
};

TEST_F(WorklistServidor, OrdersAreListedDecodedSortedAndMarkedByState)
{
    ASSERT_NO_FATAL_FAILURE(AdicionaOrdens());
    ASSERT_TRUE(servidor.Inicia());
    TFiltrosWorklist filtros;
    filtros.Modalidade = QStringLiteral("ECG");
    EXPECT_EQ(CarregaWorklist(Configuracao(), filtros, lista, Modulo()), ResultadoWorklist::Listada);

    // Each answer decoded from its own character set into Windows-1252 ('?' outside it); É, a
    // byte of 0x80 or above, sorts before every ASCII name.
    EXPECT_EQ(Coluna(cwNome), (QStringList{"ÉRICA SOUZA", "?UCJA WÓJCIK", "ANA CONCEIÇÃO", "DR JOAO PEDRO SILVA",
                                           "LUIS COSTA", "LUIS COSTA", "LUIS COSTA", "RITA LIMA"}));
    EXPECT_EQ(Coluna(cwData), (QStringList{"18/12/2026", "18/12/2026", "18/12/2026", "18/12/2026", "18/12/2026",
                                           "18/12/2026", "19/12/2026", "18/12/2026"}));
    EXPECT_EQ(Coluna(cwHora), (QStringList{"14:30:00", "14:30:00", "14:30:", "14:30:00", "09:00:00", "10:00:00",
                                           "08:00:00", "14:30:00"}));
    EXPECT_EQ(Coluna(cwEstado), (QStringList{"0", "0", "4321", "", "0", "0", "0", "0"}));
    // A multi-valued attribute gives its first value.
    EXPECT_EQ(lista.Celula(0, cwRegistroClinico), "RC003");

    const LinhaWorklist silva = {"DR JOAO PEDRO SILVA", "M", "12/04/1961", "TESTE ERGOMETRICO", "RC001", "ECG",
                                 "18/12/2026", "14:30:00", "AC001", "1.72", "80", "MEDICO^PEDRO",
                                 QString::fromLatin1(UidAndamento), "SILVA^JOAO^PEDRO^DR", ""};
    EXPECT_EQ(lista.Linhas()[3], silva);
    const LinhaWorklist conceicao = {"ANA CONCEIÇÃO", "F", "12/04/1961", "ESFORÇO » PROTOCOLO DE BRUCE", "RC001",
                                     "ECG", "18/12/2026", "14:30:", "AC002", "1.72", "80", "MEDICO^PEDRO",
                                     QString::fromLatin1(UidGuardado), "CONCEIÇÃO^ANA", "4321"};
    EXPECT_EQ(lista.Linhas()[2], conceicao);
    // No size, weight or birth date: empty cells, and the rows after it are there.
    EXPECT_EQ(lista.Celula(7, cwNascimento), "");
    EXPECT_EQ(lista.Celula(7, cwAltura), "");
    EXPECT_EQ(lista.Celula(7, cwPeso), "");
    EXPECT_EQ(lista.Celula(7, cwAdesao), "AC050");
    EXPECT_TRUE(log->Entries().empty());
}

// The values findscu's answers hold, by study UID, read back with dcmdump in UTF-8: the first
// value of each attribute, as Windows-1252 can hold it.
std::map<QString, std::map<QString, QString>> RespostasFindscu(const QString &pasta)
{
    std::map<QString, std::map<QString, QString>> respostas;
    const QRegularExpression linha(QStringLiteral(R"(^\s*\(([0-9a-f]{4},[0-9a-f]{4})\) [A-Z]{2} \[([^\]]*)\])"));
    for (const QString &arquivo : QDir(pasta).entryList({QStringLiteral("rsp*")}, QDir::Files)) {
        QProcess dump;
        dump.start(QStringLiteral("dcmdump"), {QStringLiteral("+U8"), QDir(pasta).filePath(arquivo)});
        EXPECT_TRUE(dump.waitForFinished(30000));
        std::map<QString, QString> valores;
        for (const QString &l : QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const auto m = linha.match(l);
            if (m.hasMatch() && !valores.count(m.captured(1)))
                valores[m.captured(1)] = platform::text::fromCp1252(
                    platform::text::toCp1252(m.captured(2).section(QLatin1Char('\\'), 0, 0)));
        }
        respostas[valores[QStringLiteral("0020,000d")]] = valores;
    }
    return respostas;
}

TEST_F(WorklistServidor, FindscuFindsTheSameOrdersWithTheSameValues)
{
    ASSERT_NO_FATAL_FAILURE(AdicionaOrdens());
    ASSERT_TRUE(servidor.Inicia());
    TFiltrosWorklist filtros;
    filtros.Modalidade = QStringLiteral("ECG");
    ASSERT_EQ(CarregaWorklist(Configuracao(), filtros, lista, Modulo()), ResultadoWorklist::Listada);

    QTemporaryDir saida;
    QStringList chaves;
    for (const char *k : {"0008,0005=ISO_IR 100", "PatientName", "PatientSex", "PatientBirthDate", "StudyInstanceUID",
                          "PatientID", "AccessionNumber", "PatientSize", "PatientWeight", "RequestingPhysician",
                          "RequestedProcedureDescription", "(0040,0100)[0].Modality=ECG",
                          "(0040,0100)[0].ScheduledProcedureStepStartDate",
                          "(0040,0100)[0].ScheduledProcedureStepStartTime", "(0040,0100)[0].ScheduledStationAETitle"})
        chaves << QStringLiteral("-k") << QString::fromLatin1(k);
    const int r = QProcess::execute(QStringLiteral("findscu"),
                                    QStringList{QStringLiteral("-W"), QStringLiteral("-X"), QStringLiteral("-od"),
                                                saida.path(), QStringLiteral("-aet"), QStringLiteral("KINVEX"),
                                                QStringLiteral("-aec"), QStringLiteral("KVXWL")}
                                        + chaves + QStringList{QStringLiteral("127.0.0.1"), QString::number(servidor.Porta())});
    ASSERT_EQ(r, 0);
    const auto respostas = RespostasFindscu(saida.path());
    ASSERT_EQ(respostas.size(), std::size_t(lista.rowCount()));
    const std::pair<const char *, int> campos[] = {
        {"0010,0010", cwNomeDicom}, {"0010,0040", cwSexo},    {"0032,1060", cwProcedimento},
        {"0010,0020", cwRegistroClinico}, {"0008,0060", cwModalidade}, {"0008,0050", cwAdesao},
        {"0010,1020", cwAltura},  {"0010,1030", cwPeso},    {"0032,1032", cwSolicitante},
    };
    for (const LinhaWorklist &l : lista.Linhas()) {
        SCOPED_TRACE(l[cwStudyUID].toStdString());
        const auto r = respostas.find(l[cwStudyUID]);
        ASSERT_NE(r, respostas.end());
        const auto valor = [&](const char *tag) {
            const auto v = r->second.find(QString::fromLatin1(tag));
            return v == r->second.end() ? QString() : v->second;
        };
        for (const auto &[tag, coluna] : campos)
            EXPECT_EQ(valor(tag), l[std::size_t(coluna)]) << tag;
        EXPECT_EQ(FormataDataDicom(valor("0040,0002")), l[cwData]);
        EXPECT_EQ(FormataHoraDicom(valor("0040,0003")), l[cwHora]);
        EXPECT_EQ(valor("0010,0030").isEmpty() ? QString() : FormataDataDicom(valor("0010,0030")), l[cwNascimento]);
    }
}

TEST_F(WorklistServidor, FailedQueriesShowTheMessageOneEmptyRowAndLogTheReason)
{
    ASSERT_NO_FATAL_FAILURE(AdicionaOrdens());
    testsupport::SoqueteMudo mudo;
    const struct {
        const char *caso;
        QStringList argumentos; // the server's, or "parado": started and stopped
        QByteArray chamado;
        int status;
    } casos[] = {
        {"server stopped", {QStringLiteral("parado")}, "KVXWL", platform::dicom::WorklistNoAssociation},
        {"association refused", {QStringLiteral("--refuse")}, "KVXWL", platform::dicom::WorklistNoAssociation},
        {"no answer in time", {QStringLiteral("--sleep-during"), QStringLiteral("10")}, "KVXWL",
         platform::dicom::WorklistNoAnswer},
        {"called AE title of 17 characters", {}, QByteArray(17, 'A'), platform::dicom::WorklistBadArgument},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        servidor.Para();
        TServidorWorklist configuracao = Configuracao(c.chamado);
        if (c.argumentos == QStringList{QStringLiteral("parado")}) {
            ASSERT_TRUE(servidor.Inicia());
            servidor.Para();
        } else if (!c.argumentos.isEmpty()) {
            ASSERT_TRUE(servidor.Inicia(c.argumentos));
        }
        configuracao.Porta = c.argumentos.isEmpty() ? QByteArray::number(mudo.Porta())
                                                    : QByteArray::number(servidor.Porta());
        log->Clear();
        lista.DefineLinhas({LinhaWorklist{"ANTERIOR"}, LinhaWorklist{"ANTERIOR"}});
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId{90210}, platform::text::StrId{48345}, platform::ui::mrOk);
        QElapsedTimer relogio;
        relogio.start();
        EXPECT_EQ(CarregaWorklist(configuracao, {}, lista, Modulo()), ResultadoWorklist::Falhou);
        // Bounded by the time-outs (5 s each for connecting, the association and an answer).
        EXPECT_LT(relogio.elapsed(), 20000);
        ASSERT_EQ(caixas.Shown().size(), 1u);
        EXPECT_EQ(caixas.Shown()[0].icon, platform::ui::MessageIcon::Information);
        EXPECT_TRUE(UmaLinhaVazia());
        const auto entradas = log->Entries();
        ASSERT_EQ(entradas.size(), 1u);
        EXPECT_EQ(entradas[0].type, platform::eventlog::EntryType::Error);
        EXPECT_TRUE(entradas[0].message.contains(QStringLiteral("(%1)").arg(c.status))) << entradas[0].message.toStdString();
        EXPECT_FALSE(mudo.RecebeuConexao());
    }
}

TEST_F(WorklistServidor, IncompleteSettingsQueryNothingAndABadPortKeepsTheRows)
{
    ASSERT_NO_FATAL_FAILURE(AdicionaOrdens());
    ASSERT_TRUE(servidor.Inicia({QStringLiteral("--refuse")}));
    // An empty called AE title: no query, no message, one empty row.
    lista.DefineLinhas({LinhaWorklist{"ANTERIOR"}});
    EXPECT_EQ(CarregaWorklist(Configuracao(""), {}, lista, Modulo()), ResultadoWorklist::SemConfiguracao);
    EXPECT_TRUE(UmaLinhaVazia());
    EXPECT_TRUE(log->Entries().empty());

    TServidorWorklist configuracao = Configuracao();
    configuracao.Porta = "10a";
    lista.DefineLinhas({LinhaWorklist{"ANTERIOR"}, LinhaWorklist{"ANTERIOR"}});
    EXPECT_THROW(CarregaWorklist(configuracao, {}, lista, Modulo()), platform::EConvertError);
    EXPECT_EQ(Coluna(cwNome), (QStringList{"ANTERIOR", "ANTERIOR"}));
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(WorklistServidor, TheServerFiltersByModalityDateAndAccessionNumber)
{
    ASSERT_NO_FATAL_FAILURE(AdicionaOrdens());
    ASSERT_TRUE(servidor.Inicia());
    const struct {
        const char *caso;
        TFiltrosWorklist filtros;
        QStringList nomes;
    } casos[] = {
        {"modality MR", {.Modalidade = "MR"}, {"PAULO MOREIRA"}},
        {"date", {.Modalidade = "ECG", .Data = QDate(2026, 12, 19)}, {"LUIS COSTA"}},
        {"accession", {.NumeroAdesao = "AC002"}, {"ANA CONCEIÇÃO"}},
        {"accession in small letters", {.NumeroAdesao = "ac002"}, {""}},
        {"name in small letters", {.Nome = "luis"}, {"LUIS COSTA", "LUIS COSTA", "LUIS COSTA"}},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(CarregaWorklist(Configuracao(), c.filtros, lista, Modulo()), ResultadoWorklist::Listada) << c.caso;
        EXPECT_EQ(Coluna(cwNome), c.nomes) << c.caso;
    }
}

} // namespace
