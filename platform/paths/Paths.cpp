#include "platform/paths/Paths.h"

#include "platform/text/Cp1252.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform::paths {
namespace {

[[noreturn]] void fail(const QString &message)
{
    throw EPathError(text::toCp1252(message));
}

QString reason(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

QString env(const char *name)
{
    return QFile::decodeName(qgetenv(name));
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString homeFolder()
{
    const QString home = env("HOME");
    if (!home.isEmpty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return QFile::decodeName(found->pw_dir);
    return QStringLiteral("/");
}

} // namespace

QString CommonDataFolder()
{
    for (const char *name : {"PUBLIC", "ALLUSERSPROFILE"}) {
        const QString value = env(name);
        if (!value.isEmpty())
            return withoutTrailingSlash(value);
    }
    const QString xdg = env("XDG_DATA_HOME");
    if (xdg.startsWith(u'/'))
        return withoutTrailingSlash(xdg);
    return withoutTrailingSlash(homeFolder()) + QStringLiteral("/.local/share");
}

QString ProductFolder()
{
    const QString common = CommonDataFolder();
    return (common == u"/" ? QString() : common) + QStringLiteral("/Vestrano/Kinvex");
}

QString CreateProductFolder()
{
    const QString folder = ProductFolder();
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Não foi possível criar a pasta %1.").arg(folder));
    return folder;
}

QString TempFolder()
{
    QString base = env("TMPDIR");
    if (!base.startsWith(u'/'))
        base = QStringLiteral("/tmp");
    base = withoutTrailingSlash(base);
    const QString folder = (base == u"/" ? QString() : base) + QStringLiteral("/kinvex-") + QString::number(::geteuid());
    const QByteArray native = QFile::encodeName(folder);

    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("Não foi possível criar a pasta temporária %1: %2.").arg(folder, reason(errno)));
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR)
            fail(QStringLiteral("A pasta temporária %1 não é uma pasta (é um arquivo ou um atalho).").arg(folder));
        fail(QStringLiteral("Não foi possível abrir a pasta temporária %1: %2.").arg(folder, reason(error)));
    }
    struct stat st {};
    const bool statOk = ::fstat(fd, &st) == 0;
    const int statError = errno;
    if (statOk && st.st_uid != ::geteuid()) {
        ::close(fd);
        fail(QStringLiteral("A pasta temporária %1 pertence a outro usuário.").arg(folder));
    }
    if (statOk && (st.st_mode & 077) && ::fchmod(fd, 0700) != 0) {
        const int error = errno;
        ::close(fd);
        fail(QStringLiteral("Não foi possível fechar a pasta temporária %1 aos outros usuários: %2.").arg(folder, reason(error)));
    }
    ::close(fd);
    if (!statOk)
        fail(QStringLiteral("Não foi possível examinar a pasta temporária %1: %2.").arg(folder, reason(statError)));
    return folder + u'/';
}

int CreateExclusiveFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST)
            fail(QStringLiteral("Não foi possível criar o arquivo %1: ele já existe.").arg(path));
        fail(QStringLiteral("Não foi possível criar o arquivo %1: %2.").arg(path, reason(error)));
    }
    return fd;
}

int CreateTempFile(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\') ||
        name.contains(QChar(u'\0')))
        fail(QStringLiteral("Nome de arquivo temporário inválido: \"%1\".").arg(name));
    return CreateExclusiveFile(TempFolder() + name);
}

QString FileNameComponent(const QString &text)
{
    QString nome;
    nome.reserve(text.size());
    for (QChar c : text)
        nome += (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) ? QChar(u'_') : c;
    nome.replace(QStringLiteral(".."), QStringLiteral("_"));
    return nome;
}

QString FromWindowsPath(const QString &stored, const QString &baseFolder)
{
    QString path = stored;
    path.replace(u'\\', u'/');
    const bool driveLetter = path.size() >= 2 && path[1] == u':' && path[0].unicode() < 128 && path[0].isLetter();
    if (path.isEmpty() || path.startsWith(u'/') || driveLetter || baseFolder.isEmpty())
        return path;
    const QString base = withoutTrailingSlash(baseFolder);
    return (base == u"/" ? QString() : base) + u'/' + path;
}

} // namespace platform::paths
