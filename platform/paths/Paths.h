#pragma once
// Where the workstation keeps its files: the common data folder, the product folder under it,
// the private temporary folder, and stored Windows paths turned into paths of this machine.
// Any thread; every result is a value or a descriptor owned by the caller.

#include <QString>
#include <stdexcept>
#include <string>

namespace platform::paths {

// A folder or file that could not be made or is not safe to use. The message is 8-bit
// (Windows-1252) and names the path.
class EPathError : public std::runtime_error {
public:
    explicit EPathError(const std::string &message) : std::runtime_error(message) {}
};

// $PUBLIC, else $ALLUSERSPROFILE, else $XDG_DATA_HOME (when absolute), else ~/.local/share.
// An empty variable counts as unset. The environment is read on every call; no trailing '/'.
QString CommonDataFolder();

// CommonDataFolder() + "/Vestrano/Kinvex": DBC.INI, WinKVX.ini and WINKVX.LOG live here.
QString ProductFolder();

// Makes the product folder with any missing parents and returns it; raises EPathError.
QString CreateProductFolder();

// The private temporary folder, ending with '/': "kinvex-<uid>" under $TMPDIR (when absolute)
// or /tmp, one per user, mode 0700. Made when missing; an existing one must be a real folder
// (not a symbolic link) owned by this user, and is closed to others if it was not. Raises
// EPathError otherwise.
QString TempFolder();

// Creates a new file for reading and writing, mode 0600, refusing any existing file or symbolic
// link at the path (O_CREAT | O_EXCL | O_NOFOLLOW). Returns the descriptor, which the caller
// closes; raises EPathError.
int CreateExclusiveFile(const QString &path);

// CreateExclusiveFile on TempFolder() + name; the name must be a plain file name ("RITKVX.TMP").
int CreateTempFile(const QString &name);

// A path stored by the Windows workstation ("DB\Kinvex13.FDB") with '/' for '\'; a relative one
// is resolved against baseFolder when that is given. A path with a drive letter ("C:\...") names
// no place here and only has its separators converted.
QString FromWindowsPath(const QString &stored, const QString &baseFolder = QString());

// A text (a patient's name) made into one file-name component: path separators and control
// characters become '_', and so does every "..". Used where a name built from a record's fields is
// proposed or taken as a file name.
QString FileNameComponent(const QString &text);

} // namespace platform::paths
