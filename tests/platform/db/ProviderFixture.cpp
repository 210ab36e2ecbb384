#include "ProviderFixture.h"

#include "platform/db/Transaction.h"
#include "platform/text/Cp1252.h"

namespace providertest {

namespace {

QString textOf(const Value &v)
{
    return std::visit(
        [](const auto &x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QStringLiteral("-");
            else if constexpr (std::is_same_v<T, QString>)
                return x;
            else if constexpr (std::is_same_v<T, QByteArray>)
                return QStringLiteral("<%1 bytes>").arg(x.size());
            else if constexpr (std::is_same_v<T, NotFetched>)
                return QStringLiteral("<not read>");
            else if constexpr (std::is_same_v<T, QDate> || std::is_same_v<T, QTime>)
                return x.toString(Qt::ISODateWithMs);
            else if constexpr (std::is_same_v<T, QDateTime>)
                return x.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
            else
                return QString::number(x);
        },
        v);
}

QString rowText(const std::vector<Value> &values)
{
    QStringList out;
    for (const Value &v : values)
        out << textOf(v);
    return out.join(u'|');
}

} // namespace

Chain::Chain(Connection &db, const QString &table, std::vector<TFieldDef> fields) : query(db), ds(table)
{
    query.SetCommandType(TSQLCommandType::ctTable);
    query.SetCommandText(table);
    for (const TFieldDef &f : fields)
        ds.AddField(f);
    ds.SetProvider(&provider);
}

void execOn(Connection &db, const QString &sql)
{
    inTransaction(db, [&](Transaction &t) { Statement(t, sql, ParamCheck::Off).execute(); });
}

QString rowsOn(Connection &db, const QString &sql)
{
    const auto rows = inTransaction(
        db, [&](Transaction &t) { return Statement(t, sql).fetchAll(); }, Transaction::Access::ReadOnly);
    QStringList out;
    for (const Row &r : rows)
        out << rowText(r);
    return out.join(QStringLiteral("; "));
}

QString changesOf(TClientDataSet &ds)
{
    QStringList out;
    for (const TChange &c : ds.ChangeLog()) {
        const char *kind = c.Kind == TUpdateKind::ukInsert ? "I" : c.Kind == TUpdateKind::ukModify ? "M" : "D";
        out << QStringLiteral("%1 %2 > %3")
                   .arg(QLatin1String(kind), c.OldValues ? rowText(*c.OldValues) : QStringLiteral("*"),
                        c.NewValues ? rowText(*c.NewValues) : QStringLiteral("*"));
    }
    return out.join(QStringLiteral("; "));
}

QString messageOf(const std::exception &e)
{
    return platform::text::fromCp1252(e.what());
}

} // namespace providertest
