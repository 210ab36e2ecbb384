#pragma once
// The lines of one ini file as read from disk, with the look-ups and edits of the profile
// functions. Internal to TIniFile; any thread, one object per call, owned by its creator.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace platform::ini {

class IniDocument {
public:
    // Decodes a whole file: UTF-16LE after its byte-order mark, UTF-8 after its signature
    // (EF BB BF, when the rest is well-formed UTF-8), UTF-8 without a signature when the bytes
    // above 127 are well-formed UTF-8, else Windows-1252 (every byte maps to one character, so
    // untouched lines go back to disk byte for byte).
    // Without the blanks the profile functions strip around names and values.
    static QString trimmed(QStringView s);

    static IniDocument fromBytes(const QByteArray &bytes);
    // The file's bytes in the encoding it was read with (Windows-1252 for a new file).
    QByteArray toBytes() const;

    // The value of the first matching key, trimmed and without enclosing quotes.
    std::optional<QString> value(const QString &section, const QString &key) const;
    // Key names of the section in file order, each once.
    QStringList keys(const QString &section) const;

    // Names must already be trimmed and valid (TIniFile checks them).
    void setValue(const QString &section, const QString &key, const QString &value);
    // Both return whether anything changed.
    bool removeKey(const QString &section, const QString &key);
    bool removeSection(const QString &section);

private:
    enum class Kind { Other, Section, Key };
    enum class Eol { None, Lf, CrLf };
    struct Line {
        QString text;   // without the line end
        Eol eol = Eol::CrLf;
        Kind kind = Kind::Other;
        QString name;   // section or key name, trimmed
        QString value;  // key value, trimmed and unquoted
    };

    static Line makeLine(const QString &text, Eol eol);
    void endLastLine(std::size_t index);

    std::vector<Line> lines_;
    bool utf16_ = false;
    bool utf8_ = false;
    bool utf8Signature_ = false; // written back with EF BB BF
    QByteArray oddTail_; // a stray last byte of a UTF-16 file, kept as it was
};

} // namespace platform::ini
