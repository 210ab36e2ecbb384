#pragma once
// A table's chain as the data module builds it (query on the connection, provider, client
// dataset), and plain SQL helpers on any connection. Test thread only.

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/TApplyGroup.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSetProvider.h"
#include "platform/db/TSQLDataSet.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace providertest {

using namespace platform::db;

struct Chain {
    TSQLDataSet query;
    TDataSetProvider provider{query};
    TClientDataSet ds;

    // Table mode on table, with the fields declared (none: every column).
    Chain(Connection &db, const QString &table, std::vector<TFieldDef> fields = {});
};

// One statement in its own committed transaction (triggers and DDL included).
void execOn(Connection &db, const QString &sql);
// Every row of a query as text: values joined by "|" (null as "-"), rows by "; ".
QString rowsOn(Connection &db, const QString &sql);
// A dataset's change log as text: kind and every value of each change, in order.
QString changesOf(TClientDataSet &ds);
// The 8-bit message of a database error, decoded.
QString messageOf(const std::exception &e);

} // namespace providertest
