#include "components/TNAXZip.h"

#include "platform/text/Cp1252.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QRandomGenerator>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uLong utf8NameFlag = 1u << 11;
constexpr uLong encryptedFlag = 1u << 0;
constexpr int unixHost = 3;
constexpr int chunk = 64 * 1024;

// Closes a descriptor at the end of a scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The name of an entry as stored, or an empty text when it is not one we write into a folder.
QString entryName(const QByteArray &raw, uLong flag)
{
    if (raw.isEmpty() || raw.contains('\0'))
        return {};
    QString name;
    if (flag & utf8NameFlag) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        name = utf8.decode(raw);
        if (utf8.hasError())
            return {};
    } else {
        name = platform::text::fromCp1252(std::string_view(raw.constData(), std::size_t(raw.size())));
    }
    if (name == QLatin1String(".") || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return {};
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    return name;
}

// True for an archive with no entries: its end record alone (and its comment).
bool emptyArchive(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 22 || f.size() > 22 + 0xffff)
        return false;
    const QByteArray b = f.readAll();
    const auto u16 = [&](int at) { return int(uchar(b[at])) | int(uchar(b[at + 1])) << 8; };
    return b.startsWith("PK\x05\x06") && u16(8) == 0 && u16(10) == 0 && b.size() == 22 + u16(20);
}

// Creates an empty file beside path under a new name and returns that name (empty on failure).
// It is created as any new file is, so the finished archive gets the mode (and default access
// lists) that the user's umask gives files, as the archive written in place would.
QString novoArquivo(const QString &path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = path + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36);
        Fd fd;
        fd.fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd.fd >= 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace

TNAXZip::TNAXZip(QObject *AOwner, const Limites &limites) : QObject(AOwner), limites_(limites) {}

bool TNAXZip::escreve(const std::vector<Fonte> &sources, const QString &archive)
{
    // Written beside the archive under a new name and moved over it only when complete.
    const QString tempPath = novoArquivo(archive);
    if (tempPath.isEmpty())
        return false;

    zipFile zip = zipOpen64(QFile::encodeName(tempPath).constData(), APPEND_STATUS_CREATE);
    if (!zip) {
        QFile::remove(tempPath);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(chunk);
    for (const Fonte &source : sources) {
        QFile in(source.path);
        const QFileInfo info(source.path);
        if (source.name.isEmpty() || !info.isFile() || !in.open(QIODevice::ReadOnly)) {
            ok = false;
            break;
        }
        zip_fileinfo fi{};
        const QDateTime when = info.lastModified();
        fi.tmz_date.tm_year = uInt(when.date().year());
        fi.tmz_date.tm_mon = uInt(when.date().month() - 1);
        fi.tmz_date.tm_mday = uInt(when.date().day());
        fi.tmz_date.tm_hour = uInt(when.time().hour());
        fi.tmz_date.tm_min = uInt(when.time().minute());
        fi.tmz_date.tm_sec = uInt(when.time().second());
        fi.external_fa = uLong(S_IFREG | 0644) << 16;
        const QByteArray name = source.name.toUtf8();
        const int zip64 = info.size() >= 0xffffffffLL ? 1 : 0;
        if (zipOpenNewFileInZip4_64(zip, name.constData(), &fi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                    0, (unixHost << 8) | 20, utf8NameFlag, zip64)
            != ZIP_OK) {
            ok = false;
            break;
        }
        qint64 n = 0;
        while ((n = in.read(buffer.data(), chunk)) > 0) {
            if (zipWriteInFileInZip(zip, buffer.data(), unsigned(n)) != ZIP_OK) {
                ok = false;
                break;
            }
        }
        if (n < 0)
            ok = false;
        if (zipCloseFileInZip(zip) != ZIP_OK)
            ok = false;
        if (!ok)
            break;
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        ok = false;
    if (ok && std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(archive).constData()) != 0)
        ok = false;
    if (!ok)
        QFile::remove(tempPath);
    return ok;
}

int TNAXZip::CompactarDiretorio(const QString &folder, const QString &archive)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return 0;
    std::vector<Fonte> sources;
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name))
        sources.push_back({f.filePath(), f.fileName()});
    return escreve(sources, archive) ? 1 : 0;
}

bool TNAXZip::Compactar(const QString &file, const QString &archive, const QString &entryName)
{
    return escreve({{file, entryName}}, archive);
}

bool TNAXZip::Descompactar(const QString &archive, const QString &folder)
{
    Fd dir;
    dir.fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0)
        return false;
    unzFile unz = unzOpen64(QFile::encodeName(archive).constData());
    if (!unz)
        return emptyArchive(archive); // the library does not open an archive without entries

    struct Entrada {
        QByteArray fileName; // as created in the folder
        ZPOS64_T offset;
    };
    std::vector<Entrada> entries;
    bool ok = true;

    // First every entry is looked at: nothing is written from an archive that is refused.
    unz_global_info64 global{};
    ok = unzGetGlobalInfo64(unz, &global) == UNZ_OK && global.number_entry <= ZPOS64_T(limites_.maxEntradas);
    qint64 total = 0;
    for (int r = ok && global.number_entry > 0 ? unzGoToFirstFile(unz) : UNZ_END_OF_LIST_OF_FILE;
         ok && r != UNZ_END_OF_LIST_OF_FILE; r = unzGoToNextFile(unz)) {
        if (r != UNZ_OK) {
            ok = false;
            break;
        }
        unz_file_info64 info{};
        QByteArray raw(0xffff, '\0');
        if (unzGetCurrentFileInfo64(unz, &info, raw.data(), uLong(raw.size()), nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = false;
            break;
        }
        raw.truncate(qsizetype(info.size_filename));
        const QString name = entryName(raw, info.flag);
        const bool link = (info.version >> 8) == unixHost && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
        total += qint64(std::min<ZPOS64_T>(info.uncompressed_size, ZPOS64_T(limites_.maxBytesTotal) + 1));
        if (name.isEmpty() || link || (info.flag & encryptedFlag)
            || info.uncompressed_size > ZPOS64_T(limites_.maxBytesEntrada) || total > limites_.maxBytesTotal) {
            ok = false;
            break;
        }
        entries.push_back({QFile::encodeName(name), unzGetOffset64(unz)});
    }

    // Then each entry is written to a file of its own, created new in the folder.
    std::vector<QByteArray> created;
    std::vector<char> buffer(chunk);
    for (std::size_t i = 0; ok && i < entries.size(); ++i) {
        unz_file_info64 info{};
        if (unzSetOffset64(unz, entries[i].offset) != UNZ_OK
            || unzGetCurrentFileInfo64(unz, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(unz) != UNZ_OK) {
            ok = false;
            break;
        }
        Fd out;
        out.fd = ::openat(dir.fd, entries[i].fileName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0644);
        if (out.fd < 0) {
            unzCloseCurrentFile(unz);
            ok = false;
            break;
        }
        created.push_back(entries[i].fileName);
        ZPOS64_T written = 0;
        int n = 0;
        while ((n = unzReadCurrentFile(unz, buffer.data(), unsigned(buffer.size()))) > 0) {
            written += ZPOS64_T(n);
            // The stored size was checked; data past it is a lie of the archive.
            if (written > info.uncompressed_size) {
                ok = false;
                break;
            }
            for (int done = 0; done < n;) {
                const ssize_t w = ::write(out.fd, buffer.data() + done, std::size_t(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    ok = false;
                    break;
                }
                done += int(w);
            }
            if (!ok)
                break;
        }
        if (n < 0 || written != info.uncompressed_size)
            ok = false;
        // Closing after reading everything checks the CRC.
        if (unzCloseCurrentFile(unz) != UNZ_OK)
            ok = false;
        if (::close(out.fd) != 0)
            ok = false;
        out.fd = -1;
    }
    if (unzClose(unz) != UNZ_OK)
        ok = false;
    if (!ok)
        for (const QByteArray &name : created)
            ::unlinkat(dir.fd, name.constData(), 0);
    return ok;
}
