#include "platform/db/FirebirdEnv.h"

#include "platform/db/DbError.h"
#include "platform/db/FirebirdPrivate.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::db {
namespace {

bool writableFolder(const QByteArray &path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) && ::access(path.constData(), W_OK | X_OK) == 0;
    // Missing: the engine creates it when it may write the folder above.
    const QByteArray parent = QFileInfo(QString::fromLocal8Bit(path)).absolutePath().toLocal8Bit();
    return ::access(parent.constData(), W_OK | X_OK) == 0;
}

// A folder of this user alone: created 0700, or found as a real folder owned by us and closed
// to everyone else (never a link someone else planted).
QByteArray privateLockFolder()
{
    QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    if (base.isEmpty() || ::access(base.constData(), W_OK | X_OK) != 0)
        base = QDir::tempPath().toLocal8Bit();
    const QByteArray path = base + "/kinvex-firebird-lock-" + QByteArray::number(::geteuid());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw EDatabaseError("Cannot create the Firebird lock folder " + path.toStdString());
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        throw EDatabaseError("The Firebird lock folder " + path.toStdString() +
                             " is not a private folder of this user");
    return path;
}

QString lockFolder;
std::once_flag lockOnce;

} // namespace

bool isRemoteDatabase(const QString &database)
{
    const QString name = database.trimmed();
    for (const char *scheme : {"inet://", "inet4://", "inet6://", "wnet://", "xnet://"})
        if (name.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    if (name.startsWith(u'['))
        return name.indexOf(u"]:") > 0;
    const qsizetype colon = name.indexOf(u':');
    if (colon <= 1) // none, or a drive letter
        return false;
    // "host:path" or "host/port:path"; a path of this machine starts with "/" or ".".
    const QStringView host = QStringView(name).left(colon);
    return !host.startsWith(u'/') && !host.startsWith(u'.') && !host.contains(u'\\');
}

QString prepareFirebirdLockFolder()
{
    std::call_once(lockOnce, [] {
        QByteArray folder = qgetenv("FIREBIRD_LOCK");
        if (folder.isEmpty())
            folder = "/tmp/firebird";
        if (!writableFolder(folder)) {
            folder = privateLockFolder();
            ::setenv("FIREBIRD_LOCK", folder.constData(), 1);
        }
        lockFolder = QString::fromLocal8Bit(folder);
    });
    return lockFolder;
}

QString missingEmbeddedEngine()
{
    Firebird::IConfigManager *config = fb::master()->getConfigManager();
    const QString plugins =
        QString::fromLocal8Bit(config->getDirectory(Firebird::IConfigManager::DIR_PLUGINS));
    const QString engine = plugins + QStringLiteral("/libEngine12.so");
    return QFileInfo::exists(engine) ? QString() : engine;
}

} // namespace platform::db
