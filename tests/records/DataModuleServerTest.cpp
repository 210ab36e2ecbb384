// Network mode: DBC.INI naming a database on the Firebird server that the test run starts
// (tools/services/firebird.sh); skipped with a message when there is none.
#include "DataModuleFixture.h"

#include <QUuid>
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
