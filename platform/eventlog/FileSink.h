#pragma once
// An event log sink that appends one UTF-8 line per entry to a file:
// "<ISO date and time>\t<Informação|Erro>\t<event number>\t<message>", with backslash,
// CR and LF in the message written as \\, \r and \n so that an entry stays on one line.

#include "platform/eventlog/EventLog.h"

#include <QFile>

namespace platform::eventlog {

class FileSink : public Sink {
public:
    // Any thread. Opens (creating) the file for appending; Write throws while it is not open.
    explicit FileSink(const QString &path);
    bool IsOpen() const { return file_.isOpen(); }
    void Write(const Entry &entry) override;

private:
    QFile file_;
};

} // namespace platform::eventlog
