// Bringing databases made by older versions up to date, at every connection. There is no
// schema version: each step checks every object it makes and makes only what is missing, so a
// database left by an upgrade that was interrupted at any statement (a power cut, a kill) is
// completed by the next start.
//
// Each change runs in a transaction of its own (a new column exists for the statements after
// the one that adds it only once that one is committed). An object whose old rows must be
// filled is made together with a mark, in one transaction: the object's description says the
// fill is pending. The fill then runs, and the mark is taken away; a start that finds the mark
// runs the fill again on the rows still empty. New rows never get the mark, so a value the
// program left empty on purpose is never filled.
//
// Before the first change of a start, a local file is copied beside itself
// (<name>.antes-da-atualizacao, replaced at each upgrade and left in place when it fails), and
// every row of the tables the upgrades change is read: a file whose pages cannot all be read
// (cut short, overwritten) stops the start-up before anything is written in it, instead of
// half-way through, after a column was already added.
//
// Only the engine's "not found" answers mean that an object is missing. Any other error (a
// damaged file, a column of another type) is reported through the error window, naming the
// table and the column, and stops the start-up before anything more is written.
#include "records/DataModuleKinvexFirebird.h"

#include "platform/db/DbError.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace platform::db;
using platform::text::LoadStr;
using platform::text::StrId;

namespace {

const QString Unidade = QStringLiteral("DataModuleKinvexFirebird");

// The description an object carries while the fill of its old rows is pending.
const QString MarcaPendente = QStringLiteral("Kinvex: preenchimento pendente");

QString L(const char *sql) { return QString::fromUtf8(sql); }

bool NaoEncontrado(const EFirebirdError &erro)
{
    return erro.isUnknownColumn() || erro.isUnknownTable() || erro.isUndefinedGenerator();
}

qint64 Inteiro(const std::vector<Row> &linhas)
{
    if (linhas.empty() || linhas.front().empty())
        return 0;
    const Value &v = linhas.front().front();
    if (const auto *i = std::get_if<std::int16_t>(&v))
        return *i;
    if (const auto *i = std::get_if<std::int32_t>(&v))
        return *i;
    if (const auto *l = std::get_if<std::int64_t>(&v))
        return *l;
    return 0;
}

// `origem` takes the place of `destino` in one step (rename), an older `destino` replaced.
bool Substitui(const QString &origem, const QString &destino)
{
    return std::rename(QFile::encodeName(origem).constData(), QFile::encodeName(destino).constData()) == 0;
}

} // namespace

void TpDataModuleKinvexFirebird::FalhaArranque(const std::exception &erro, const QString &dataSet,
                                               const QString &coluna, int linha)
{
    std::string texto = erro.what();
    if (!coluna.isEmpty())
        texto += "\nColuna : " + platform::text::toCp1252(coluna);
    MostraErroBaseDeDados(EDatabaseError(texto), QStringLiteral("pClientDataSet") + dataSet, Unidade, linha);
    // The window ends the program; a test's terminator returns, and the start-up stops here.
    throw ArranqueInterrompido{};
}

TpDataModuleKinvexFirebird::Sonda TpDataModuleKinvexFirebird::SondaObjeto(const QString &sql, const QString &dataSet,
                                                                          const QString &coluna, int linha)
{
    try {
        inTransaction(
            pDatabaseKinvex, [&](Transaction &t) { Statement(t, sql).open(); }, Transaction::Access::ReadOnly);
        return Sonda::Existe;
    } catch (const EFirebirdError &erro) {
        // A lost connection is not a missing object; what the engine cannot read is not either.
        if (erro.isConnectionFailure())
            return Sonda::Indefinida;
        if (NaoEncontrado(erro))
            return Sonda::Falta;
        FalhaArranque(erro, dataSet, coluna, linha);
    } catch (const EDatabaseError &) {
        return Sonda::Indefinida;
    }
}

std::vector<Row> TpDataModuleKinvexFirebird::ConsultaArranque(const QString &sql, const QString &dataSet,
                                                              const QString &coluna, int linha,
                                                              const std::function<void(Statement &)> &parametros)
{
    try {
        return inTransaction(
            pDatabaseKinvex,
            [&](Transaction &t) {
                Statement s(t, sql);
                if (parametros)
                    parametros(s);
                return s.fetchAll();
            },
            Transaction::Access::ReadOnly);
    } catch (const EDatabaseError &erro) {
        FalhaArranque(erro, dataSet, coluna, linha);
    }
}

// The tables whose rows or definitions an upgrade changes, with the dataset that shows each.
// A table an upgrade makes is read too when it is already there.
const struct {
    const char *tabela, *dataSet;
} TabelasDaAtualizacao[] = {
    {"ERGOMETRIAS", "Ergometrias"}, {"PACIENTES", "Pacientes"},   {"EXAMES", "Exames"},
    {"PROTOCOLOS", "Protocolos"},   {"ESTAGIOS", "Estagios"},     {"REGISTROS", "Exames"},
    {"RESPONSAVEIS", "Responsaveis"}, {"TITULOSDORELATORIO", "TitulosDoRelatorio"},
    {"CONFIGURACOES", "Ergometrias"},
};

void TpDataModuleKinvexFirebird::AntesDaPrimeiraMudanca(const QString &dataSet, const QString &coluna, int linha)
{
    if (verificadaParaMudar_)
        return;
    CopiaAntesDaAtualizacao(dataSet, coluna, linha);
    VerificaTabelasDaAtualizacao(dataSet, coluna, linha);
    verificadaParaMudar_ = true;
}

void TpDataModuleKinvexFirebird::CopiaAntesDaAtualizacao(const QString &dataSet, const QString &coluna, int linha)
{
    // A database on a server: its file is on the server's disk, out of this program's reach;
    // the server's own backups keep it. Only the check below runs.
    if (arquivoLocal_.isEmpty())
        return;
    const QString copia = arquivoLocal_ + QStringLiteral(".antes-da-atualizacao");
    const QString temporaria = copia + QStringLiteral(".tmp");
    // Written whole under another name first, so a copy cut short (a full disk) never takes the
    // place of the previous one.
    QFile::remove(temporaria);
    QFile origem(arquivoLocal_);
    QString motivo;
    if (!origem.copy(temporaria))
        motivo = origem.errorString();
    else if (QFileInfo(temporaria).size() != QFileInfo(arquivoLocal_).size())
        motivo = QStringLiteral("%1 != %2").arg(QFileInfo(temporaria).size()).arg(QFileInfo(arquivoLocal_).size());
    else if (!Substitui(temporaria, copia))
        motivo = QString::fromLocal8Bit(std::strerror(errno));
    if (motivo.isEmpty())
        return;
    QFile::remove(temporaria);
    FalhaArranque(EDatabaseError(platform::text::toCp1252(LoadStr(StrId(90720)).arg(copia, motivo))), dataSet, coluna, linha);
}

void TpDataModuleKinvexFirebird::VerificaTabelasDaAtualizacao(const QString &dataSet, const QString &coluna, int linha)
{
    QStringList existentes;
    for (const Row &r : ConsultaArranque(L("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"),
                                         dataSet, coluna, linha))
        if (const auto *nome = std::get_if<QString>(&r.front()))
            existentes << nome->trimmed();
    for (const auto &t : TabelasDaAtualizacao) {
        const QString tabela = QLatin1String(t.tabela);
        if (!existentes.contains(tabela))
            continue;
        // A natural scan: every data page of the table, every row, read through the engine's
        // checks of each page it fetches.
        try {
            inTransaction(
                pDatabaseKinvex,
                [&](Transaction &tr) { Statement(tr, QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)).fetchAll(); },
                Transaction::Access::ReadOnly);
        } catch (const EDatabaseError &erro) {
            QString texto = LoadStr(StrId(90721)).arg(tabela);
            if (!arquivoLocal_.isEmpty()) {
                const QString copia = arquivoLocal_ + QStringLiteral(".antes-da-atualizacao");
                texto += u'\n' + LoadStr(StrId(90722)).arg(copia);
                // Even reading moves the engine's transaction counters in the file. The copy,
                // made before the first read of the check, takes its place again once the
                // engine has let it go: the file is left exactly as it was found.
                DesconectaBaseDeDados();
                const QString temporaria = arquivoLocal_ + QStringLiteral(".tmp");
                QFile::remove(temporaria);
                if (!QFile::copy(copia, temporaria) || QFileInfo(temporaria).size() != QFileInfo(copia).size() ||
                    !Substitui(temporaria, arquivoLocal_))
                    QFile::remove(temporaria);
            }
            FalhaArranque(EDatabaseError(platform::text::toCp1252(texto) + '\n' + erro.what()),
                          QLatin1String(t.dataSet), {}, linha);
        }
    }
}

void TpDataModuleKinvexFirebird::Muda(const QString &dataSet, const QString &coluna, int linha,
                                      const std::function<void(Transaction &)> &trabalho)
{
    AntesDaPrimeiraMudanca(dataSet, coluna, linha);
    try {
        inTransaction(pDatabaseKinvex, trabalho);
    } catch (const EDatabaseError &erro) {
        FalhaArranque(erro, dataSet, coluna, linha);
    }
    if (depoisDeCadaMudanca_)
        depoisDeCadaMudanca_();
}

void TpDataModuleKinvexFirebird::ExecutaMudancas(std::initializer_list<QString> sqls, const QString &dataSet,
                                                 const QString &coluna, int linha)
{
    for (const QString &sql : sqls)
        Muda(dataSet, coluna, linha, [&](Transaction &t) { Statement(t, sql, ParamCheck::Off).execute(); });
}

void TpDataModuleKinvexFirebird::ExecutaJuntas(std::initializer_list<QString> sqls, const QString &dataSet,
                                               const QString &coluna, int linha)
{
    Muda(dataSet, coluna, linha, [&](Transaction &t) {
        for (const QString &sql : sqls)
            Statement(t, sql, ParamCheck::Off).execute();
    });
}

bool TpDataModuleKinvexFirebird::Pendente(const QString &sqlDescricao, const QString &dataSet, const QString &coluna,
                                          int linha)
{
    const auto linhas = ConsultaArranque(sqlDescricao, dataSet, coluna, linha);
    if (linhas.empty() || linhas.front().empty())
        return false;
    const Value &v = linhas.front().front();
    if (const auto *texto = std::get_if<QString>(&v))
        return texto->trimmed() == MarcaPendente;
    if (const auto *bytes = std::get_if<QByteArray>(&v))
        return platform::text::fromCp1252(bytes->toStdString()).trimmed() == MarcaPendente;
    return false;
}

bool TpDataModuleKinvexFirebird::ColunaPendente(const QString &tabela, const QString &coluna, const QString &dataSet,
                                                int linha)
{
    return Pendente(QStringLiteral("SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' "
                                   "AND RDB$FIELD_NAME = '%2'")
                        .arg(tabela, coluna),
                    dataSet, tabela + u'.' + coluna, linha);
}

// A column whose old rows get a value: added with the mark, filled, unmarked. `preenche` is
// the fill's UPDATE, which touches only the rows still empty.
void TpDataModuleKinvexFirebird::AdicionaColunaPreenchida(const QString &tabela, const QString &coluna,
                                                         const QString &tipo, const QString &preenche,
                                                         const QString &dataSet, int linha)
{
    const QString nome = tabela + u'.' + coluna;
    const Sonda sonda = SondaObjeto(QStringLiteral("SELECT FIRST(1) %1 FROM %2").arg(coluna, tabela), dataSet, nome, linha);
    if (sonda == Sonda::Indefinida)
        return;
    if (sonda == Sonda::Falta)
        ExecutaJuntas({QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tabela, coluna, tipo),
                       QStringLiteral("COMMENT ON COLUMN %1.%2 IS '%3'").arg(tabela, coluna, MarcaPendente)},
                      dataSet, nome, linha);
    if (!ColunaPendente(tabela, coluna, dataSet, linha))
        return;
    ExecutaMudancas({preenche, QStringLiteral("COMMENT ON COLUMN %1.%2 IS NULL").arg(tabela, coluna)}, dataSet, nome,
                    linha);
}

// A plain column: added when missing.
void TpDataModuleKinvexFirebird::AdicionaColuna(const QString &tabela, const QString &coluna, const QString &tipo,
                                               const QString &dataSet, int linha)
{
    const QString nome = tabela + u'.' + coluna;
    if (SondaObjeto(QStringLiteral("SELECT FIRST(1) %1 FROM %2").arg(coluna, tabela), dataSet, nome, linha) ==
        Sonda::Falta)
        ExecutaMudancas({QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tabela, coluna, tipo)}, dataSet, nome, linha);
}

// A sequence that is missing is made (with the mark) and moved to the highest number in use, so
// the next number drawn is one above it. It is moved with GEN_ID, whose meaning is the same on
// every server version.
void TpDataModuleKinvexFirebird::GaranteSequencia(const QString &sequencia, const QString &sqlMaximo,
                                                 const QString &dataSet, int linha)
{
    const QString nome = quotedIdentifier(sequencia, "sequence");
    const Sonda sonda =
        SondaObjeto(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(nome), dataSet, sequencia, linha);
    if (sonda == Sonda::Indefinida)
        return;
    if (sonda == Sonda::Falta)
        ExecutaJuntas({QStringLiteral("CREATE SEQUENCE %1").arg(nome),
                       QStringLiteral("COMMENT ON SEQUENCE %1 IS '%2'").arg(nome, MarcaPendente)},
                      dataSet, sequencia, linha);
    if (!Pendente(QStringLiteral("SELECT RDB$DESCRIPTION FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = '%1'")
                      .arg(sequencia),
                  dataSet, sequencia, linha))
        return;
    const qint64 maximo = Inteiro(ConsultaArranque(sqlMaximo, dataSet, sequencia, linha));
    // Moved to the maximum, never down, whatever it already drew.
    Muda(dataSet, sequencia, linha, [&](Transaction &t) {
        Statement s(t, QStringLiteral("SELECT GEN_ID(%1, MAXVALUE(CAST(:MAXIMO AS BIGINT) - GEN_ID(%1, 0), 0)) "
                                      "FROM RDB$DATABASE")
                           .arg(nome));
        s.setParam(QStringLiteral("MAXIMO"), std::int64_t(maximo));
        s.fetchAll();
    });
    ExecutaMudancas({QStringLiteral("COMMENT ON SEQUENCE %1 IS NULL").arg(nome)}, dataSet, sequencia, linha);
}

void TpDataModuleKinvexFirebird::GaranteTamanho(const QString &tabela, const QString &coluna, const QString &tipo,
                                               int tamanho, const QString &dataSet, int linha)
{
    const QString nome = tabela + u'.' + coluna;
    bool certo = false;
    try {
        certo = ColunaTemTamanho(tabela, coluna, tamanho);
    } catch (const EDatabaseError &erro) {
        FalhaArranque(erro, dataSet, nome, linha);
    }
    if (certo)
        return;
    AntesDaPrimeiraMudanca(dataSet, nome, linha);
    try {
        AlteraTamanhoColuna(tabela, coluna, tipo, tamanho);
    } catch (const EDatabaseError &erro) {
        FalhaArranque(erro, dataSet, nome, linha);
    }
    if (depoisDeCadaMudanca_)
        depoisDeCadaMudanca_();
}

void TpDataModuleKinvexFirebird::GaranteIndice(const QString &indice, const QString &criacao, const QString &dataSet,
                                              int linha)
{
    const auto existe = ConsultaArranque(
        QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NOME"), dataSet, indice, linha,
        [&](Statement &s) { s.setParam(QStringLiteral("NOME"), indice); });
    if (Inteiro(existe) == 0)
        ExecutaMudancas({criacao}, dataSet, indice, linha);
}

// Columns added by upgrades go to the end of their table; a new database has them where the
// dataset lists them. `colunas` in their order, the first at `primeira` (counted from 1).
void TpDataModuleKinvexFirebird::GaranteOrdem(const QString &tabela, const QStringList &colunas, int primeira,
                                             const QString &dataSet, int linha)
{
    const auto posicoes = ConsultaArranque(
        QStringLiteral("SELECT TRIM(RDB$FIELD_NAME), RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS "
                       "WHERE RDB$RELATION_NAME = :TABELA ORDER BY RDB$FIELD_POSITION"),
        dataSet, tabela, linha, [&](Statement &s) { s.setParam(QStringLiteral("TABELA"), tabela); });
    QStringList ordem;
    for (const Row &linhaPosicao : posicoes)
        if (const auto *nome = std::get_if<QString>(&linhaPosicao.front()))
            ordem << nome->trimmed();
    if (ordem.mid(primeira - 1, colunas.size()) == colunas)
        return;
    Muda(dataSet, tabela, linha, [&](Transaction &t) {
        for (int i = 0; i < colunas.size(); ++i)
            Statement(t, QStringLiteral("ALTER TABLE %1 ALTER %2 POSITION %3").arg(tabela, colunas[i]).arg(primeira + i),
                      ParamCheck::Off)
                .execute();
    });
}

void TpDataModuleKinvexFirebird::AtualizaTabelaErgometrias()
{
    const QString ergometrias = QStringLiteral("Ergometrias");
    // The amplitude of old exams is the USB unit's, also on rows written by programs that do
    // not know the column.
    switch (SondaObjeto(L("SELECT FIRST(1) AMPLITUDE1MV FROM ERGOMETRIAS"), ergometrias,
                        QStringLiteral("ERGOMETRIAS.AMPLITUDE1MV"), __LINE__)) {
    case Sonda::Existe:
        break;
    case Sonda::Falta:
        ExecutaMudancas({L("ALTER TABLE ERGOMETRIAS ADD AMPLITUDE1MV INTEGER")}, ergometrias,
                        QStringLiteral("ERGOMETRIAS.AMPLITUDE1MV"), __LINE__);
        break;
    case Sonda::Indefinida:
        return;
    }
    ExecutaMudancas({L("UPDATE ERGOMETRIAS SET AMPLITUDE1MV=200 WHERE AMPLITUDE1MV IS NULL")}, ergometrias,
                    QStringLiteral("ERGOMETRIAS.AMPLITUDE1MV"), __LINE__);
    AdicionaColunaPreenchida(
        QStringLiteral("ERGOMETRIAS"), QStringLiteral("TITULODORELATORIO"), QStringLiteral("VARCHAR(50)"),
        L("UPDATE ERGOMETRIAS SET TITULODORELATORIO='Teste Ergométrico' WHERE TITULODORELATORIO IS NULL"), ergometrias,
        __LINE__);
}

void TpDataModuleKinvexFirebird::AtualizaTabelaPacientes()
{
    const QString pacientes = QStringLiteral("Pacientes");
    GaranteSequencia(QStringLiteral("NUMERO_PROXIMO_PACIENTE"),
                     L("SELECT MAX(NUMERO) AS NRO_ULTIMO_PACIENTE FROM PACIENTES"), pacientes, __LINE__);
    AdicionaColuna(QStringLiteral("PACIENTES"), QStringLiteral("RG"), QStringLiteral("VARCHAR(20)"), pacientes,
                   __LINE__);
    AdicionaColuna(QStringLiteral("PACIENTES"), QStringLiteral("CPF"), QStringLiteral("VARCHAR(14)"), pacientes,
                   __LINE__);
    GaranteTamanho(QStringLiteral("PACIENTES"), QStringLiteral("REGISTROCLINICO"), QStringLiteral("VARCHAR"), 30,
                   pacientes, __LINE__);
}

void TpDataModuleKinvexFirebird::AtualizaTabelaExames()
{
    const QString exames = QStringLiteral("Exames");
    GaranteSequencia(QStringLiteral("NUMERO_PROXIMO_EXAME"),
                     L("SELECT MAX(NUMEROEXAME) AS NRO_ULTIMO_EXAME FROM EXAMES "), exames, __LINE__);
    AdicionaColunaPreenchida(QStringLiteral("EXAMES"), QStringLiteral("NUMERO"), QStringLiteral("INTEGER"),
                             L("UPDATE EXAMES SET NUMERO=NUMEROEXAME WHERE NUMERO IS NULL"), exames, __LINE__);
    static const char *const colunas[][2] = {
        {"DCM_STATUSEXAME", "INTEGER"},       {"DCM_EXAMEDICOM", "INTEGER"},
        {"DCM_PATIENTNAME", "VARCHAR(70)"},   {"DCM_ACCESSIONNUMBER", "VARCHAR(256)"},
        {"DCM_STUDYINSTANCEUID", "VARCHAR(256)"}, {"DCM_PATIENTWEIGHT", "VARCHAR(10)"},
        {"DCM_PATIENTSIZE", "VARCHAR(10)"},   {"ID_RESPONSAVEL", "INTEGER"},
        {"PROCEDIMENTO", "VARCHAR(60)"},
    };
    for (const auto &coluna : colunas)
        AdicionaColuna(QStringLiteral("EXAMES"), QString::fromLatin1(coluna[0]), QString::fromLatin1(coluna[1]), exames,
                       __LINE__);
    // Texts of other programs (worklists, PACS) may be longer than the first versions allowed.
    for (const char *coluna : {"DCM_PATIENTNAME", "DCM_PATIENTWEIGHT", "DCM_PATIENTSIZE", "PROCEDIMENTO"})
        GaranteTamanho(QStringLiteral("EXAMES"), QLatin1String(coluna), QStringLiteral("VARCHAR"), 256, exames,
                       __LINE__);
    GaranteOrdem(QStringLiteral("EXAMES"),
                 {QStringLiteral("ID_RESPONSAVEL"), QStringLiteral("PROCEDIMENTO"), QStringLiteral("DCM_PATIENTSIZE"),
                  QStringLiteral("DCM_PATIENTWEIGHT")},
                 16, exames, __LINE__);
    // The look-ups by exam number and by study the rules make.
    GaranteIndice(QStringLiteral("IX_EXAMES_NUMERO"), L("CREATE INDEX IX_EXAMES_NUMERO ON EXAMES (NUMERO)"), exames,
                  __LINE__);
    GaranteIndice(QStringLiteral("IX_EXAMES_STUDYINSTANCEUID"),
                  L("CREATE INDEX IX_EXAMES_STUDYINSTANCEUID ON EXAMES (DCM_STUDYINSTANCEUID)"), exames, __LINE__);
}

void TpDataModuleKinvexFirebird::AtualizaTabelaProtocolos()
{
    const QString protocolos = QStringLiteral("Protocolos");
    GaranteSequencia(QStringLiteral("NUMERO_PROXIMO_PROTOCOLO"),
                     L("SELECT MAX(NUMERO) AS NRO_ULTIMO_PROTOCOLO FROM PROTOCOLOS "), protocolos, __LINE__);
    // A cycle-ergometer protocol never keeps the treadmill unit, and its stages without a
    // cadence get 70 rpm.
    ExecutaMudancas(
        {L("UPDATE PROTOCOLOS SET TIPO_VELOCIDADE='W' WHERE ERGOMETRO='Bicicleta' AND TIPO_VELOCIDADE='mph'")},
        protocolos, QStringLiteral("PROTOCOLOS.TIPO_VELOCIDADE"), __LINE__);
    const auto bicicletas = ConsultaArranque(L("SELECT NUMERO FROM PROTOCOLOS WHERE ERGOMETRO='Bicicleta'"),
                                             protocolos, QStringLiteral("PROTOCOLOS.ERGOMETRO"), __LINE__);
    if (bicicletas.empty())
        return;
    Muda(QStringLiteral("Estagios"), QStringLiteral("ESTAGIOS.ELEVACAO"), __LINE__, [&](Transaction &t) {
        Statement atualiza(t, L("UPDATE ESTAGIOS SET ELEVACAO=70 WHERE NUMEROPROTOCOLO=:protocolo AND ELEVACAO=0"));
        for (const Row &linha : bicicletas) {
            atualiza.setParam(QStringLiteral("protocolo"), linha.front());
            atualiza.execute();
        }
    });
}

void TpDataModuleKinvexFirebird::AtualizaTabelaRegistros()
{
    const QString exames = QStringLiteral("Exames");
    AdicionaColuna(QStringLiteral("REGISTROS"), QStringLiteral("DATAHORA"),
                   QStringLiteral("TIMESTAMP DEFAULT CURRENT_TIMESTAMP"), exames, __LINE__);
    AdicionaColuna(QStringLiteral("REGISTROS"), QStringLiteral("UNIDADE"), QStringLiteral("INTEGER"), exames, __LINE__);
    GaranteOrdem(QStringLiteral("REGISTROS"), {QStringLiteral("UNIDADE")}, 9, exames, __LINE__);
}

void TpDataModuleKinvexFirebird::CriaTabelaTitulosDoRelatorio()
{
    const QString titulos = QStringLiteral("TitulosDoRelatorio");
    const QString coluna = QStringLiteral("TITULOSDORELATORIO.TITULO");
    const Sonda sonda = SondaObjeto(L("SELECT FIRST(1) TITULO FROM TITULOSDORELATORIO"), titulos, coluna, __LINE__);
    if (sonda == Sonda::Indefinida)
        return;
    if (sonda == Sonda::Falta)
        ExecutaJuntas({L("CREATE TABLE TITULOSDORELATORIO (\n"
                         "TITULO VARCHAR(50) NOT NULL,\n"
                         "CONSTRAINT \"TITULOSDORELATORIO_PK\" PRIMARY KEY (TITULO));"),
                       QStringLiteral("COMMENT ON TABLE TITULOSDORELATORIO IS '%1'").arg(MarcaPendente)},
                      titulos, coluna, __LINE__);
    if (!Pendente(L("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TITULOSDORELATORIO'"),
                  titulos, coluna, __LINE__))
        return;
    ExecutaMudancas({L("UPDATE OR INSERT INTO TITULOSDORELATORIO(TITULO) VALUES('Teste Ergométrico') MATCHING (TITULO)"),
                     L("COMMENT ON TABLE TITULOSDORELATORIO IS NULL")},
                    titulos, coluna, __LINE__);
}

void TpDataModuleKinvexFirebird::AtualizaTabelaResponsaveis()
{
    const QString responsaveis = QStringLiteral("Responsaveis");
    const QString id = QStringLiteral("RESPONSAVEIS.ID");
    AdicionaColuna(QStringLiteral("RESPONSAVEIS"), QStringLiteral("ASSINATURA"), QStringLiteral("BLOB"), responsaveis,
                   __LINE__);
    // Every physician gets a number (1, 2, 3 ...), and the column then refuses empty values.
    const Sonda sonda = SondaObjeto(L("SELECT FIRST(1) ID FROM RESPONSAVEIS"), responsaveis, id, __LINE__);
    if (sonda == Sonda::Indefinida)
        return;
    if (Inteiro(ConsultaArranque(L("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_RESPONSAVEIS_ID'"),
                                 responsaveis, id, __LINE__)) == 0)
        ExecutaMudancas({L("CREATE SEQUENCE GEN_RESPONSAVEIS_ID")}, responsaveis, id, __LINE__);
    if (sonda == Sonda::Falta)
        ExecutaJuntas({L("ALTER TABLE RESPONSAVEIS ADD ID INTEGER"),
                       QStringLiteral("COMMENT ON COLUMN RESPONSAVEIS.ID IS '%1'").arg(MarcaPendente)},
                      responsaveis, id, __LINE__);
    if (ColunaPendente(QStringLiteral("RESPONSAVEIS"), QStringLiteral("ID"), responsaveis, __LINE__))
        ExecutaMudancas({L("UPDATE RESPONSAVEIS SET ID=GEN_ID(GEN_RESPONSAVEIS_ID, 1) WHERE ID IS NULL"),
                         L("COMMENT ON COLUMN RESPONSAVEIS.ID IS NULL")},
                        responsaveis, id, __LINE__);
    if (Inteiro(ConsultaArranque(L("SELECT COALESCE(RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS "
                                   "WHERE RDB$RELATION_NAME = 'RESPONSAVEIS' AND RDB$FIELD_NAME = 'ID'"),
                                 responsaveis, id, __LINE__)) == 0)
        ExecutaMudancas({L("ALTER TABLE RESPONSAVEIS ALTER ID SET NOT NULL")}, responsaveis, id, __LINE__);
    // The key the rules rely on; stored numbers that repeat are shown, not changed.
    if (Inteiro(ConsultaArranque(L("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = "
                                   "'RESPONSAVEIS' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
                                 responsaveis, id, __LINE__)) != 0)
        return;
    const auto repetidos = ConsultaArranque(
        L("SELECT ID, COUNT(*) FROM RESPONSAVEIS GROUP BY ID HAVING COUNT(*) > 1 ORDER BY ID"), responsaveis, id,
        __LINE__);
    if (!repetidos.empty()) {
        QStringList numeros;
        for (const Row &linha : repetidos)
            numeros << QString::number(Inteiro({linha}));
        FalhaArranque(EDatabaseError(platform::text::toCp1252(
                          QStringLiteral("Responsáveis com o mesmo número (ID): %1. Cada responsável deve ter um "
                                         "número próprio; corrija a tabela RESPONSAVEIS.")
                              .arg(numeros.join(QStringLiteral(", "))))),
                      responsaveis, id, __LINE__);
    }
    ExecutaMudancas({L("ALTER TABLE RESPONSAVEIS ADD CONSTRAINT PK_RESPONSAVEIS PRIMARY KEY (ID)")}, responsaveis, id,
                    __LINE__);
}

void TpDataModuleKinvexFirebird::AtualizaTabelaConfiguracoes()
{
    // The table of the workstation-wide settings holds exactly one row.
    const QString configuracoes = QStringLiteral("Ergometrias");
    const QString id = QStringLiteral("CONFIGURACOES.ID");
    const Sonda sonda = SondaObjeto(L("SELECT FIRST(1) ID FROM CONFIGURACOES"), configuracoes, id, __LINE__);
    if (sonda == Sonda::Indefinida)
        return;
    if (sonda == Sonda::Falta)
        ExecutaJuntas({L("CREATE TABLE CONFIGURACOES (ID SMALLINT DEFAULT 1 NOT NULL, "
                         "CONSTRAINT PK_CONFIGURACOES PRIMARY KEY (ID), "
                         "CONSTRAINT CK_CONFIGURACOES_UMA_LINHA CHECK (ID = 1))"),
                       QStringLiteral("COMMENT ON TABLE CONFIGURACOES IS '%1'").arg(MarcaPendente)},
                      configuracoes, id, __LINE__);
    if (Pendente(L("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CONFIGURACOES'"),
                 configuracoes, id, __LINE__))
        ExecutaMudancas({L("UPDATE OR INSERT INTO CONFIGURACOES (ID) VALUES (1) MATCHING (ID)"),
                         L("COMMENT ON TABLE CONFIGURACOES IS NULL")},
                        configuracoes, id, __LINE__);
    AdicionaColunaPreenchida(QStringLiteral("CONFIGURACOES"), QStringLiteral("DCM_MODALITY"),
                             QStringLiteral("VARCHAR(4)"),
                             L("UPDATE CONFIGURACOES SET DCM_MODALITY='ECG' WHERE DCM_MODALITY IS NULL"),
                             configuracoes, __LINE__);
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
