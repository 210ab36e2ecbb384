// Bringing databases made by older versions up to date, at every connection. There is no
// schema version: each step probes for what it needs with a cheap statement and creates it
// only when the probe finds it missing; a few corrections run every time and change nothing
// once done. Each statement runs in a transaction of its own (a new column exists for the
// statements after the one that adds it only once that one is committed).
#include "records/DataModuleKinvexFirebird.h"

#include "platform/db/DbError.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

using namespace platform::db;

namespace {

const QString Unidade = QStringLiteral("DataModuleKinvexFirebird");

QString L(const char *sql) { return QString::fromUtf8(sql); }

} // namespace

TpDataModuleKinvexFirebird::Sonda TpDataModuleKinvexFirebird::SondaObjeto(const QString &sql)
{
    try {
        inTransaction(
            pDatabaseKinvex, [&](Transaction &t) { Statement(t, sql).open(); }, Transaction::Access::ReadOnly);
        return Sonda::Existe;
    } catch (const EFirebirdError &erro) {
        // The server refused the statement (an unknown column or table, as a rule): make the
        // object. A lost connection is not a missing object.
        return erro.isConnectionFailure() ? Sonda::Indefinida : Sonda::Falta;
    } catch (const EDatabaseError &) {
        return Sonda::Indefinida;
    }
}

void TpDataModuleKinvexFirebird::Executa(const QString &sql)
{
    inTransaction(pDatabaseKinvex, [&](Transaction &t) { Statement(t, sql, ParamCheck::Off).execute(); });
}

bool TpDataModuleKinvexFirebird::ExecutaMudancas(std::initializer_list<QString> sqls, const QString &dataSet,
                                                 int linha)
{
    for (const QString &sql : sqls) {
        try {
            Executa(sql);
        } catch (const EDatabaseError &erro) {
            MostraErroBaseDeDados(erro, QStringLiteral("pClientDataSet") + dataSet, Unidade, linha);
            return false;
        }
    }
    return true;
}

// A sequence that is missing is made and moved to the highest number in use, so the next
// number drawn is one above it. It is moved with GEN_ID, whose meaning is the same on every
// server version.
void TpDataModuleKinvexFirebird::GaranteSequencia(const QString &sequencia, const QString &sqlMaximo)
{
    const QString nome = quotedIdentifier(sequencia, "sequence");
    bool existe = false;
    try {
        existe = inTransaction(
            pDatabaseKinvex,
            [&](Transaction &t) {
                return !Statement(t, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(nome))
                            .fetchAll()
                            .empty();
            },
            Transaction::Access::ReadOnly);
    } catch (const std::exception &) {
        existe = false;
    }
    if (existe)
        return;

    const auto linhas = inTransaction(
        pDatabaseKinvex, [&](Transaction &t) { return Statement(t, sqlMaximo).fetchAll(); },
        Transaction::Access::ReadOnly);
    qint64 maximo = 0;
    if (!linhas.empty() && !linhas.front().empty()) {
        const Value &v = linhas.front().front();
        if (const auto *i = std::get_if<std::int32_t>(&v))
            maximo = *i;
        else if (const auto *l = std::get_if<std::int64_t>(&v))
            maximo = *l;
    }
    Executa(QStringLiteral("CREATE SEQUENCE %1").arg(nome));
    inTransaction(pDatabaseKinvex, [&](Transaction &t) {
        Statement s(t, QStringLiteral("SELECT GEN_ID(%1, CAST(:DELTA AS BIGINT) - GEN_ID(%1, 0)) FROM RDB$DATABASE").arg(nome));
        s.setParam(QStringLiteral("DELTA"), std::int64_t(maximo));
        s.fetchAll();
    });
}

void TpDataModuleKinvexFirebird::AtualizaTabelaErgometrias()
{
    switch (SondaObjeto(L("SELECT FIRST(1) AMPLITUDE1MV FROM ERGOMETRIAS"))) {
    case Sonda::Existe:
        ExecutaMudancas({L("UPDATE ERGOMETRIAS SET AMPLITUDE1MV=200 WHERE AMPLITUDE1MV IS NULL")},
                        QStringLiteral("Ergometrias"), __LINE__);
        break;
    case Sonda::Falta:
        ExecutaMudancas({L("ALTER TABLE ERGOMETRIAS ADD AMPLITUDE1MV INTEGER"),
                         L("UPDATE ERGOMETRIAS SET AMPLITUDE1MV=200")},
                        QStringLiteral("Ergometrias"), __LINE__);
        break;
    case Sonda::Indefinida:
        break;
    }
    if (SondaObjeto(L("SELECT FIRST(1) TITULODORELATORIO FROM ERGOMETRIAS")) == Sonda::Falta)
        ExecutaMudancas({L("ALTER TABLE ERGOMETRIAS ADD TITULODORELATORIO VARCHAR(50)"),
                         L("UPDATE ERGOMETRIAS SET TITULODORELATORIO='Teste Ergométrico'")},
                        QStringLiteral("Ergometrias"), __LINE__);
}

void TpDataModuleKinvexFirebird::AtualizaTabelaPacientes()
{
    GaranteSequencia(QStringLiteral("NUMERO_PROXIMO_PACIENTE"),
                     L("SELECT MAX(NUMERO) AS NRO_ULTIMO_PACIENTE FROM PACIENTES"));
    if (SondaObjeto(L("SELECT RG FROM PACIENTES")) == Sonda::Falta)
        ExecutaMudancas({L("ALTER TABLE PACIENTES ADD RG VARCHAR(20)")}, QStringLiteral("Exames"), __LINE__);
    if (SondaObjeto(L("SELECT CPF FROM PACIENTES")) == Sonda::Falta)
        ExecutaMudancas({L("ALTER TABLE PACIENTES ADD CPF VARCHAR(14)")}, QStringLiteral("Exames"), __LINE__);
    if (!ColunaTemTamanho(QStringLiteral("PACIENTES"), QStringLiteral("REGISTROCLINICO"), 30))
        AlteraTamanhoColuna(QStringLiteral("PACIENTES"), QStringLiteral("REGISTROCLINICO"), QStringLiteral("VARCHAR"), 30);
}

void TpDataModuleKinvexFirebird::AtualizaTabelaExames()
{
    GaranteSequencia(QStringLiteral("NUMERO_PROXIMO_EXAME"),
                     L("SELECT MAX(NUMEROEXAME) AS NRO_ULTIMO_EXAME FROM EXAMES "));
    const QString exames = QStringLiteral("Exames");
    if (SondaObjeto(L("SELECT NUMERO FROM EXAMES")) == Sonda::Falta)
        if (!ExecutaMudancas({L("ALTER TABLE EXAMES ADD NUMERO INTEGER"), L("UPDATE EXAMES SET NUMERO=NUMEROEXAME")},
                             exames, __LINE__))
            return;
    static const char *const colunas[][2] = {
        {"DCM_STATUSEXAME", "INTEGER"},       {"DCM_EXAMEDICOM", "INTEGER"},
        {"DCM_PATIENTNAME", "VARCHAR(70)"},   {"DCM_ACCESSIONNUMBER", "VARCHAR(256)"},
        {"DCM_STUDYINSTANCEUID", "VARCHAR(256)"}, {"DCM_PATIENTWEIGHT", "VARCHAR(10)"},
        {"DCM_PATIENTSIZE", "VARCHAR(10)"},   {"ID_RESPONSAVEL", "INTEGER"},
        {"PROCEDIMENTO", "VARCHAR(60)"},
    };
    for (const auto &coluna : colunas) {
        const QString nome = QString::fromLatin1(coluna[0]);
        if (SondaObjeto(QStringLiteral("SELECT %1 FROM EXAMES").arg(nome)) == Sonda::Falta)
            if (!ExecutaMudancas({QStringLiteral("ALTER TABLE EXAMES ADD %1 %2").arg(nome, QLatin1String(coluna[1]))},
                                 exames, __LINE__))
                return;
    }
    for (const char *coluna : {"DCM_PATIENTNAME", "DCM_PATIENTWEIGHT", "DCM_PATIENTSIZE", "PROCEDIMENTO"})
        Executa(QStringLiteral("ALTER TABLE EXAMES ALTER %1 TYPE VARCHAR(256)").arg(QLatin1String(coluna)));
}

void TpDataModuleKinvexFirebird::AtualizaTabelaProtocolos()
{
    GaranteSequencia(QStringLiteral("NUMERO_PROXIMO_PROTOCOLO"),
                     L("SELECT MAX(NUMERO) AS NRO_ULTIMO_PROTOCOLO FROM PROTOCOLOS "));
    // A cycle-ergometer protocol never keeps the treadmill unit, and its stages without a
    // cadence get 70 rpm.
    Executa(L("UPDATE PROTOCOLOS SET TIPO_VELOCIDADE='W' WHERE ERGOMETRO='Bicicleta' AND TIPO_VELOCIDADE='mph'"));
    const auto bicicletas = inTransaction(
        pDatabaseKinvex,
        [](Transaction &t) { return Statement(t, L("SELECT NUMERO FROM PROTOCOLOS WHERE ERGOMETRO='Bicicleta'")).fetchAll(); },
        Transaction::Access::ReadOnly);
    if (bicicletas.empty())
        return;
    inTransaction(pDatabaseKinvex, [&](Transaction &t) {
        Statement atualiza(t, L("UPDATE ESTAGIOS SET ELEVACAO=70 WHERE NUMEROPROTOCOLO=:protocolo AND ELEVACAO=0"));
        for (const Row &linha : bicicletas) {
            atualiza.setParam(QStringLiteral("protocolo"), linha.front());
            atualiza.execute();
        }
    });
}

void TpDataModuleKinvexFirebird::AtualizaTabelaRegistros()
{
    if (SondaObjeto(L("SELECT DATAHORA FROM REGISTROS")) == Sonda::Falta)
        ExecutaMudancas({L("ALTER TABLE REGISTROS ADD DATAHORA TIMESTAMP DEFAULT CURRENT_TIMESTAMP")},
                        QStringLiteral("Exames"), __LINE__);
    if (SondaObjeto(L("SELECT UNIDADE FROM REGISTROS")) == Sonda::Falta)
        ExecutaMudancas({L("ALTER TABLE REGISTROS ADD UNIDADE INTEGER")}, QStringLiteral("Exames"), __LINE__);
}

void TpDataModuleKinvexFirebird::CriaTabelaTitulosDoRelatorio()
{
    if (SondaObjeto(L("SELECT FIRST(1) TITULO FROM TITULOSDORELATORIO")) == Sonda::Falta)
        ExecutaMudancas({L("CREATE TABLE TITULOSDORELATORIO (\n"
                           "TITULO VARCHAR(50) NOT NULL,\n"
                           "CONSTRAINT \"TITULOSDORELATORIO_PK\" PRIMARY KEY (TITULO));"),
                         L("INSERT INTO TITULOSDORELATORIO(TITULO) VALUES('Teste Ergométrico');")},
                        QStringLiteral("TitulosDoRelatorio"), __LINE__);
}

void TpDataModuleKinvexFirebird::AtualizaTabelaResponsaveis()
{
    const QString responsaveis = QStringLiteral("Responsaveis");
    if (SondaObjeto(L("SELECT ASSINATURA FROM RESPONSAVEIS")) == Sonda::Falta)
        if (!ExecutaMudancas({L("ALTER TABLE RESPONSAVEIS ADD ASSINATURA BLOB")}, responsaveis, __LINE__))
            return;
    // Every physician gets a number (1, 2, 3 ...), and the column then refuses empty values.
    if (SondaObjeto(L("SELECT ID FROM RESPONSAVEIS")) == Sonda::Falta)
        ExecutaMudancas({L("CREATE SEQUENCE GEN_RESPONSAVEIS_ID"),
                         L("ALTER TABLE RESPONSAVEIS ADD ID INTEGER"),
                         L("UPDATE RESPONSAVEIS SET ID=GEN_ID(GEN_RESPONSAVEIS_ID, 1) WHERE ID IS NULL"),
                         L("ALTER TABLE RESPONSAVEIS ALTER ID SET NOT NULL")},
                        responsaveis, __LINE__);
}

void TpDataModuleKinvexFirebird::AtualizaTabelaConfiguracoes()
{
    // The table of the workstation-wide settings holds exactly one row. Errors while making it
    // are left to the column probe below, which reports them.
    try {
        const auto linhas = inTransaction(
            pDatabaseKinvex,
            [](Transaction &t) {
                return Statement(t, L(" SELECT COUNT(RDB$RELATION_NAME) AS RESULTADO  FROM RDB$RELATIONS  "
                                      "WHERE RDB$SYSTEM_FLAG=0 AND RDB$RELATION_NAME='CONFIGURACOES' "))
                    .fetchAll();
            },
            Transaction::Access::ReadOnly);
        bool existe = false;
        if (!linhas.empty() && !linhas.front().empty()) {
            const Value &v = linhas.front().front();
            if (const auto *l = std::get_if<std::int64_t>(&v))
                existe = *l != 0;
            else if (const auto *i = std::get_if<std::int32_t>(&v))
                existe = *i != 0;
        }
        if (!existe) {
            Executa(L("CREATE TABLE CONFIGURACOES (ID SMALLINT DEFAULT 1 NOT NULL, "
                      "CONSTRAINT PK_CONFIGURACOES PRIMARY KEY (ID), "
                      "CONSTRAINT CK_CONFIGURACOES_UMA_LINHA CHECK (ID = 1))"));
            Executa(L("INSERT INTO CONFIGURACOES (ID) VALUES (1)"));
        }
    } catch (const std::exception &) {
    }
    if (SondaObjeto(L("SELECT DCM_MODALITY FROM CONFIGURACOES")) == Sonda::Falta)
        ExecutaMudancas({L("ALTER TABLE CONFIGURACOES ADD DCM_MODALITY VARCHAR(4)"),
                         L("UPDATE CONFIGURACOES SET DCM_MODALITY='ECG'")},
                        QStringLiteral("Ergometrias"), __LINE__);
}

bool TpDataModuleKinvexFirebird::ColunaTemTamanho(const QString &tabela, const QString &coluna, int tamanho)
{
    const auto linhas = inTransaction(
        pDatabaseKinvex,
        [&](Transaction &t) {
            Statement s(t, L("SELECT a.RDB$FIELD_SOURCE AS CAMPO, b.RDB$FIELD_LENGTH AS TAMANHO\n"
                             "FROM RDB$RELATION_FIELDS a, RDB$FIELDS b \n"
                             "WHERE a.RDB$RELATION_NAME = :TABELA AND a.RDB$FIELD_NAME = :COLUNA "
                             "AND a.RDB$FIELD_SOURCE = b.RDB$FIELD_NAME"));
            s.setParam(QStringLiteral("TABELA"), tabela);
            s.setParam(QStringLiteral("COLUNA"), coluna);
            return s.fetchAll();
        },
        Transaction::Access::ReadOnly);
    if (linhas.empty())
        return false;
    const Value &v = linhas.front().at(1);
    if (const auto *curto = std::get_if<std::int16_t>(&v))
        return *curto == tamanho;
    if (const auto *inteiro = std::get_if<std::int32_t>(&v))
        return *inteiro == tamanho;
    return false;
}

bool TpDataModuleKinvexFirebird::AlteraTamanhoColuna(const QString &tabela, const QString &coluna,
                                                     const QString &tipo, int tamanho)
{
    if (!isPlainIdentifier(tipo))
        throw EDatabaseError("Invalid column type: " + tipo.toStdString());
    const QString sql = QStringLiteral("ALTER TABLE %1\nALTER COLUMN %2 TYPE %3(%4)")
                            .arg(quotedIdentifier(tabela, "table"), quotedIdentifier(coluna, "column"), tipo)
                            .arg(tamanho);
    const auto linhas = inTransaction(pDatabaseKinvex, [&](Transaction &t) {
        return Statement(t, sql, ParamCheck::Off).execute();
    });
    return linhas >= 0;
}
