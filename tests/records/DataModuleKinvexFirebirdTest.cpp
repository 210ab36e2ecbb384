// The data module: DBC.INI, connecting and its ends, the tables as the datasets hold them,
// their links, disconnecting, and the exception handler it installs.
#include "DataModuleFixture.h"

#include "platform/db/DbError.h"
#include "platform/db/TApplyGroup.h"
#include "platform/db/ui/EditMask.h"
#include "platform/ini/TIniFile.h"
#include "platform/paths/Paths.h"
#include "platform/ui/ModalResult.h"
#include "records/TpFrmConfigurarBaseDeDados.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace platform::db;
using platform::text::StrId;
using platform::ui::mrOk;

QString CaminhoDBC() { return platform::paths::ProductFolder() + QStringLiteral("/DBC.INI"); }

QByteArray Conteudo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(DataModuleTest, DbcIniChoosesTheModeTheClientLibraryAndTheDatabase)
{
    const QString produto = platform::paths::ProductFolder();
    const struct {
        const char *tipo, *ip, *local; // null: key left out
        bool local_;
        QString base;
    } casos[] = {
        {"Local", nullptr, "DB\\Kinvex13.FDB", true, produto + "/DB/Kinvex13.FDB"},
        {"LOCAL", nullptr, "/srv/kinvex/K.FDB", true, "/srv/kinvex/K.FDB"},
        {"lOcAl", nullptr, nullptr, true, produto + "/Kinvex13.FDB"},
        {"Rede", "10.0.0.7", "/var/db/K.FDB", false, "10.0.0.7:/var/db/K.FDB"},
        {"Rede", nullptr, nullptr, false, "127.0.0.1:Kinvex13.FDB"},
        {"", nullptr, nullptr, false, "127.0.0.1:Kinvex13.FDB"},
        {"Servidor", "srv", "C:\\Dados\\K.FDB", false, "srv:C:\\Dados\\K.FDB"},
    };
    for (const auto &c : casos) {
        QFile::remove(CaminhoDBC());
        EscreveDBC(QString::fromUtf8(c.tipo), c.ip ? QString::fromUtf8(c.ip) : QString(),
                   c.local ? QString::fromUtf8(c.local) : QString());
        platform::ini::TIniFile(CaminhoDBC())
            .WriteString(QStringLiteral("DLLS"), QStringLiteral("SERVER"), QStringLiteral("fbclient-rede.so"));
        const TConfiguracaoDBC config = Modulo().LeConfiguracaoDBC();
        SCOPED_TRACE(c.tipo);
        EXPECT_EQ(config.ModoLocal(), c.local_);
        EXPECT_EQ(config.BaseDeDados(), c.base);
        EXPECT_EQ(config.BibliotecaCliente(), c.local_ ? "fbclient.Dll" : "fbclient-rede.so");
        EXPECT_EQ(config.Driver, "dbxfb4d12.dll");
    }
}

TEST_F(DataModuleTest, ConnectionParametersAreTheThirteenInTheirOrder)
{
    EscreveDBC(QStringLiteral("Rede"), QStringLiteral("srv"), QStringLiteral("/db/K.FDB"));
    qputenv("KINVEX_DB_PASSWORD", "dummy");
    const QStringList esperados = {
        "BlobSize=-1",        "CommitRetain=False", "Database=srv:/db/K.FDB",
        "ErrorResourceFile=", "LocaleCode=0000",    "Password=dummy",
        "RoleName=RoleName",  "ServerCharSet=",     "SQLDialect=3",
        "Interbase TransIsolation=ReadCommited",    "User_Name=sysdba",
        "WaitOnLocks=False",  "Trim Char=False",
    };
    EXPECT_EQ(TpDataModuleKinvexFirebird::ParametrosConexao(Modulo().LeConfiguracaoDBC()), esperados);
}

TEST_F(DataModuleTest, AccountComesFromTheEnvironmentThenDbcIniThenTheDefault)
{
    EscreveDBC(QStringLiteral("Local"), {}, {});
    TConfiguracaoDBC c = Modulo().LeConfiguracaoDBC();
    EXPECT_EQ(c.Usuario, "sysdba");
    EXPECT_EQ(c.Senha, "quillpond");

    platform::ini::TIniFile ini(CaminhoDBC());
    ini.WriteString("DataBase", "USER", "kinvex");
    ini.WriteString("DataBase", "PASSWORD", "do-arquivo");
    c = Modulo().LeConfiguracaoDBC();
    EXPECT_EQ(c.Usuario, "kinvex");
    EXPECT_EQ(c.Senha, "do-arquivo");

    qputenv("KINVEX_DB_USER", "ambiente");
    qputenv("KINVEX_DB_PASSWORD", "do-ambiente");
    c = Modulo().LeConfiguracaoDBC();
    EXPECT_EQ(c.Usuario, "ambiente");
    EXPECT_EQ(c.Senha, "do-ambiente");
}

TEST_F(DataModuleTest, FirstStartWritesTheSixDefaultKeysSaysSoAndEnds)
{
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(49973), StrId(49972), mrOk).Expect(StrId(49971), "Kinvex", mrOk);
    Modulo().ConectaBaseDeDados();

    EXPECT_EQ(codigosSaida, std::vector<int>{TpDataModuleKinvexFirebird::CodigoSaidaConfiguracaoCriada});
    EXPECT_FALSE(Modulo().pDatabaseKinvex.Connected());
    const QStringList linhas = QString::fromLatin1(Conteudo(CaminhoDBC())).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(linhas, (QStringList{"[DataBase]", "TIPO=Local", "IP=127.0.0.1", "LOCAL=DB\\Kinvex13.FDB", "[DLLS]",
                                   "DRIVER=dbxfb4d12.Dll", "SERVER=fbclient.Dll", "LOCAL=fbclient.Dll"}));
    for (const auto &caixa : caixas.Shown())
        EXPECT_EQ(caixa.icon, platform::ui::MessageIcon::Warning);
}

TEST_F(DataModuleTest, FailedConnectionAsksForTheLocationAndEndsEitherWay)
{
    EscreveDBC(QStringLiteral("Local"), {}, QStringLiteral("DB\\nao-existe.FDB"));
    const QByteArray dbc = Conteudo(CaminhoDBC());

    // Cancel: the end, with an error code; DBC.INI as it was.
    Modulo().SetDialogoConfiguracao([](const QString &) { return false; });
    Modulo().ConectaBaseDeDados();
    EXPECT_EQ(codigosSaida, std::vector<int>{TpDataModuleKinvexFirebird::CodigoSaidaSemConexao});
    EXPECT_EQ(Conteudo(CaminhoDBC()), dbc);

    // OK: the location was changed; the program ends so that it takes effect.
    codigosSaida.clear();
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(49955), StrId(49972), mrOk);
    Modulo().SetDialogoConfiguracao([](const QString &) { return true; });
    Modulo().ConectaBaseDeDados();
    EXPECT_EQ(codigosSaida, std::vector<int>{TpDataModuleKinvexFirebird::CodigoSaidaNovaConfiguracao});
    EXPECT_FALSE(Modulo().pDatabaseKinvex.Connected());
}

TEST_F(DataModuleTest, TheLocationDialogOpensInConfigurationRequiredMode)
{
    EscreveDBC(QStringLiteral("Rede"), QStringLiteral("127.0.0.1/1"), QStringLiteral("/nada.fdb"));
    bool visto = false;
    // Cancel in this mode asks first.
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(39347), StrId(49972), platform::ui::mrYes);
    // (The connection attempt itself lets events run: look until the dialog shows.)
    QTimer procura;
    QObject::connect(&procura, &QTimer::timeout, [&] {
        for (QWidget *janela : QApplication::topLevelWidgets())
            if (auto *dialogo = qobject_cast<TpFrmConfigurarBaseDeDados *>(janela); dialogo && dialogo->isVisible()) {
                procura.stop();
                visto = true;
                EXPECT_TRUE(dialogo->ConfiguracaoObrigatoria());
                EXPECT_FALSE(dialogo->pBotaoOK->isEnabled());
                // Told why: the refused connection.
                EXPECT_FALSE(dialogo->pLabelMotivoFalha->text().isEmpty());
                dialogo->pBotaoCancelar->click();
                return;
            }
    });
    procura.start(10);
    Modulo().ConectaBaseDeDados();
    EXPECT_TRUE(visto);
    EXPECT_EQ(codigosSaida, std::vector<int>{TpDataModuleKinvexFirebird::CodigoSaidaSemConexao});
}

TEST_F(NovaBase, ConnectOpensTheCatalogueDatasetsAndTheExamTablesOpenOnTheirColumns)
{
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &m = Modulo();
    for (TClientDataSet *d : SempreAbertos())
        EXPECT_TRUE(d->Active()) << d->Name().toStdString();
    EXPECT_FALSE(m.pClientDataSetPacientes.Active());
    EXPECT_FALSE(m.pClientDataSetExames.Active());
    EXPECT_TRUE(m.ConfirmaExclusao);
    EXPECT_FALSE(m.ECGRepouso);
    EXPECT_TRUE(m.pClientDataSetProtocolos.Locate("Nome", QStringLiteral("Bruce")));
    EXPECT_EQ(m.pClientDataSetEstagios.RecordCount(), 7);
    EXPECT_TRUE(m.pClientDataSetTitulosDoRelatorio.Locate("Titulo", QString::fromUtf8("Teste Ergométrico")));

    m.pClientDataSetPacientes.Open();
    m.pClientDataSetExames.Open();
    m.AbreTabelasDoExame();
    const struct {
        TClientDataSet *dataSet;
        int campos;
    } contagens[] = {
        {&m.pClientDataSetPacientes, 13},       {&m.pClientDataSetExames, 19},   {&m.pClientDataSetErgometrias, 86},
        {&m.pClientDataSetEscores, 11},         {&m.pClientDataSetRegistros, 36}, {&m.pClientDataSetRegistrosPressao, 11},
        {&m.pClientDataSetRegRitmo, 12},        {&m.pClientDataSetRitmo, 104},   {&m.pClientDataSetVentilometria, 14},
        {&m.pClientDataSetZonasErgometria, 9},  {&m.pClientDataSetAndamento, 11}, {&m.pClientDataSetProtocolos, 5},
        {&m.pClientDataSetEstagios, 6},         {&m.pClientDataSetProtocolosDefault, 5},
        {&m.pClientDataSetEstagiosDefault, 6},  {&m.pClientDataSetFrases, 6},    {&m.pClientDataSetUsuarios, 5},
        {&m.pClientDataSetResponsaveis, 4},     {&m.pClientDataSetSolicitantes, 1}, {&m.pClientDataSetConvenios, 1},
        {&m.pClientDataSetPadroesPrescricao, 2}, {&m.pClientDataSetZonas, 7},    {&m.pClientDataSetTitulosDoRelatorio, 1},
    };
    for (const auto &c : contagens) {
        EXPECT_TRUE(c.dataSet->Active()) << c.dataSet->Name().toStdString();
        EXPECT_EQ(c.dataSet->FieldCount(), c.campos) << c.dataSet->Name().toStdString();
    }
}

TEST_F(NovaBase, AnExamSavedThroughItsDatasetsReadsBackInEveryField)
{
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &m = Modulo();
    m.pClientDataSetPacientes.Open();
    m.pClientDataSetExames.Open();
    m.AbreTabelasDoExame();

    auto &p = m.pClientDataSetPacientes;
    p.Append();
    p.FieldByName("Nome").SetAsString(QString::fromUtf8("Conceição"));
    p.FieldByName("DataNascimento").SetAsString("04/03/1950");
    p.FieldByName("Numero").SetAsInteger(1);
    p.Post();
    p.ApplyUpdates(0);

    auto &e = m.pClientDataSetExames;
    e.Append();
    e.FieldByName("NumeroExame").SetAsInteger(7);
    e.FieldByName("TipoExame").SetAsString("ERGOMETRIA");
    e.FieldByName("DCM_STUDYINSTANCEUID").SetAsString(QString(200, u'9'));
    e.Post();
    auto &erg = m.pClientDataSetErgometrias;
    erg.Append();
    for (int i = 1; i < erg.FieldCount(); ++i) {
        TField &f = erg.Fields(i);
        switch (f.DataType()) {
        case FieldType::String: f.SetAsString(QString(f.Size(), u'x')); break;
        case FieldType::Blob: f.SetAsBytes(QByteArray("\x00\x01\xff", 3)); break;
        case FieldType::Time: f.SetAsString("00:12:30"); break;
        case FieldType::Float: f.SetAsFloat(i + 0.25); break;
        default: f.SetAsInteger(i); break;
        }
    }
    erg.Post();
    TApplyGroup({&e, &erg}).Apply(0);
    EXPECT_EQ(e.ChangeCount() + erg.ChangeCount(), 0);

    m.DesconectaBaseDeDados();
    m.ConectaBaseDeDados();
    m.pClientDataSetPacientes.Open();
    m.pClientDataSetExames.Open();
    m.AbreTabelasDoExame();
    ASSERT_EQ(m.pClientDataSetExames.RecordCount(), 1);
    EXPECT_EQ(m.pClientDataSetExames.FieldByName("DCM_STUDYINSTANCEUID").AsString(), QString(200, u'9'));
    ASSERT_EQ(erg.RecordCount(), 1);
    EXPECT_EQ(erg.FieldByName("NumeroExame").AsInteger(), 7);
    for (int i = 1; i < erg.FieldCount(); ++i) {
        const TField &f = erg.Fields(i);
        SCOPED_TRACE(f.FieldName().toStdString());
        switch (f.DataType()) {
        case FieldType::String: EXPECT_EQ(f.AsString(), QString(f.Size(), u'x')); break;
        case FieldType::Blob: EXPECT_EQ(f.AsBytes(), QByteArray("\x00\x01\xff", 3)); break;
        case FieldType::Time: EXPECT_EQ(f.AsDateTime().time(), QTime(0, 12, 30)); break;
        case FieldType::Float: EXPECT_DOUBLE_EQ(f.AsFloat(), i + 0.25); break;
        default: EXPECT_EQ(f.AsInteger(), i); break;
        }
    }
}

TEST_F(NovaBase, ExamsFollowThePatientAndDetailsFollowTheExam)
{
    Executa(base, {
        "INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
        "INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Bia', '1970-01-01', 2)",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (10, 'ERGOMETRIA', 1)",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (11, 'ERGOMETRIA', 1)",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (12, 'HOLTER', 1)",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (20, 'ERGOMETRIA', 2)",
        "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (10, 2, 0)",
        "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (10, 1, 0)",
        "INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (11, 1, 0)",
        "INSERT INTO ERGOMETRIAS (NUMEROEXAME) VALUES (10)",
        "INSERT INTO ERGOMETRIAS (NUMEROEXAME) VALUES (11)",
        "INSERT INTO ZONASERGOMETRIAS (NUMEROEXAME, ZONA, ORDEM) VALUES (10, 'Z2', 2)",
        "INSERT INTO ZONASERGOMETRIAS (NUMEROEXAME, ZONA, ORDEM) VALUES (10, 'Z1', 1)",
    });
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &m = Modulo();
    m.pClientDataSetPacientes.Open();
    m.pClientDataSetExames.Open();
    m.AbreTabelasDoExame();

    auto numeros = [](TClientDataSet &d, const char *campo) {
        std::vector<int> v;
        for (d.First(); !d.Eof(); d.Next())
            v.push_back(d.FieldByName(campo).AsInteger());
        d.First();
        return v;
    };
    ASSERT_TRUE(m.pClientDataSetPacientes.Locate("Numero", 1));
    EXPECT_EQ(numeros(m.pClientDataSetExames, "NumeroExame"), (std::vector<int>{10, 11})); // HOLTER never shown
    ASSERT_TRUE(m.pClientDataSetExames.Locate("NumeroExame", 10));
    EXPECT_EQ(numeros(m.pClientDataSetRegistros, "NumeroRegistro"), (std::vector<int>{1, 2}));
    EXPECT_EQ(m.pClientDataSetZonasErgometria.FieldByName("Zona").AsString(), "Z1");
    EXPECT_EQ(m.pClientDataSetZonasErgometria.RecordCount(), 2);
    ASSERT_TRUE(m.pClientDataSetExames.Locate("NumeroExame", 11));
    EXPECT_EQ(numeros(m.pClientDataSetRegistros, "NumeroRegistro"), (std::vector<int>{1}));
    EXPECT_EQ(m.pClientDataSetErgometrias.FieldByName("NumeroExame").AsInteger(), 11);
    EXPECT_TRUE(m.pClientDataSetZonasErgometria.IsEmpty());
    ASSERT_TRUE(m.pClientDataSetPacientes.Locate("Numero", 2));
    EXPECT_EQ(numeros(m.pClientDataSetExames, "NumeroExame"), (std::vector<int>{20}));
    EXPECT_TRUE(m.pClientDataSetRegistros.IsEmpty());

    // A second patient with the same name and birth date is refused.
    m.pClientDataSetPacientes.Append();
    m.pClientDataSetPacientes.FieldByName("Nome").SetAsString("Ana");
    m.pClientDataSetPacientes.FieldByName("DataNascimento").SetAsString("01/01/1960");
    m.pClientDataSetPacientes.FieldByName("Numero").SetAsInteger(3);
    EXPECT_THROW(m.pClientDataSetPacientes.Post(), EDatabaseError);
    m.pClientDataSetPacientes.Cancel();
}

TEST_F(NovaBase, AndamentoListsTheDicomExamsInProgressWithTheirStatusText)
{
    Executa(base, {
        "INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO, REGISTROCLINICO) VALUES ('Ana', '1960-01-01', 1, 'RC1')",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, DCM_EXAMEDICOM, DCM_STATUSEXAME, "
        "DCM_STUDYINSTANCEUID) VALUES (1, 'ERGOMETRIA', 1, 1, 0, 'Exame sem Worklist')",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, DCM_EXAMEDICOM, DCM_STATUSEXAME, "
        "DCM_STUDYINSTANCEUID) VALUES (2, 'ERGOMETRIA', 1, 1, 1, 'Exame sem Worklist')",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, DCM_EXAMEDICOM, DCM_STATUSEXAME, "
        "DCM_STUDYINSTANCEUID) VALUES (3, 'ERGOMETRIA', 1, 1, 0, '1.2.840.99.1')",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, DCM_EXAMEDICOM, DCM_STATUSEXAME, "
        "DCM_STUDYINSTANCEUID) VALUES (4, 'ERGOMETRIA', 1, 1, 1, '1.2.840.99.2')",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, DCM_EXAMEDICOM, DCM_STATUSEXAME, "
        "DCM_STUDYINSTANCEUID) VALUES (5, 'ERGOMETRIA', 1, 1, 2, '1.2.840.99.3')",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, DCM_EXAMEDICOM, DCM_STATUSEXAME) "
        "VALUES (6, 'ERGOMETRIA', 1, 0, 0)",
    });
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &a = Modulo().pClientDataSetAndamento;
    std::map<int, QString> status;
    for (a.First(); !a.Eof(); a.Next())
        status[a.FieldByName("NUMEROEXAME").AsInteger()] = a.FieldByName("DCM_STATUSEXAME").AsString().trimmed();
    EXPECT_EQ(status, (std::map<int, QString>{{1, "Iniciado (sem WL)"}, {2, "Laudado (sem WL)"}, {3, "Iniciado"},
                                              {4, "Laudado"}}));
}

TEST_F(NovaBase, DisconnectClosesTheListedDatasetsAndKeepsThreeAsTheyAre)
{
    Executa(base, {"INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
                   "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (10, 'ERGOMETRIA', 1)"});
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &m = Modulo();
    m.pClientDataSetPacientes.Open();
    m.pClientDataSetExames.Open();
    m.AbreTabelasDoExame();
    m.pClientDataSetExamesPaciente.SetCommandText("SELECT NUMERO,DATA,NUMEROEXAME FROM EXAMES WHERE NUMEROPACIENTE=1");
    m.pClientDataSetExamesPaciente.Open();
    ASSERT_EQ(m.pClientDataSetExamesPaciente.RecordCount(), 1);
    ASSERT_TRUE(m.pClientDataSetProtocolos.Locate("Nome", QStringLiteral("Astrand")));
    const int protocolo = m.pClientDataSetProtocolos.FieldByName("Numero").AsInteger();

    m.DesconectaBaseDeDados();
    for (TClientDataSet *d : m.DataSetsFechadosAoDesconectar())
        EXPECT_FALSE(d->Active()) << d->Name().toStdString();
    EXPECT_EQ(m.DataSetsFechadosAoDesconectar().size(), 21u);
    EXPECT_FALSE(m.pDatabaseKinvex.Connected());
    EXPECT_TRUE(m.pClientDataSetExamesPaciente.Active());
    EXPECT_EQ(m.pClientDataSetExamesPaciente.RecordCount(), 1);
    EXPECT_TRUE(m.pClientDataSetAndamento.Active());
    EXPECT_TRUE(m.pClientDataSetProtocolos.Active());
    EXPECT_EQ(m.pClientDataSetProtocolos.FieldByName("Numero").AsInteger(), protocolo);

    // Connected again, the kept protocol row still edits and applies on the new attachment.
    ASSERT_NO_FATAL_FAILURE(Conecta());
    for (TClientDataSet *d : SempreAbertos())
        EXPECT_TRUE(d->Active()) << d->Name().toStdString();
    m.pClientDataSetProtocolos.Edit();
    m.pClientDataSetProtocolos.FieldByName("Tipo").SetAsString("Manual");
    m.pClientDataSetProtocolos.Post();
    EXPECT_EQ(m.pClientDataSetProtocolos.ApplyUpdates(0), 0);
}

TEST_F(DataModuleTest, ADatabaseErrorOfAnUpgradeIsReportedNamingItsDataset)
{
    // ERGOMETRIAS as a view: the missing column cannot be added to it.
    const QString base = BaseLocalPadrao();
    ASSERT_NO_FATAL_FAILURE(CriaBase(base, Script("kinvex-old.sql")));
    Executa(base, {"DROP TABLE ERGOMETRIAS", "CREATE VIEW ERGOMETRIAS (NUMEROEXAME) AS SELECT NUMEROEXAME FROM EXAMES"});
    EscreveDBC(QStringLiteral("Local"), {}, QStringLiteral("DB\\Kinvex13.FDB"));

    FechaJanelasDeErro janelas;
    Modulo().ConectaBaseDeDados();
    ASSERT_FALSE(janelas.relatorios.empty());
    const QStringList &relatorio = janelas.relatorios.front();
    // The engine's message (several lines), then the table, the unit and the line.
    ASSERT_GE(relatorio.size(), 4);
    EXPECT_EQ(relatorio[relatorio.size() - 3], "Tabela : Ergometrias");
    EXPECT_EQ(relatorio[relatorio.size() - 2], "Arquivo : DataModuleKinvexFirebird");
    EXPECT_TRUE(relatorio.back().startsWith("Linha   : "));
    ASSERT_FALSE(codigosSaida.empty());
    EXPECT_EQ(codigosSaida.front(), 1);
}

// The dataset a report names, after checking that the report comes from this unit.
QString TabelaDoRelatorio(const QStringList &relatorio)
{
    if (relatorio.size() < 4 || relatorio[relatorio.size() - 2] != "Arquivo : DataModuleKinvexFirebird" ||
        !relatorio.back().startsWith("Linha   : "))
        return "(relatorio inesperado) " + relatorio.join(u'|');
    return relatorio[relatorio.size() - 3];
}

TEST_F(NovaBase, CatalogueDatasetsThatCannotOpenAreReportedAndTheRestStillOpen)
{
    // FRASES opens before the Responsaveis upgrade, SOLICITANTES after it.
    Executa(base, {"DROP TABLE FRASES", "DROP TABLE SOLICITANTES"});
    FechaJanelasDeErro janelas;
    auto &m = Modulo();
    m.ConectaBaseDeDados();

    ASSERT_EQ(janelas.relatorios.size(), 2u);
    EXPECT_EQ(TabelaDoRelatorio(janelas.relatorios[0]), "Tabela : Frases");
    EXPECT_EQ(TabelaDoRelatorio(janelas.relatorios[1]), "Tabela : Solicitantes");
    // Each open reports the line of its own call.
    EXPECT_NE(janelas.relatorios[0].back(), janelas.relatorios[1].back());
    EXPECT_EQ(codigosSaida.size(), 2u);
    for (TClientDataSet *d : SempreAbertos())
        EXPECT_EQ(d->Active(), d != &m.pClientDataSetFrases && d != &m.pClientDataSetSolicitantes)
            << d->Name().toStdString();
    EXPECT_TRUE(m.ConfirmaExclusao);
}

TEST_F(NovaBase, AnExamDatasetThatCannotOpenIsReportedAndTheOthersStillOpen)
{
    Executa(base, {"DROP TABLE REGISTROSPRESSAO"});
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &m = Modulo();
    m.pClientDataSetPacientes.Open();
    m.pClientDataSetExames.Open();
    m.pClientDataSetResponsaveis.Close(); // the last one the exam tables open

    FechaJanelasDeErro janelas;
    m.AbreTabelasDoExame();
    ASSERT_EQ(janelas.relatorios.size(), 1u);
    EXPECT_EQ(TabelaDoRelatorio(janelas.relatorios[0]), "Tabela : RegistrosPressao");
    EXPECT_FALSE(m.pClientDataSetRegistrosPressao.Active());
    for (TClientDataSet *d : {&m.pClientDataSetRegistros, &m.pClientDataSetRitmo, &m.pClientDataSetRegRitmo,
                              &m.pClientDataSetErgometrias, &m.pClientDataSetEscores, &m.pClientDataSetVentilometria,
                              &m.pClientDataSetZonasErgometria, &m.pClientDataSetResponsaveis})
        EXPECT_TRUE(d->Active()) << d->Name().toStdString();
}

TEST_F(NovaBase, ACloseErrorOnDisconnectIsReportedAndTheRestStillClose)
{
    Executa(base, {"INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('Ana', '1960-01-01', 1)",
                   "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE) VALUES (10, 'ERGOMETRIA', 1)"});
    ASSERT_NO_FATAL_FAILURE(Conecta());
    auto &m = Modulo();
    m.pClientDataSetPacientes.Open();
    m.pClientDataSetExames.Open();
    m.AbreTabelasDoExame();

    // A window's own dataset following the current exam holds a new row with a required field
    // left empty: when Exames closes, the follower posts that row and refuses it.
    TClientDataSet seguidor(QStringLiteral("pClientDataSetSeguidor"));
    seguidor.AddField({"NumeroExame", FieldType::Integer});
    seguidor.AddField({"Texto", FieldType::String, 50, true});
    seguidor.SetIndexFieldNames("NumeroExame");
    seguidor.SetMasterSource(&m.pClientDataSetExames);
    seguidor.SetMasterFields("NumeroExame");
    seguidor.Open();
    seguidor.Append();
    seguidor.FieldByName("NumeroExame").SetAsInteger(10);

    FechaJanelasDeErro janelas;
    m.DesconectaBaseDeDados();
    ASSERT_EQ(janelas.relatorios.size(), 1u);
    EXPECT_EQ(TabelaDoRelatorio(janelas.relatorios[0]), "Tabela : Exames");
    for (TClientDataSet *d : m.DataSetsFechadosAoDesconectar())
        EXPECT_FALSE(d->Active()) << d->Name().toStdString();
    EXPECT_FALSE(m.pDatabaseKinvex.Connected());
}

TEST_F(DataModuleTest, TheModuleHandlesTheApplicationsExceptionsWhileItLives)
{
    {
        Modulo();
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(49998), "Kinvex", mrOk);
        platform::ui::HandleEscapedException(nullptr, std::make_exception_ptr(platform::db::EDBEditError()));
    }
    DestroiModulo();
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect("Invalid input value.  Use escape key to abandon changes", mrOk);
    platform::ui::HandleEscapedException(nullptr, std::make_exception_ptr(platform::db::EDBEditError()));
}

} // namespace
