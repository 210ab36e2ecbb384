#pragma once
// The file filters of the file dialogs in the class library's form: "Arquivos BMP|*.bmp|Todos|*.*",
// description and patterns in turn, ";" between the patterns of one entry. Patterns have the
// wildcards "*" and "?" and match a file name in any letter case, as on the system the filters
// were written for; "*.*" matches every name, with or without a dot. Pure functions; any thread.

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::ui {

struct FileFilterEntry {
    QString description;
    QStringList patterns;
};

// The entries of a filter, in order. A description without patterns (an odd count of parts)
// takes "*"; blank patterns are dropped, and an entry left without any takes "*".
QList<FileFilterEntry> ParseFileFilter(const QString &filter);

// True when `fileName` (a name, not a path) matches one of `patterns`.
bool MatchesFilePatterns(const QString &fileName, const QStringList &patterns);

// The pattern as a wildcard that matches in any letter case on a case-sensitive file system
// ("*.bmp" -> "*.[bB][mM][pP]"; "*.*" -> "*").
QString CaseInsensitivePattern(const QString &pattern);

} // namespace platform::ui
