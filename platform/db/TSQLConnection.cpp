#include "platform/db/TSQLConnection.h"

namespace platform::db {

QString TSQLConnection::Param(const QString &name) const
{
    for (const QString &line : Params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void TSQLConnection::Open()
{
    ConnectionParams params;
    params.database = Param(QStringLiteral("Database"));
    params.user = Param(QStringLiteral("User_Name"));
    params.password = Param(QStringLiteral("Password"));
    params.role = Param(QStringLiteral("RoleName"));
    if (params.role.compare(QLatin1String("RoleName"), Qt::CaseInsensitive) == 0)
        params.role.clear();
    open(params);
}

} // namespace platform::db
