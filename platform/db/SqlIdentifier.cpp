#include "platform/db/SqlIdentifier.h"

#include "platform/db/DataSetError.h"

namespace platform::db {

bool isPlainIdentifier(const QString &name)
{
    // Firebird 3 names are at most 31 bytes.
    if (name.isEmpty() || name.size() > 31)
        return false;
    const auto letter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    if (!letter(name.front()))
        return false;
    for (QChar c : name)
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'_' && c != u'$')
            return false;
    return true;
}

QString quotedIdentifier(const QString &name, const char *what)
{
    if (!isPlainIdentifier(name))
        raiseDataSetError(QStringLiteral("Invalid %1 name '%2'").arg(QLatin1String(what), name));
    return u'"' + name.toUpper() + u'"';
}

} // namespace platform::db
