#pragma once
// An event log sink that appends one UTF-8 line per entry to a file:
// "<ISO date and time>\t<Informação|Erro>\t<event number>\t<message>", with backslash,
// CR and LF in the message written as \\, \r and \n so that an entry stays on one line.
// The file is the owner's only (mode 0600, also when it existed). With a rotation size, a
// line that would take the file past it first renames the file to "<path>.1" (replacing the
// one before) and starts a new one.

#include "platform/eventlog/EventLog.h"

#include <QString>

namespace platform::eventlog {

class FileSink : public Sink {
public:
    // Any thread. Opens (creating) the file for appending; Write throws while it is not open.
    // rotateAt: the rotation size in bytes; 0: never rotated.
    explicit FileSink(const QString &path, qint64 rotateAt = 0);
    ~FileSink() override;
    FileSink(const FileSink &) = delete;
    FileSink &operator=(const FileSink &) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    QString Path() const { return path_; }
    void Write(const Entry &entry) override;

private:
    void open();

    QString path_;
    qint64 rotateAt_;
    int fd_ = -1;
    qint64 size_ = 0;
};

} // namespace platform::eventlog
