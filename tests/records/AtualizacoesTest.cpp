// Connecting to a database left by an older version brings it up to date, and connecting again
// changes nothing more.
#include "DataModuleFixture.h"

#include "platform/db/DbError.h"
#include "platform/db/Metadata.h"
#include "platform/db/Transaction.h"
#include "tests/support/PrintQString.h"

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

    QString base;
};

TEST_F(Atualizacoes, AnOldDatabaseGainsEveryObjectAndASecondConnectChangesNothing)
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

} // namespace
