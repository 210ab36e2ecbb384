#pragma once
// The query side of a table's chain: what a provider runs on the connection to fetch a client
// dataset's rows. Either a whole table (ctTable: CommandText is the table name; the provider
// reads the columns the client dataset declares, or all of them) or a statement (ctQuery:
// CommandText is the SQL, whose ":NAME" parameters take the values set here by name).
// Window thread only; the caller owns it and keeps the connection alive as long as it.

#include "platform/db/Value.h"

#include <QHash>
#include <QString>

namespace platform::db {

class Connection;

enum class TSQLCommandType { ctQuery, ctTable };

class TSQLDataSet {
public:
    explicit TSQLDataSet(Connection &connection) : connection_(connection) {}
    TSQLDataSet(const TSQLDataSet &) = delete;
    TSQLDataSet &operator=(const TSQLDataSet &) = delete;

    Connection &SQLConnection() const { return connection_; }

    TSQLCommandType CommandType() const { return commandType_; }
    void SetCommandType(TSQLCommandType type) { commandType_ = type; }
    const QString &CommandText() const { return commandText_; }
    void SetCommandText(const QString &text) { commandText_ = text; }

    // Parameter values by name (letter case ignored), bound at every fetch to the parameters
    // the statement names; values are never put into the SQL text.
    void SetParam(const QString &name, const Value &value) { params_.insert(name.toUpper(), value); }
    void ClearParams() { params_.clear(); }
    const QHash<QString, Value> &Params() const { return params_; }

private:
    Connection &connection_;
    TSQLCommandType commandType_ = TSQLCommandType::ctQuery;
    QString commandText_;
    QHash<QString, Value> params_; // by upper-case name
};

} // namespace platform::db
