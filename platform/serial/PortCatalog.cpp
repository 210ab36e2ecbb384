/*
 * Merges two sources into one port list: the kernel's tty folder gives numbered machine ports, and
 * the alias file adds or replaces entries. WriteAlias and RemoveAlias keep an alias and its owner
 * under the same key in two sections, and Ports needs both to judge whether the alias still
 * counts. DeviceForPort searches that list by number, so each lookup costs a full listing.
 */
#include "platform/serial/PortCatalog.h"

#include "platform/ini/TIniFile.h"
#include "platform/paths/Paths.h"
#include "platform/text/RegionalSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>

namespace platform::serial {

namespace {

const QString aliasSection = QStringLiteral("Portas");
// The process that wrote an alias, when one did: "COM7=<pid> <start time>".
const QString ownerSection = QStringLiteral("Donos");

// The start time of a process (field 22 of /proc/<pid>/stat, in clock ticks since boot): with
// the pid it names the process even after the pid is reused. Empty when there is none.
QString processStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')'); // the command name may hold blanks
    if (name < 0)
        return QString();
    // After ") " the split begins at field 3, so field 22 sits at index 19. Taking the last ')'
    // also copes with a command name that holds one itself.
    const QList<QByteArray> fields = line.mid(name + 2).split(' ');
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

// An owner that is not exactly two words counts as dead. So does a pid that is not a number:
// toLongLong gives 0, for which processStart answers empty.
bool ownerAlive(const QString &owner)
{
    const QStringList parts = owner.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return false;
    const QString start = processStart(parts[0].toLongLong());
    return !start.isEmpty() && start == parts[1];
}

bool pseudoTerminal(const QString &device)
{
    return device.startsWith(QStringLiteral("/dev/pts/"));
}

// COM1 to COM256, as the settings can store them.
bool validName(const QString &name)
{
    // The pattern lets through up to COM999 and the comparison below cuts at 256. A leading zero,
    // as in COM07, fails here.
    static const QRegularExpression form(QStringLiteral("^COM([1-9][0-9]{0,2})$"));
    const auto m = form.match(name);
    return m.hasMatch() && m.captured(1).toInt() <= 256;
}

// The device behind `path` when it is a character device under /dev; empty otherwise.
QString characterDevice(const QString &path)
{
    if (!QFileInfo(path).isAbsolute())
        return QString();
    // The checks run on the target of any links, and the target is what is returned: a link to
    // /dev/ttyUSB0 yields /dev/ttyUSB0. A path that does not exist gives an empty string.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(QStringLiteral("/dev/")))
        return QString();
    struct stat st;
    if (::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return QString();
    return real;
}

// The name of a machine port from its kernel name; empty for any other tty.
QString nameOfKernelTty(const QString &kernelName, int &number)
{
    static const struct {
        const char *prefix;
        int first;
    } families[] = {{"ttyS", 1}, {"ttyACM", 101}, {"ttyUSB", 151}, {"rfcomm", 201}};
    for (const auto &f : families) {
        const QString prefix = QLatin1String(f.prefix);
        if (!kernelName.startsWith(prefix))
            continue;
        bool ok = false;
        const int k = kernelName.mid(prefix.size()).toInt(&ok);
        // Turning the number back into text refuses spellings that toInt accepts, such as ttyS01
        // or ttyS+1.
        if (!ok || k < 0 || kernelName.mid(prefix.size()) != QString::number(k))
            return QString();
        number = f.first + k;
        // ttyUSB105 gives 151 + 105 = 256, the last valid name; ttyUSB106 gives 257 and an empty
        // name. The number is set even then, so the caller must test the name.
        return number <= 256 ? QStringLiteral("COM%1").arg(number) : QString();
    }
    return QString();
}

QString fileOrDefault(const QString &file) { return file.isEmpty() ? AliasFilePath() : file; }

} // namespace

SystemPortCatalog::SystemPortCatalog(const QString &aliasFile, const QString &sysClassTty, const QString &devFolder)
    : aliasFile_(aliasFile), sysClassTty_(sysClassTty), devFolder_(devFolder)
{
}

std::vector<PortEntry> SystemPortCatalog::Ports() const
{
    // The number travels beside the entry because sorting the names as text would put COM10 before
    // COM2.
    std::vector<std::pair<int, PortEntry>> machine;
    const QStringList ttys = QDir(sysClassTty_).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &tty : ttys) {
        int number = 0;
        const QString name = nameOfKernelTty(tty, number);
        if (name.isEmpty())
            continue;
        // The legacy ports all exist in the kernel; only those with a UART (type not 0) are real.
        if (tty.startsWith(QLatin1String("ttyS"))) {
            QFile type(sysClassTty_ + '/' + tty + QStringLiteral("/type"));
            if (!type.open(QIODevice::ReadOnly) || type.readAll().trimmed() == "0")
                continue;
        }
        const QString device = devFolder_ + '/' + tty;
        if (!QFileInfo::exists(device))
            continue;
        machine.push_back({number, {name, device}});
    }
    std::sort(machine.begin(), machine.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<PortEntry> ports;
    for (auto &m : machine)
        ports.push_back(std::move(m.second));

    try {
        platform::ini::TIniFile ini(fileOrDefault(aliasFile_));
        QStringList stale;
        for (const QString &key : ini.ReadSection(aliasSection)) {
            // The upper-case form is only for checking and listing; reads and deletes use the key
            // as the file spells it.
            const QString name = key.toUpper();
            if (!validName(name))
                continue;
            // An alias whose process is gone is stale: its pseudo-terminal may now be anyone's.
            const QString owner = ini.ReadString(ownerSection, key, QString());
            if (!owner.isEmpty() && !ownerAlive(owner)) {
                stale.push_back(key);
                continue;
            }
            const QString device = characterDevice(ini.ReadString(aliasSection, key, QString()));
            if (device.isEmpty())
                continue;
            // A pseudo-terminal is a simulator's only while the simulator lives.
            if (owner.isEmpty() && pseudoTerminal(device))
                continue;
            // Removes whatever already has this name, an earlier alias included, so the last one
            // in the file wins. The alias goes to the end, not into the old slot: COM1, COM2 and
            // an alias COM1 list as COM2, COM1.
            ports.erase(std::remove_if(ports.begin(), ports.end(), [&](const PortEntry &p) { return p.name == name; }),
                        ports.end());
            ports.push_back({name, device});
        }
        // Deleted only after the loop, so the section does not change while it is walked. The
        // owner goes too: left behind, it would condemn a later alias written by hand under that
        // name.
        for (const QString &key : stale) {
            ini.DeleteKey(aliasSection, key);
            ini.DeleteKey(ownerSection, key);
        }
    } catch (const std::exception &) {
        // An unreadable alias file leaves the machine's ports.
    }
    return ports;
}

namespace {

PortCatalog *current = nullptr;

} // namespace

PortCatalog &Catalog()
{
    // Built on the first call with an empty alias path, so the default file is looked up again at
    // each listing.
    static SystemPortCatalog system;
    return current ? *current : system;
}

PortCatalog *SetCatalog(PortCatalog *catalog)
{
    PortCatalog *previous = current;
    current = catalog;
    return previous;
}

std::optional<int> PortNumber(const QString &text)
{
    const qsizetype at = text.toUpper().indexOf(QLatin1String("COM"));
    if (at < 0)
        return std::nullopt;
    int number = 0;
    if (!platform::text::TryStrToInt(text.mid(at + 3), number))
        return std::nullopt;
    return number;
}

QString DeviceForPort(int number, const PortCatalog &catalog)
{
    // An entry without a readable number is passed over, since an empty optional equals no int.
    for (const PortEntry &p : catalog.Ports())
        if (PortNumber(p.name) == number)
            return p.device;
    return QString();
}

QString AliasFilePath()
{
    const QString chosen = qEnvironmentVariable("KINVEX_PORTAS");
    return chosen.isEmpty() ? platform::paths::ProductFolder() + QStringLiteral("/PORTAS.INI") : chosen;
}

void WriteAlias(const QString &name, const QString &device, const QString &file, qint64 ownerPid)
{
    if (!validName(name))
        throw std::invalid_argument("port name must be COM1 to COM256");
    // A line break in the value would start a new line in the ini file.
    if (!QFileInfo(device).isAbsolute() || device.contains(QLatin1Char('\n')))
        throw std::invalid_argument("port device must be an absolute path");
    if (file.isEmpty() && qEnvironmentVariableIsEmpty("KINVEX_PORTAS"))
        platform::paths::CreateProductFolder();
    platform::ini::TIniFile ini(fileOrDefault(file));
    const QString start = processStart(ownerPid);
    // Checked before the first write, so a refused owner leaves the existing entries alone.
    if (ownerPid > 0 && start.isEmpty())
        throw std::invalid_argument("the alias's owner is not a running process");
    // The owner is settled before the device is written. Without a new owner the old one must go:
    // if its process were dead, Ports would take the new alias for stale and delete it.
    if (ownerPid > 0)
        ini.WriteString(ownerSection, name, QStringLiteral("%1 %2").arg(ownerPid).arg(start));
    else
        ini.DeleteKey(ownerSection, name);
    ini.WriteString(aliasSection, name, device);
}

void RemoveAlias(const QString &name, const QString &file)
{
    platform::ini::TIniFile ini(fileOrDefault(file));
    ini.DeleteKey(aliasSection, name);
    ini.DeleteKey(ownerSection, name);
}

} // namespace platform::serial
