#include "platform/ui/FileFilter.h"

namespace platform::ui {

namespace {

bool IsEverything(const QString &pattern)
{
    return pattern == QLatin1String("*.*") || pattern == QLatin1String("*");
}

// Wildcard match of name[n..] against pattern[p..], names and patterns already case-folded.
bool Matches(const QString &name, qsizetype n, const QString &pattern, qsizetype p)
{
    // Iterative with one back-track point for the last "*": linear enough for file names.
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

QList<FileFilterEntry> ParseFileFilter(const QString &filter)
{
    QList<FileFilterEntry> entries;
    if (filter.isEmpty())
        return entries;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        FileFilterEntry entry;
        entry.description = parts[i];
        if (i + 1 < parts.size())
            for (const QString &pattern : parts[i + 1].split(QLatin1Char(';')))
                if (!pattern.trimmed().isEmpty())
                    entry.patterns.append(pattern.trimmed());
        if (entry.patterns.isEmpty())
            entry.patterns.append(QStringLiteral("*"));
        entries.append(entry);
    }
    return entries;
}

bool MatchesFilePatterns(const QString &fileName, const QStringList &patterns)
{
    const QString name = fileName.toCaseFolded();
    for (const QString &pattern : patterns)
        if (IsEverything(pattern) || Matches(name, 0, pattern.toCaseFolded(), 0))
            return true;
    return false;
}

QString CaseInsensitivePattern(const QString &pattern)
{
    if (IsEverything(pattern))
        return QStringLiteral("*");
    QString out;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower(), upper = c.toUpper();
        if (lower != upper)
            out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
        else if (c == QLatin1Char('['))
            out += QStringLiteral("[[]");
        else
            out += c;
    }
    return out;
}

} // namespace platform::ui
