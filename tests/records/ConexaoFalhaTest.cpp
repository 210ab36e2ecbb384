// A database that cannot be reached: the location dialog is told why, the log keeps the reason,
// and the account's password is in neither.
#include "DataModuleFixture.h"

#include "platform/paths/Paths.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char Senha[] = "segredo-da-conta-7731";

class ConexaoFalha : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        qputenv("KINVEX_DB_PASSWORD", Senha);
        QDir().mkpath(platform::paths::ProductFolder() + QStringLiteral("/DB"));
    }

    // Connects with DBC.INI as the case left it; returns the reason the dialog was given.
    QString Motivo()
    {
        QString motivo;
        int vezes = 0;
        Modulo().SetDialogoConfiguracao([&](const QString &m) {
            motivo = m;
            ++vezes;
            return false;
        });
        Modulo().ConectaBaseDeDados();
        EXPECT_EQ(vezes, 1);
        EXPECT_EQ(codigosSaida, std::vector<int>{TpDataModuleKinvexFirebird::CodigoSaidaSemConexao});
        EXPECT_FALSE(motivo.trimmed().isEmpty());
        EXPECT_FALSE(motivo.contains(QLatin1String(Senha)));
        QFile log(platform::paths::ProductFolder() + QStringLiteral("/WINKVX.LOG"));
        EXPECT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray registro = log.readAll();
        EXPECT_TRUE(registro.contains("Falha na conex")) << registro.toStdString();
        EXPECT_TRUE(registro.contains(motivo.toLatin1().left(40))) << registro.toStdString();
        EXPECT_FALSE(registro.contains(Senha));
        return motivo;
    }

    QString Pasta() const { return platform::paths::ProductFolder() + QStringLiteral("/DB/"); }
};

TEST_F(ConexaoFalha, EachFailedConnectionTellsTheDialogAndTheLogWhy)
{
    // A missing file.
    EscreveDBC(QStringLiteral("Local"), {}, QStringLiteral("DB\\nao-existe.FDB"));
    EXPECT_TRUE(Motivo().contains(QLatin1String("nao-existe.FDB"))) << Motivo().toStdString();

    // A folder.
    codigosSaida.clear();
    EscreveDBC(QStringLiteral("Local"), {}, QStringLiteral("DB"));
    Motivo();

    // A file that is not a database, and a database cut short.
    codigosSaida.clear();
    {
        QFile texto(Pasta() + QStringLiteral("texto.FDB"));
        ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
        texto.write(QByteArray(20000, 'x'));
    }
    EscreveDBC(QStringLiteral("Local"), {}, QStringLiteral("DB\\texto.FDB"));
    Motivo();

    codigosSaida.clear();
    const QString inteira = Pasta() + QStringLiteral("inteira.FDB");
    ASSERT_NO_FATAL_FAILURE(testsupport::CopyNewDatabase(inteira));
    {
        QFile origem(inteira);
        ASSERT_TRUE(origem.open(QIODevice::ReadOnly));
        QFile cortada(Pasta() + QStringLiteral("cortada.FDB"));
        ASSERT_TRUE(cortada.open(QIODevice::WriteOnly));
        cortada.write(origem.read(origem.size() / 3));
    }
    EscreveDBC(QStringLiteral("Local"), {}, QStringLiteral("DB\\cortada.FDB"));
    Motivo();

    // A server port where nothing listens.
    codigosSaida.clear();
    EscreveDBC(QStringLiteral("Rede"), QStringLiteral("127.0.0.1/1"), QStringLiteral("/var/db/x.fdb"));
    Motivo();
}

TEST_F(ConexaoFalha, AnAccentedPathInTheEnginesMessageReadsAsTyped)
{
    EscreveDBC(QStringLiteral("Local"), {}, QStringLiteral("DB\\Exames São João.FDB"));
    const QString motivo = Motivo();
    EXPECT_TRUE(motivo.contains(QStringLiteral("Exames São João.FDB"))) << motivo.toStdString();
}

// A second copy of the program on the database the first one holds: told so and ended, with no
// location dialog (no other location would help).
TEST_F(ConexaoFalha, ASecondProgramOnTheSameLocalDatabaseIsToldKinvexIsRunningAndEnds)
{
    const QString base = BaseLocalPadrao();
    ASSERT_NO_FATAL_FAILURE(CriaBase(base, Script("kinvex.sql")));
    EscreveDBC(QStringLiteral("Local"), {}, QStringLiteral("DB\\Kinvex13.FDB"));
    // The first copy: another process of the embedded engine attached to the file.
    QProcess primeira;
    primeira.setProcessChannelMode(QProcess::MergedChannels);
    primeira.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), base});
    ASSERT_TRUE(primeira.waitForStarted(10000));
    primeira.write("SELECT 'aberta' FROM RDB$DATABASE;\n");
    QByteArray saida;
    const QDeadlineTimer limite(60000);
    while (!saida.contains("aberta") && !limite.hasExpired() &&
           primeira.state() == QProcess::Running)
        if (primeira.waitForReadyRead(1000))
            saida += primeira.readAll();
    ASSERT_TRUE(saida.contains("aberta")) << saida.toStdString();

    int dialogos = 0;
    Modulo().SetDialogoConfiguracao([&](const QString &) {
        ++dialogos;
        return false;
    });
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId(90701), QStringLiteral("Kinvex"), platform::ui::mrOk);
        Modulo().ConectaBaseDeDados();
    }
    EXPECT_EQ(dialogos, 0);
    EXPECT_EQ(codigosSaida, std::vector<int>{TpDataModuleKinvexFirebird::CodigoSaidaSemConexao});
    EXPECT_FALSE(Modulo().pDatabaseKinvex.Connected());
    primeira.closeWriteChannel();
    EXPECT_TRUE(primeira.waitForFinished(30000));
}

} // namespace
