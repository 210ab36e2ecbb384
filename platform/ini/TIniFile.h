#pragma once
// The ini-file class of the class library, over the Windows profile-function semantics.
// Meant for the window thread; any thread may call it (writes are serialised in the process).
// Every result is a value owned by the caller.

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

namespace platform::ini {

// A write that did not reach the file (missing folder, no permission, full disk, a name or value
// that cannot be stored). The message is 8-bit (Windows-1252) and names the file.
class EIniFileException : public std::runtime_error {
public:
    explicit EIniFileException(const std::string &message) : std::runtime_error(message) {}
};

// No cache: every read opens and parses the file, every write rewrites it at once through a
// temporary file in the same folder and a rename, so two objects on one file see each other's
// writes and a failed write leaves the old file whole.
//
// File form: "[Section]" lines, then "Key=Value" lines; sections and keys match in any letter
// case; names and values are trimmed of blanks; a value in matching double or single quotes is
// read without them; the first of duplicate keys wins; lines starting with ';' and lines that are
// neither a section nor a key are kept untouched. A file starting with the UTF-16LE byte-order
// mark stays UTF-16LE; a file in UTF-8 (with or without its signature: any byte above 127 is
// part of well-formed UTF-8) stays UTF-8; any other file is Windows-1252. Written lines end in
// CRLF; LF is read too.
class TIniFile {
public:
    // Window thread. Nothing touches the disk until the first read or write.
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return fileName_; }

    // At most 2047 characters; the default when the file, the section or the key is missing
    // (an existing key with an empty value reads as empty).
    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    // Replaces the value in place, or adds the key at the end of its section, or the section at
    // the end of the file; creates the file but never its folder. Raises EIniFileException.
    void WriteString(const QString &section, const QString &ident, const QString &value);

    // Decimal text with an optional sign, or hexadecimal after "0x"/"0X"; anything else, or a
    // value beyond 32 bits, gives the default.
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    void WriteInteger(const QString &section, const QString &ident, int value);

    // Written "1"/"0"; read as an integer (default 1 or 0), true when it is not 0.
    bool ReadBool(const QString &section, const QString &ident, bool def) const;
    void WriteBool(const QString &section, const QString &ident, bool value);

    // Written with the system decimal separator; read back with "." or ","; text that is not a
    // number gives the default.
    double ReadFloat(const QString &section, const QString &ident, double def) const;
    void WriteFloat(const QString &section, const QString &ident, double value);

    // True when the section holds the key, whatever its value.
    bool ValueExists(const QString &section, const QString &ident) const;
    // True when the section holds at least one key, as the class library answers it.
    bool SectionExists(const QString &section) const;
    // The key names of the section in file order, each name once.
    QStringList ReadSection(const QString &section) const;

    // Removes every occurrence of the section with its lines; nothing when it is missing.
    void EraseSection(const QString &section);
    // Removes every line of the key in the section; nothing when it is missing.
    void DeleteKey(const QString &section, const QString &ident);

private:
    QString fileName_;
};

} // namespace platform::ini
