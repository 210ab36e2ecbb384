#pragma once
// A fresh embedded database per test, in its own temporary folder. Test thread only.

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "tests/support/PrintQString.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Readable Qt values in failure messages (QString: tests/support/PrintQString.h).
void PrintTo(const QByteArray &value, std::ostream *out);
void PrintTo(const QDate &value, std::ostream *out);
void PrintTo(const QTime &value, std::ostream *out);
void PrintTo(const QDateTime &value, std::ostream *out);

class DbTest : public ::testing::Test {
protected:
    void SetUp() override;

    platform::db::ConnectionParams params() const;
    // Runs each statement in its own committed transaction (DDL takes effect at commit).
    void exec(std::initializer_list<const char *> statements);
    // Every row of a query, in a short read-only transaction.
    std::vector<platform::db::Row> query(const QString &sql);

    QTemporaryDir dir_;
    platform::db::Connection db_;
};
