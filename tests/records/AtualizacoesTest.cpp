// Connecting to a database left by an older version brings it up to date, and connecting again
// changes nothing more.
#include "DataModuleFixture.h"

#include "platform/db/DbError.h"
#include "platform/db/Metadata.h"
#include "platform/db/Transaction.h"
#include "platform/paths/Paths.h"
#include "records/TpFrmMensagemErro.h"
#include "tests/support/PrintQString.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace platform::db;

QString Texto(const Value &v)
{
    return std::visit(
        [](const auto &x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QStringLiteral("<null>");
            else if constexpr (std::is_same_v<T, QString>)
                return x;
            else if constexpr (std::is_same_v<T, QByteArray>)
                return QString::fromLatin1(x.toHex());
            else if constexpr (std::is_arithmetic_v<T>)
                return QString::number(x);
            else if constexpr (std::is_same_v<T, NotFetched>)
                return QStringLiteral("<not read>");
            else
                return x.toString(Qt::ISODateWithMs);
        },
        v);
}

class Atualizacoes : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        base = BaseLocalPadrao();
        ASSERT_NO_FATAL_FAILURE(CriaBase(base, Script("kinvex-old.sql")));
        EscreveDBC(QStringLiteral("Local"), {}, QStringLiteral("DB\\Kinvex13.FDB"));
    }

    // Tables, columns (type, length, nullability), sequences and their values, and every row
    // of the tables the upgrades touch: what a second connection must leave as it is.
    QStringList Retrato()
    {
        QStringList r;
        for (const Row &l : Consulta(base, "SELECT TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME) || ' ' || "
                                           "f.RDB$FIELD_TYPE || ' ' || f.RDB$FIELD_LENGTH || ' ' || "
                                           "COALESCE(rf.RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS rf "
                                           "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                           "WHERE rf.RDB$SYSTEM_FLAG = 0 ORDER BY 1"))
            r << Texto(l[0]);
        for (const Row &l : Consulta(base, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                           "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1")) {
            const QString seq = Texto(l[0]);
            r << seq + u'=' + Texto(Consulta(base, "SELECT GEN_ID(" + seq + ", 0) FROM RDB$DATABASE")[0][0]);
        }
        for (const char *tabela : {"PACIENTES", "EXAMES", "ERGOMETRIAS", "REGISTROS", "PROTOCOLOS", "ESTAGIOS",
                                   "RESPONSAVEIS", "TITULOSDORELATORIO", "CONFIGURACOES"})
            for (const Row &l : Consulta(base, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(tabela)))) {
                QStringList valores;
                for (const Value &v : l)
                    valores << Texto(v);
                r << QLatin1String(tabela) + u':' + valores.join(u'|');
            }
        return r;
    }

    // The database's metadata as isql-fb extracts it, without the line naming its file.
    static QString Metadados(const QString &arquivo)
    {
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-x"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), arquivo});
        EXPECT_TRUE(isql.waitForFinished(60000));
        QStringList linhas;
        for (const QString &linha : QString::fromLatin1(isql.readAll()).split(u'\n'))
            if (!linha.contains(arquivo))
                linhas << linha;
        return linhas.join(u'\n');
    }

    // Rows in every table the upgrades touch.
    void PreencheBaseAntiga()
    {
        Executa(base, {
            "INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 5)",
            "INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Bia', '1970-01-01', 57)",
            "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (10, 'ERGOMETRIA', 5)",
            "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (12, 'ERGOMETRIA', 57)",
            "INSERT INTO ERGOMETRIAS (NUMEROEXAME) VALUES (10)",
            "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (10, 1, 0)",
            "INSERT INTO RESPONSAVEIS (NOME, CRM) VALUES ('Dr. A', '1')",
            "INSERT INTO RESPONSAVEIS (NOME, CRM) VALUES ('Dr. B', '2')",
            "INSERT INTO RESPONSAVEIS (NOME, CRM) VALUES ('Dr. C', '3')",
            "INSERT INTO PROTOCOLOS (NOME, NUMERO, ERGOMETRO, TIPO, TIPO_VELOCIDADE) VALUES ('Ciclo', 50, 'Bicicleta', 'Rampa', 'mph')",
            "INSERT INTO PROTOCOLOS (NOME, NUMERO, ERGOMETRO, TIPO, TIPO_VELOCIDADE) VALUES ('Esteira', 51, 'Esteira', 'Rampa', 'mph')",
            "INSERT INTO ESTAGIOS (NUMEROPROTOCOLO, NUMEROESTAGIO, ELEVACAO) VALUES (50, 1, 0)",
            "INSERT INTO ESTAGIOS (NUMEROPROTOCOLO, NUMEROESTAGIO, ELEVACAO) VALUES (50, 2, 60)",
            "INSERT INTO ESTAGIOS (NUMEROPROTOCOLO, NUMEROESTAGIO, ELEVACAO) VALUES (51, 1, 0)",
        });
    }

    QString base;
};

TEST_F(Atualizacoes, AnOldDatabaseGainsEveryObjectAndASecondConnectChangesNothing)
{
    PreencheBaseAntiga();

    Modulo().ConectaBaseDeDados();
    ASSERT_TRUE(codigosSaida.empty());
    ASSERT_TRUE(Modulo().pDatabaseKinvex.Connected());
    EXPECT_TRUE(Modulo().pClientDataSetTitulosDoRelatorio.Active());
    EXPECT_TRUE(Modulo().pClientDataSetResponsaveis.Active());

    Connection &c = Modulo().pDatabaseKinvex;
    const struct {
        const char *tabela, *coluna;
    } colunas[] = {
        {"ERGOMETRIAS", "AMPLITUDE1MV"}, {"ERGOMETRIAS", "TITULODORELATORIO"}, {"PACIENTES", "RG"},
        {"PACIENTES", "CPF"}, {"EXAMES", "NUMERO"}, {"EXAMES", "DCM_STATUSEXAME"}, {"EXAMES", "DCM_EXAMEDICOM"},
        {"EXAMES", "DCM_PATIENTNAME"}, {"EXAMES", "DCM_ACCESSIONNUMBER"}, {"EXAMES", "DCM_STUDYINSTANCEUID"},
        {"EXAMES", "DCM_PATIENTWEIGHT"}, {"EXAMES", "DCM_PATIENTSIZE"}, {"EXAMES", "ID_RESPONSAVEL"},
        {"EXAMES", "PROCEDIMENTO"}, {"REGISTROS", "DATAHORA"}, {"REGISTROS", "UNIDADE"},
        {"RESPONSAVEIS", "ASSINATURA"}, {"RESPONSAVEIS", "ID"}, {"CONFIGURACOES", "DCM_MODALITY"},
    };
    for (const auto &col : colunas)
        EXPECT_TRUE(columnExists(c, col.tabela, col.coluna)) << col.tabela << '.' << col.coluna;
    EXPECT_TRUE(tableExists(c, "TITULOSDORELATORIO"));

    const struct {
        const char *sql;
        QString esperado;
    } valores[] = {
        {"SELECT GEN_ID(NUMERO_PROXIMO_PACIENTE, 0) FROM RDB$DATABASE", "57"},
        {"SELECT GEN_ID(NUMERO_PROXIMO_EXAME, 0) FROM RDB$DATABASE", "12"},
        {"SELECT GEN_ID(NUMERO_PROXIMO_PROTOCOLO, 0) FROM RDB$DATABASE", "51"},
        {"SELECT GEN_ID(GEN_RESPONSAVEIS_ID, 0) FROM RDB$DATABASE", "3"},
        {"SELECT ID FROM RESPONSAVEIS ORDER BY ID", "1,2,3"},
        {"SELECT AMPLITUDE1MV FROM ERGOMETRIAS", "200"},
        {"SELECT TITULODORELATORIO FROM ERGOMETRIAS", QString::fromUtf8("Teste Ergométrico")},
        {"SELECT NUMERO FROM EXAMES ORDER BY NUMEROEXAME", "10,12"},
        {"SELECT TITULO FROM TITULOSDORELATORIO", QString::fromUtf8("Teste Ergométrico")},
        {"SELECT COUNT(*) || ' ' || MAX(DCM_MODALITY) FROM CONFIGURACOES", "1 ECG"},
        {"SELECT TIPO_VELOCIDADE FROM PROTOCOLOS WHERE NUMERO = 50", "W"},
        {"SELECT TIPO_VELOCIDADE FROM PROTOCOLOS WHERE NUMERO = 51", "mph"},
        {"SELECT ELEVACAO FROM ESTAGIOS WHERE NUMEROPROTOCOLO = 50 ORDER BY NUMEROESTAGIO", "70,60"},
        {"SELECT ELEVACAO FROM ESTAGIOS WHERE NUMEROPROTOCOLO = 51", "0"},
        {"SELECT f.RDB$FIELD_LENGTH FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
         "rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = 'PACIENTES' AND rf.RDB$FIELD_NAME = 'REGISTROCLINICO'",
         "30"},
        {"SELECT f.RDB$FIELD_LENGTH FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
         "rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = 'EXAMES' AND rf.RDB$FIELD_NAME = 'DCM_PATIENTSIZE'",
         "256"},
    };
    for (const auto &v : valores) {
        QStringList linhas;
        for (const Row &l : Consulta(base, QString::fromUtf8(v.sql)))
            linhas << Texto(l[0]).trimmed();
        EXPECT_EQ(linhas.join(u','), v.esperado) << v.sql;
    }
    // The physicians' number now refuses empty values.
    EXPECT_THROW(Executa(base, {"INSERT INTO RESPONSAVEIS (NOME) VALUES ('Dr. D')"}), EFirebirdError);
    EXPECT_TRUE(Modulo().ColunaTemTamanho("PACIENTES", "REGISTROCLINICO", 30));
    EXPECT_FALSE(Modulo().ColunaTemTamanho("PACIENTES", "REGISTROCLINICO", 20));
    EXPECT_FALSE(Modulo().ColunaTemTamanho("PACIENTES", "NAO_EXISTE", 30));

    const QStringList antes = Retrato();
    Modulo().DesconectaBaseDeDados();
    Modulo().ConectaBaseDeDados();
    ASSERT_TRUE(codigosSaida.empty());
    Modulo().DesconectaBaseDeDados();
    EXPECT_EQ(Retrato(), antes);
}

TEST_F(Atualizacoes, EmptyTablesStartTheirNumberingAtOne)
{
    Modulo().ConectaBaseDeDados();
    ASSERT_TRUE(codigosSaida.empty());
    Modulo().DesconectaBaseDeDados();
    for (const char *sequencia : {"NUMERO_PROXIMO_PACIENTE", "NUMERO_PROXIMO_EXAME"})
        EXPECT_EQ(Texto(Consulta(base, QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE")
                                           .arg(QLatin1String(sequencia)))[0][0]),
                  "1")
            << sequencia;
}

// A start that stops after any one statement of the upgrade (a kill, a power cut) leaves a
// database that the next start completes: metadata and rows end as an uninterrupted upgrade's.
TEST_F(Atualizacoes, AnUpgradeStoppedAfterAnyStatementIsCompletedByTheNextStart)
{
    PreencheBaseAntiga();
    const QString modelo = base + QStringLiteral(".modelo");
    ASSERT_TRUE(QFile::copy(base, modelo));

    int mudancas = 0;
    Modulo().SetDepoisDeCadaMudanca([&] { ++mudancas; });
    Modulo().ConectaBaseDeDados();
    ASSERT_TRUE(codigosSaida.empty());
    DestroiModulo();
    const QString metadadosInteiros = Metadados(base);
    const QStringList linhasInteiras = Retrato();
    ASSERT_GT(mudancas, 10);

    struct Interrupcao {};
    for (int parada = 1; parada <= mudancas; ++parada) {
        ASSERT_TRUE(QFile::remove(base));
        ASSERT_TRUE(QFile::copy(modelo, base));
        int feitas = 0;
        Modulo().SetDepoisDeCadaMudanca([&] {
            if (++feitas == parada)
                throw Interrupcao{};
        });
        EXPECT_THROW(Modulo().ConectaBaseDeDados(), Interrupcao) << parada;
        DestroiModulo();

        Modulo().ConectaBaseDeDados();
        ASSERT_TRUE(codigosSaida.empty()) << "after statement " << parada;
        DestroiModulo();
        EXPECT_EQ(Metadados(base), metadadosInteiros) << "after statement " << parada;
        EXPECT_EQ(Retrato(), linhasInteiras) << "after statement " << parada;
    }
}

// What the upgrade makes of an old database is what the creation script makes of a new one.
TEST_F(Atualizacoes, AnUpgradedDatabaseHasTheMetadataOfANewOne)
{
    Modulo().ConectaBaseDeDados();
    ASSERT_TRUE(codigosSaida.empty());
    DestroiModulo();
    const QString nova = platform::paths::ProductFolder() + QStringLiteral("/DB/Nova.FDB");
    ASSERT_NO_FATAL_FAILURE(CriaBase(nova, Script("kinvex.sql")));
    EXPECT_EQ(Metadados(base).toStdString(), Metadados(nova).toStdString());
}

// A file the engine cannot read is not taken for an old database: the error and the table it
// concerns are reported, and nothing is changed in it.
TEST_F(DataModuleTest, ADamagedFileIsReportedAndNotUpgraded)
{
    const QString base = BaseLocalPadrao();
    ASSERT_NO_FATAL_FAILURE(CriaBase(base, Script("kinvex.sql")));
    Executa(base, {"INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (10, 'ERGOMETRIA', 5)",
                   "INSERT INTO ERGOMETRIAS (NUMEROEXAME, AMPLITUDE1MV) VALUES (10, 200)"});
    const int ergometrias = int(std::get<std::int16_t>(
        Consulta(base, "SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ERGOMETRIAS'")[0][0]));
    {
        // The data page of ERGOMETRIAS wiped: page type 5 (data), relation number at byte 20.
        QFile arquivo(base);
        ASSERT_TRUE(arquivo.open(QIODevice::ReadWrite));
        const qint64 pagina = 16384;
        bool apagada = false;
        for (qint64 p = 0; p * pagina < arquivo.size() && !apagada; ++p) {
            arquivo.seek(p * pagina);
            const QByteArray cabecalho = arquivo.read(24);
            if (cabecalho.size() == 24 && cabecalho[0] == 5 &&
                (uchar(cabecalho[20]) | (uchar(cabecalho[21]) << 8)) == ergometrias) {
                arquivo.seek(p * pagina);
                arquivo.write(QByteArray(int(pagina), '\0'));
                apagada = true;
            }
        }
        ASSERT_TRUE(apagada);
    }
    EscreveDBC(QStringLiteral("Local"), {}, QStringLiteral("DB\\Kinvex13.FDB"));

    int mudancas = 0;
    Modulo().SetDepoisDeCadaMudanca([&] { ++mudancas; });
    FechaJanelasDeErro janelas;
    Modulo().ConectaBaseDeDados();
    EXPECT_EQ(mudancas, 0);
    ASSERT_EQ(janelas.relatorios.size(), 1u);
    const QStringList &relatorio = janelas.relatorios[0];
    EXPECT_TRUE(relatorio.join(u'\n').contains(QLatin1String("corrupt"))) << relatorio.join(u'\n').toStdString();
    EXPECT_TRUE(relatorio.contains(QStringLiteral("Tabela : Ergometrias"))) << relatorio.join(u'\n').toStdString();
    EXPECT_EQ(codigosSaida, std::vector<int>{TpFrmMensagemErro::CodigoSaida});
    EXPECT_FALSE(Modulo().pClientDataSetProtocolos.Active());
}

QByteArray Resumo(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// Before its first change the upgrade leaves a copy of the file as it was beside it.
TEST_F(Atualizacoes, TheUpgradeLeavesACopyOfTheFileAsItWasBeforeIt)
{
    PreencheBaseAntiga();
    const QByteArray antes = Resumo(base);
    const QString copia = base + QStringLiteral(".antes-da-atualizacao");
    // A copy left by an earlier upgrade is replaced.
    {
        QFile velha(copia);
        ASSERT_TRUE(velha.open(QIODevice::WriteOnly));
        velha.write("antiga");
    }
    Modulo().ConectaBaseDeDados();
    ASSERT_TRUE(codigosSaida.empty());
    DestroiModulo();
    EXPECT_EQ(Resumo(copia), antes);
    EXPECT_NE(Resumo(base), antes);
    EXPECT_FALSE(QFile::exists(copia + QStringLiteral(".tmp")));
}

// An old database cut short (its last tenth lost, as a copy stopped half-way leaves it): the
// first rows of its tables read, the rest do not. The start reports the damage and writes
// nothing at all into the file.
TEST_F(Atualizacoes, AFileCutShortIsReportedBeforeAnyWriteAndLeftByteForByte)
{
    Executa(base, {"INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 5)",
                   "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 2000) DO BEGIN "
                   "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (:I, 'ERGOMETRIA', 5); "
                   "INSERT INTO ERGOMETRIAS (NUMEROEXAME, AVALIACAOINICIAL) VALUES (:I, 'Exame ' || :I || "
                   "': paciente em uso de betabloqueador, encaminhado para avaliação de dor torácica atípica; "
                   "sem alterações ao eletrocardiograma de repouso, pressão arterial ' || (110 + MOD(:I, 40)) || "
                   "'/' || (70 + MOD(:I, 20)) || ' mmHg, frequência ' || (60 + MOD(:I, 30))); "
                   "I = I + 1; END END"});
    const int ergometrias = int(std::get<std::int16_t>(
        Consulta(base, "SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ERGOMETRIAS'")[0][0]));
    {
        QFile arquivo(base);
        ASSERT_TRUE(arquivo.open(QIODevice::ReadWrite));
        const QByteArray cabecalho = arquivo.read(18);
        const qint64 pagina = uchar(cabecalho[16]) | (uchar(cabecalho[17]) << 8);
        ASSERT_GE(pagina, 4096);
        // Counted up to the last page in use: the engine keeps empty pages in reserve at the end.
        qint64 paginas = arquivo.size() / pagina;
        std::vector<int> relacaoDosDados(size_t(paginas), -1);
        for (qint64 p = 0; p < paginas; ++p) {
            arquivo.seek(p * pagina);
            const QByteArray c = arquivo.read(24);
            if (c.size() == 24 && c[0] == 5)
                relacaoDosDados[size_t(p)] = uchar(c[20]) | (uchar(c[21]) << 8);
        }
        for (qint64 p = paginas - 1; p > 0; --p) {
            arquivo.seek(p * pagina);
            if (arquivo.read(pagina).count('\0') != pagina)
                break;
            --paginas;
        }
        const qint64 mantidas = paginas * 9 / 10;
        // The part lost holds data pages of ERGOMETRIAS (type 5, relation number at byte 20),
        // and the part kept does too.
        int antesDoCorte = 0, depoisDoCorte = 0;
        for (qint64 p = 0; p < paginas; ++p)
            if (relacaoDosDados[size_t(p)] == ergometrias)
                ++(p < mantidas ? antesDoCorte : depoisDoCorte);
        ASSERT_GT(antesDoCorte, 0);
        ASSERT_GT(depoisDoCorte, 0);
        ASSERT_TRUE(arquivo.resize(mantidas * pagina));
    }
    const QByteArray antes = Resumo(base);

    int mudancas = 0;
    Modulo().SetDepoisDeCadaMudanca([&] { ++mudancas; });
    FechaJanelasDeErro janelas;
    Modulo().ConectaBaseDeDados();
    DestroiModulo();

    EXPECT_EQ(mudancas, 0);
    EXPECT_EQ(Resumo(base), antes);
    ASSERT_EQ(janelas.relatorios.size(), 1u);
    const QString relatorio = janelas.relatorios[0].join(u'\n');
    EXPECT_TRUE(relatorio.contains(QString::fromUtf8("a tabela ERGOMETRIAS não pôde ser lida por inteiro")))
        << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(QStringLiteral("Tabela : Ergometrias"))) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(base + QStringLiteral(".antes-da-atualizacao"))) << relatorio.toStdString();
    EXPECT_EQ(codigosSaida, std::vector<int>{TpFrmMensagemErro::CodigoSaida});
    EXPECT_EQ(Resumo(base + QStringLiteral(".antes-da-atualizacao")), antes);
    // Nothing of the upgrade reached the file.
    EXPECT_FALSE(Metadados(base).contains(QLatin1String("AMPLITUDE1MV")));
}

// A column the upgrade cannot bring to its size is reported naming the table and the column,
// and the report is in the log.
TEST_F(Atualizacoes, AColumnOfAnotherSizeIsReportedNamingItsTableAndColumn)
{
    Modulo().ConectaBaseDeDados();
    ASSERT_TRUE(codigosSaida.empty());
    DestroiModulo();
    Executa(base, {"ALTER TABLE EXAMES ALTER DCM_PATIENTSIZE TYPE VARCHAR(300)"});

    FechaJanelasDeErro janelas;
    Modulo().ConectaBaseDeDados();
    ASSERT_EQ(janelas.relatorios.size(), 1u);
    const QString relatorio = janelas.relatorios[0].join(u'\n');
    EXPECT_TRUE(relatorio.contains(QStringLiteral("Coluna : EXAMES.DCM_PATIENTSIZE"))) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(QStringLiteral("Tabela : Exames"))) << relatorio.toStdString();
    EXPECT_EQ(codigosSaida, std::vector<int>{TpFrmMensagemErro::CodigoSaida});
    QFile log(platform::paths::ProductFolder() + QStringLiteral("/WINKVX.LOG"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Coluna : EXAMES.DCM_PATIENTSIZE"));
}

// Physicians with the same number keep the key from being made: the numbers are shown and
// nothing is changed.
TEST_F(NovaBase, RepeatedPhysicianNumbersAreShownAndLeftAsTheyAre)
{
    Executa(base, {"ALTER TABLE RESPONSAVEIS DROP CONSTRAINT PK_RESPONSAVEIS",
                   "INSERT INTO RESPONSAVEIS (NOME, CRM, ID) VALUES ('Dr. A', '1', 3)",
                   "INSERT INTO RESPONSAVEIS (NOME, CRM, ID) VALUES ('Dr. B', '2', 3)",
                   "INSERT INTO RESPONSAVEIS (NOME, CRM, ID) VALUES ('Dr. C', '3', 4)"});
    FechaJanelasDeErro janelas;
    Modulo().ConectaBaseDeDados();
    ASSERT_EQ(janelas.relatorios.size(), 1u);
    const QString relatorio = janelas.relatorios[0].join(u'\n');
    EXPECT_TRUE(relatorio.contains(QStringLiteral("mesmo número (ID): 3."))) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(QStringLiteral("Tabela : Responsaveis"))) << relatorio.toStdString();
    DestroiModulo();
    EXPECT_EQ(Conta("RESPONSAVEIS"), 3);
    EXPECT_TRUE(Consulta(base, "SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'PK_RESPONSAVEIS'")
                    .empty());
}

} // namespace
