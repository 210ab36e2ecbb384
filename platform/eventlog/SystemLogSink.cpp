#include "platform/eventlog/SystemLogSink.h"

#include "platform/paths/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace platform::eventlog {

QString SystemLogSink::DefaultFilePath() { return platform::paths::ProductFolder() + QStringLiteral("/Eventos.log"); }

SystemLogSink::SystemLogSink(QString socketPath, std::function<QString()> filePath)
    : syslog_(std::move(socketPath)), filePath_(filePath ? std::move(filePath) : &SystemLogSink::DefaultFilePath)
{
}

void SystemLogSink::writeToFile(const Entry &entry)
{
    const QString path = filePath_();
    if (!file_ || !file_->IsOpen() || file_->Path() != path) {
        file_.reset();
        QDir().mkpath(QFileInfo(path).path());
        file_ = std::make_unique<FileSink>(path, rotateAt);
    }
    file_->Write(entry);
}

void SystemLogSink::Write(const Entry &entry)
{
    try {
        syslog_.Write(entry);
        return;
    } catch (const std::exception &) {
        // Not reached: the file takes it.
    }
    try {
        writeToFile(entry);
        return;
    } catch (const std::exception &) {
        file_.reset(); // tried again with the next entry
    }
    const QByteArray line = QStringLiteral("%1[%2]: %3\n")
                                .arg(QLatin1String(sourceName), QString::number(entry.eventId), entry.message)
                                .toUtf8();
    if (std::fputs(line.constData(), stderr) < 0)
        throw std::runtime_error("the event log entry reached no log");
}

} // namespace platform::eventlog
