#include "platform/ini/TIniFile.h"
#include "platform/text/RegionalSettings.h"

#include "platform/ini/IniDocument.h"
#include "platform/text/Cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform::ini {
namespace {

constexpr qsizetype kMaxValueLength = 2047;

// Read, change and rename happen under this lock, so two objects of this process on one file
// never lose each other's writes.
std::mutex writeMutex;

[[noreturn]] void fail(const QString &message)
{
    throw EIniFileException(text::toCp1252(message));
}

QString reason(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult readAll(const QString &path, QByteArray &out, int &error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return error == ENOENT || error == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    }
    out.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, qsizetype(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            ::close(fd);
            return ReadResult::Failed;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
}

// Reads never fail: an unreadable file reads like a missing one, as the profile functions do.
std::optional<IniDocument> load(const QString &path)
{
    QByteArray bytes;
    int error = 0;
    if (readAll(path, bytes, error) != ReadResult::Ok)
        return std::nullopt;
    return IniDocument::fromBytes(bytes);
}

// A write must start from the file's whole content: a file that exists but cannot be read is
// never replaced.
IniDocument loadForWrite(const QString &path, bool &exists)
{
    QByteArray bytes;
    int error = 0;
    switch (readAll(path, bytes, error)) {
    case ReadResult::Ok:
        exists = true;
        return IniDocument::fromBytes(bytes);
    case ReadResult::Missing:
        exists = false;
        return IniDocument::fromBytes({});
    case ReadResult::Failed:
        break;
    }
    fail(QStringLiteral("Não foi possível ler o arquivo de configuração %1 para gravá-lo: %2.").arg(path, reason(error)));
}

bool writeFully(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Writes the bytes to a new file beside the target and renames it over the target, so a reader
// sees the old file or the new one, never a part. The target keeps its permission bits.
void replaceFile(const QString &path, const QByteArray &bytes)
{
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target = info.canonicalFilePath();
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();

    struct stat old {};
    const bool keepMode = ::stat(QFile::encodeName(target).constData(), &old) == 0;

    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3.tmp")
                                 .arg(folder, targetInfo.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        temp = QFile::encodeName(name);
        // 0666 under the umask, as any new file gets; an existing file's bits are put back below.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            fail(QStringLiteral("Não foi possível gravar o arquivo de configuração %1: a pasta %2 não existe.")
                     .arg(path, folder));
        fail(QStringLiteral("Não foi possível gravar o arquivo de configuração %1: %2.").arg(path, reason(error)));
    }

    bool ok = writeFully(fd, bytes) && ::fsync(fd) == 0;
    if (ok && keepMode)
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        fail(QStringLiteral("Não foi possível gravar o arquivo de configuração %1: %2.").arg(path, reason(error)));
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(u'\0'));
}

// Names that would not read back as written (or would add lines) are refused before the file
// is touched.
QString checkedSection(const QString &path, const QString &section)
{
    const QString name = IniDocument::trimmed(section);
    if (name.isEmpty() || hasLineBreak(name) || name.contains(u']'))
        fail(QStringLiteral("Nome de seção inválido para o arquivo de configuração %1: \"%2\".").arg(path, section));
    return name;
}

QString checkedKey(const QString &path, const QString &key)
{
    const QString name = IniDocument::trimmed(key);
    if (name.isEmpty() || hasLineBreak(name) || name.contains(u'=') || name.startsWith(u';') || name.startsWith(u'['))
        fail(QStringLiteral("Nome de chave inválido para o arquivo de configuração %1: \"%2\".").arg(path, key));
    return name;
}

void checkValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    if (hasLineBreak(value))
        fail(QStringLiteral("O valor de [%1] %2 tem quebra de linha e não pode ser gravado no arquivo de configuração %3.")
                 .arg(section, key, path));
}

int hexDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<int> parseInteger(const QString &s)
{
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        std::uint64_t v = 0;
        for (qsizetype i = 2; i < s.size(); ++i) {
            const int digit = hexDigit(s[i].unicode());
            if (digit < 0)
                return std::nullopt;
            v = v * 16 + std::uint64_t(digit);
            if (v > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // Eight hex digits are a 32-bit pattern: 0xFFFFFFFF is -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    if (i == s.size())
        return std::nullopt;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > std::int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return std::nullopt;
    return int(v);
}

// Float text with the system decimal separator (the pt-BR ',' for now), 15 significant digits.
} // namespace

TIniFile::TIniFile(const QString &fileName) : fileName_(fileName) {}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    const std::optional<IniDocument> doc = load(fileName_);
    if (!doc)
        return def.left(kMaxValueLength);
    return doc->value(IniDocument::trimmed(section), IniDocument::trimmed(ident)).value_or(def).left(kMaxValueLength);
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    const QString s = checkedSection(fileName_, section);
    const QString k = checkedKey(fileName_, ident);
    checkValue(fileName_, s, k, value);
    const std::lock_guard lock(writeMutex);
    bool exists = false;
    IniDocument doc = loadForWrite(fileName_, exists);
    doc.setValue(s, k, value);
    replaceFile(fileName_, doc.toBytes());
}

int TIniFile::ReadInteger(const QString &section, const QString &ident, int def) const
{
    return parseInteger(ReadString(section, ident, QString())).value_or(def);
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TIniFile::ReadBool(const QString &section, const QString &ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TIniFile::ReadFloat(const QString &section, const QString &ident, double def) const
{
    const QString s = ReadString(section, ident, QString());
    if (s.isEmpty())
        return def;
    double v = 0;
    return text::TryStrToFloat(s, v, text::DecimalMark::CommaOrPoint) && std::isfinite(v) ? v : def;
}

void TIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, text::FloatToStr(value));
}

bool TIniFile::ValueExists(const QString &section, const QString &ident) const
{
    const std::optional<IniDocument> doc = load(fileName_);
    return doc && doc->value(IniDocument::trimmed(section), IniDocument::trimmed(ident)).has_value();
}

bool TIniFile::SectionExists(const QString &section) const
{
    return !ReadSection(section).isEmpty();
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    const std::optional<IniDocument> doc = load(fileName_);
    return doc ? doc->keys(IniDocument::trimmed(section)) : QStringList();
}

void TIniFile::EraseSection(const QString &section)
{
    const std::lock_guard lock(writeMutex);
    bool exists = false;
    IniDocument doc = loadForWrite(fileName_, exists);
    if (exists && doc.removeSection(IniDocument::trimmed(section)))
        replaceFile(fileName_, doc.toBytes());
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    const std::lock_guard lock(writeMutex);
    bool exists = false;
    IniDocument doc = loadForWrite(fileName_, exists);
    if (exists && doc.removeKey(IniDocument::trimmed(section), IniDocument::trimmed(ident)))
        replaceFile(fileName_, doc.toBytes());
}

} // namespace platform::ini
