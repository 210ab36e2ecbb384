#include "platform/eventlog/FileSink.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::eventlog {

FileSink::FileSink(const QString &path, qint64 rotateAt) : path_(path), rotateAt_(rotateAt > 0 ? rotateAt : 0)
{
    open();
}

FileSink::~FileSink()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void FileSink::open()
{
    const QByteArray name = QFile::encodeName(path_);
    fd_ = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st{};
    if (fd_ >= 0 && (::fchmod(fd_, 0600) != 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
    size_ = fd_ >= 0 ? st.st_size : 0;
}

void FileSink::Write(const Entry &entry)
{
    if (fd_ < 0)
        throw std::runtime_error("event log file is not open");
    QString message = entry.message;
    message.replace(u'\\', QLatin1String("\\\\")).replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
    const QString line = QStringLiteral("%1\t%2\t%3\t%4\n")
                             .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                  entry.type == EntryType::Error ? QStringLiteral("Erro") : QStringLiteral("Informação"),
                                  QString::number(entry.eventId), message);
    const QByteArray bytes = line.toUtf8();
    if (rotateAt_ > 0 && size_ > 0 && size_ + bytes.size() > rotateAt_) {
        const QByteArray name = QFile::encodeName(path_);
        const QByteArray previous = QFile::encodeName(path_ + QStringLiteral(".1"));
        ::close(fd_);
        fd_ = -1;
        if (::rename(name.constData(), previous.constData()) != 0)
            throw std::runtime_error("event log file could not be rotated");
        open();
        if (fd_ < 0)
            throw std::runtime_error("event log file could not be reopened");
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("event log file write failed");
        done += n;
    }
    size_ += done;
}

} // namespace platform::eventlog
