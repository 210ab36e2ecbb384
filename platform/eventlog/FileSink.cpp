#include "platform/eventlog/FileSink.h"

#include <QDateTime>
#include <stdexcept>

namespace platform::eventlog {

FileSink::FileSink(const QString &path) : file_(path)
{
    file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

void FileSink::Write(const Entry &entry)
{
    if (!file_.isOpen())
        throw std::runtime_error("event log file is not open");
    QString message = entry.message;
    message.replace(u'\\', QLatin1String("\\\\")).replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
    const QString line = QStringLiteral("%1\t%2\t%3\t%4\n")
                             .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                  entry.type == EntryType::Error ? QStringLiteral("Erro") : QStringLiteral("Informação"),
                                  QString::number(entry.eventId), message);
    const QByteArray bytes = line.toUtf8();
    if (file_.write(bytes) != bytes.size() || !file_.flush())
        throw std::runtime_error("event log file write failed");
}

} // namespace platform::eventlog
