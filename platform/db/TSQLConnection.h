#pragma once
// The class library's connection component over one Firebird attachment: the driver names and
// the parameter list ("Name=Value" lines) the system's code fills before Open. Only the
// parameters that say where and as whom to attach are read (Database, User_Name, Password,
// RoleName); the others describe what the attachment does anyway (dialect 3, read committed,
// no waiting on locks, no commit retaining, blobs read whole, CHAR values untrimmed) and are
// kept as given. The library names are kept as names: the Firebird client library this
// program is linked with does the work. Window thread only; the owner keeps it as long as the
// datasets built on it.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

namespace platform::db {

class TSQLConnection : public Connection {
public:
    QString DriverName;
    QString GetDriverFunc;
    QString LibraryName; // the driver library's file name
    QString VendorLib;   // the client library's file name
    QStringList Params;  // "Name=Value", names compared without letter case
    bool LoginPrompt = true;
    bool LoadParamsOnConnect = false;
    bool KeepConnection = true;

    // The value of a parameter; empty when it is not in the list.
    QString Param(const QString &name) const;

    // Attaches with the parameters (closing first when open). "RoleName=RoleName", the class
    // library's placeholder, means no role. Throws what Connection::open throws.
    void Open();
    void Close() { close(); }
    bool Connected() const { return isOpen(); }
};

} // namespace platform::db
