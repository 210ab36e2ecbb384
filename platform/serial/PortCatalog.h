#pragma once
// The catalog of serial ports: the names the settings store and the choosers show ("COM3") and
// the devices they stand for. Every chooser lists it and every driver resolves a stored port
// through it, so a port the user can choose is always a port a driver can open.
//
// The machine's own ports get fixed names from their kernel names:
//   ttyS<k> -> COM<k + 1> (only ports with a UART behind them), ttyACM<k> -> COM<k + 101>,
//   ttyUSB<k> -> COM<k + 151>, rfcomm<k> -> COM<k + 201>.
// The alias file adds names of its own (the device simulators give their pseudo-terminals a
// name there) and may rename a machine port. It is an ini file, by default PORTAS.INI in the
// product folder, with one key per alias in the section [Portas]:
//     [Portas]
//     COM7=/dev/pts/3
// An alias is listed only when its name is COM1 to COM256 and its device, followed through
// links, is a character device under /dev that exists now; anything else in the file is left
// out. A simulator names itself as the alias's owner in the section [Donos] ("COM7=<pid>
// <start time>", the start time as /proc/<pid>/stat gives it, so a reused pid is told apart):
// an alias whose owner is gone is left out and removed from the file, and a pseudo-terminal
// without an owner is left out (the number of a dead simulator's terminal is soon another
// program's). No widgets here.
//
// Threads: any thread may read a catalog (each call reads the file system afresh, and removes
// the stale aliases it finds); Catalog and
// SetCatalog are for the window thread. Results are values owned by the caller.

#include <QString>
#include <optional>
#include <vector>

namespace platform::serial {

// A port as listed: its name ("COM7") and the device a driver opens ("/dev/pts/3").
struct PortEntry {
    QString name;
    QString device;
    friend bool operator==(const PortEntry &, const PortEntry &) = default;
};

class PortCatalog {
public:
    virtual ~PortCatalog() = default;
    // The ports in listing order: the machine's ports by number, then the aliases in file
    // order (an alias with the name of a machine port takes its place). Never throws.
    virtual std::vector<PortEntry> Ports() const = 0;
};

// The catalog of this machine and its alias file.
class SystemPortCatalog : public PortCatalog {
public:
    // The folders are parameters so tests can give a made-up machine.
    explicit SystemPortCatalog(const QString &aliasFile = QString(), const QString &sysClassTty = "/sys/class/tty",
                               const QString &devFolder = "/dev");
    std::vector<PortEntry> Ports() const override;

private:
    QString aliasFile_;
    QString sysClassTty_;
    QString devFolder_;
};

// The catalog every chooser and driver uses: a SystemPortCatalog unless SetCatalog gave
// another. Window thread; the catalog is owned by this module or by whoever set it.
PortCatalog &Catalog();
// Window thread. Uses `catalog` from now on (null: the system's again) and returns the one it
// replaces. The caller keeps ownership and restores the previous catalog before deleting its own.
PortCatalog *SetCatalog(PortCatalog *catalog);

// Any thread. The number of a port text: the whole rest after the first "COM" (in any letter
// case) read as an integer ("com3" -> 3, "COM12" -> 12); none when there is no "COM" or the
// rest is not an integer ("COMx").
std::optional<int> PortNumber(const QString &text);

// Any thread. The device of the first listed port whose number is `number`; empty when none.
QString DeviceForPort(int number, const PortCatalog &catalog);

// Any thread. The default alias file: the file $KINVEX_PORTAS names when it is set (the run
// command gives the workstation and its simulators a private one), else PORTAS.INI in the
// product folder.
QString AliasFilePath();
// Any thread. Gives `device` the port name `name` in the alias file (the default one when
// `file` is empty, creating the product folder), owned by the process ownerPid (0: no owner).
// Throws std::invalid_argument for a name that is not COM1 to COM256, a device that is not an
// absolute path or an owner that is not running, and the ini module's error when the file
// cannot be written.
void WriteAlias(const QString &name, const QString &device, const QString &file = QString(), qint64 ownerPid = 0);
// Any thread. Removes the alias `name` and its owner; nothing when it is not there.
void RemoveAlias(const QString &name, const QString &file = QString());

} // namespace platform::serial
