#include "bench/BaseKinvexBench.h"

#include "platform/db/Connection.h"
#include "platform/db/FirebirdEnv.h"
#include "platform/ini/TIniFile.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

TBaseKinvexBench::TBaseKinvexBench()
{
    qputenv("PUBLIC", QFile::encodeName(pasta.path()));
    platform::db::prepareFirebirdLockFolder();
    platform::paths::CreateProductFolder();
    QDir().mkpath(platform::paths::ProductFolder() + QStringLiteral("/DB"));
    arquivo = platform::paths::ProductFolder() + QStringLiteral("/DB/Kinvex13.FDB");
    {
        platform::db::Connection criacao;
        criacao.create({arquivo, QStringLiteral("SYSDBA"), {}, {}});
    }
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                                           QStringLiteral("SYSDBA"), QStringLiteral("-i"),
                                           QStringLiteral(KINVEX_SCHEMA_DIR "/kinvex.sql"), arquivo});
    if (!isql.waitForFinished(120000) || isql.exitCode() != 0) {
        std::fprintf(stderr, "isql-fb failed: %s\n", isql.readAll().constData());
        std::exit(1);
    }
    platform::ini::TIniFile ini(platform::paths::ProductFolder() + QStringLiteral("/DBC.INI"));
    ini.WriteString(QStringLiteral("DataBase"), QStringLiteral("TIPO"), QStringLiteral("Local"));
    ini.WriteString(QStringLiteral("DataBase"), QStringLiteral("LOCAL"), QStringLiteral("DB\\Kinvex13.FDB"));
}
