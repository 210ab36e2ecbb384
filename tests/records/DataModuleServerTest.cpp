// Network mode: DBC.INI naming a database on the Firebird server that the test run starts
// (tools/services/firebird.sh); skipped with a message when there is none.
#include "DataModuleFixture.h"

#include <QElapsedTimer>
#include <QUuid>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

TEST_F(DataModuleTest, NetworkModeConnectsToTheServerNamedInDbcIni)
{
    const QString host = qEnvironmentVariable("KINVEX_FB_HOST");
    if (host.isEmpty())
        GTEST_SKIP() << "No Firebird server given: KINVEX_FB_HOST is unset "
                        "(tools/services/firebird.sh start sets it, as root)";
    const QString pasta = qEnvironmentVariable("KINVEX_FB_DIR");
    const QString senha = qEnvironmentVariable("KINVEX_FB_PASSWORD");
    ASSERT_FALSE(pasta.isEmpty()) << "KINVEX_FB_DIR is unset";
    const QString arquivo = pasta + QStringLiteral("/dm-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                            QStringLiteral(".fdb");

    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    ambiente.insert(QStringLiteral("ISC_PASSWORD"), senha);
    ASSERT_NO_FATAL_FAILURE(CriaBase(host + u':' + arquivo, Script("kinvex-old.sql"), ambiente,
                                     {{}, QStringLiteral("SYSDBA"), senha, {}}));

    EscreveDBC(QStringLiteral("Rede"), host, arquivo);
    qputenv("KINVEX_DB_USER", "SYSDBA");
    qputenv("KINVEX_DB_PASSWORD", senha.toUtf8());
    Modulo().ConectaBaseDeDados();
    ASSERT_TRUE(codigosSaida.empty());
    ASSERT_TRUE(Modulo().pDatabaseKinvex.Connected());
    EXPECT_EQ(Modulo().pDatabaseKinvex.database(), host + u':' + arquivo);
    EXPECT_TRUE(Modulo().pClientDataSetTitulosDoRelatorio.Active()); // made by the upgrade
    EXPECT_TRUE(Modulo().pClientDataSetProtocolos.Locate("Nome", QStringLiteral("Bruce")));
    Modulo().DesconectaBaseDeDados();
}

} // namespace

namespace {

// A server that takes the connection and never answers: the attempt ends after the
// connection's time-out with the reason, not minutes later.
TEST_F(DataModuleTest, AServerThatNeverAnswersEndsAfterTheConnectTimeOut)
{
    const int escuta = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(escuta, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(escuta, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco), 0);
    socklen_t tamanho = sizeof endereco;
    ASSERT_EQ(::getsockname(escuta, reinterpret_cast<sockaddr *>(&endereco), &tamanho), 0);
    // The kernel completes the hand-shake from its backlog; nothing ever reads or answers.
    ASSERT_EQ(::listen(escuta, 4), 0);

    EscreveDBC(QStringLiteral("Rede"), QStringLiteral("127.0.0.1/%1").arg(ntohs(endereco.sin_port)),
               QStringLiteral("/var/db/x.fdb"));
    QString motivo;
    Modulo().SetDialogoConfiguracao([&](const QString &m) {
        motivo = m;
        return false;
    });
    QElapsedTimer relogio;
    relogio.start();
    Modulo().ConectaBaseDeDados();
    const qint64 segundos = relogio.elapsed() / 1000;
    ::close(escuta);
    EXPECT_EQ(codigosSaida, std::vector<int>{TpDataModuleKinvexFirebird::CodigoSaidaSemConexao});
    EXPECT_FALSE(motivo.isEmpty());
    // Without a time-out of its own the client waits its default of three minutes.
    EXPECT_LT(segundos, 100) << motivo.toStdString();
}

} // namespace
