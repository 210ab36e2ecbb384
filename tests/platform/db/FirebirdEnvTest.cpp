// Which database strings name a server, and what a missing embedded engine is reported as.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FirebirdEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <firebird/Interface.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace platform::db;

TEST(FirebirdEnv, ServerOrLocalDatabase)
{
    const std::pair<const char *, bool> cases[] = {
        {"/srv/kinvex/Kinvex13.FDB", false},
        {"Kinvex13.FDB", false},
        {"DB\\Kinvex13.FDB", false},
        {"C:\\Kinvex\\DB\\Kinvex13.FDB", false},
        {"./dados:antigos/k.fdb", false},
        {"/dados:antigos/k.fdb", false},
        {"127.0.0.1:/var/db/Kinvex13.FDB", true},
        {"servidor:DB\\Kinvex13.FDB", true},
        {"servidor/3051:/var/db/k.fdb", true},
        {"[::1]:/var/db/k.fdb", true},
        {"inet://servidor//var/db/k.fdb", true},
    };
    for (const auto &[database, remote] : cases)
        EXPECT_EQ(isRemoteDatabase(QString::fromLatin1(database)), remote) << database;
}

// Run in a child process that sees an empty plugins folder, as on a machine without the
// engine package.
TEST(FirebirdEnvChild, DISABLED_LocalPathWithoutEngine)
{
    QTemporaryDir dir;
    Connection db;
    try {
        db.create({dir.filePath(QStringLiteral("x.fdb")), QStringLiteral("SYSDBA"), {}, {}});
        FAIL() << "created without an engine";
    } catch (const EFirebirdError &e) {
        EXPECT_TRUE(e.isConnectionFailure());
        const std::string message = e.what();
        EXPECT_NE(message.find("embedded engine is not installed"), std::string::npos) << message;
        EXPECT_NE(message.find("firebird3.0-server-core"), std::string::npos) << message;
        EXPECT_EQ(message.find("network request"), std::string::npos) << message;
    }
}

TEST(FirebirdEnv, MissingEmbeddedEngineIsNamed)
{
    // Hiding the installed engine takes a private mount namespace: root and unshare(1).
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (::geteuid() != 0 || unshare.isEmpty())
        GTEST_SKIP() << "needs root and unshare to hide the engine plugin from a child process";
    const QString plugins = QString::fromLocal8Bit(
        Firebird::fb_get_master_interface()->getConfigManager()->getDirectory(
            Firebird::IConfigManager::DIR_PLUGINS));

    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare,
                {QStringLiteral("--mount"), QStringLiteral("--"), QStringLiteral("/bin/sh"),
                 QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs none \"$1\" || exit 77; shift; exec \"$@\""),
                 QStringLiteral("sh"), plugins, QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=FirebirdEnvChild.*WithoutEngine")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    if (child.exitCode() == 77 || output.contains("unshare failed"))
        GTEST_SKIP() << "no private mount namespace here: " << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Run as an ordinary user, for whom the default lock folder (/tmp/firebird, the server's) is
// closed.
TEST(FirebirdEnvChild, DISABLED_EmbeddedEngineWithoutTheDefaultLockFolder)
{
    QTemporaryDir dir;
    Connection db;
    db.create({dir.filePath(QStringLiteral("x.fdb")), QStringLiteral("SYSDBA"), {}, {}});
    const QString lock = prepareFirebirdLockFolder();
    EXPECT_NE(lock, QStringLiteral("/tmp/firebird"));
    EXPECT_EQ(qEnvironmentVariable("FIREBIRD_LOCK"), lock);
}

TEST(FirebirdEnv, OrdinaryUserGetsAPrivateLockFolder)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() != 0 || setpriv.isEmpty() || !::getpwnam("nobody"))
        GTEST_SKIP() << "needs root, setpriv and the user nobody to run a child as another user";
    // A copy of this program and a temporary folder that the other user can reach (not below the
    // test program's own temporary folder, which is closed to others).
    QTemporaryDir place(QStringLiteral("/tmp/kinvex-firebird-env-XXXXXX"));
    ASSERT_TRUE(place.isValid());
    QFile::setPermissions(place.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString program = place.filePath(QStringLiteral("child"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), place.path());
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(place.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv, {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                          QStringLiteral("--clear-groups"), QStringLiteral("--"), program,
                          QStringLiteral("--gtest_also_run_disabled_tests"),
                          QStringLiteral("--gtest_filter=FirebirdEnvChild.*LockFolder")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
