#pragma once
// A fresh database on a Firebird server ("host:path"), as network mode reaches it. The server
// comes from tools/services/firebird.sh through KINVEX_FB_HOST, KINVEX_FB_PASSWORD and
// KINVEX_FB_DIR (a folder the server may write); without it the tests skip and say why.
// Test thread only.

#include "DbFixture.h"

#include <QUuid>

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_ = qEnvironmentVariable("KINVEX_FB_HOST");
        if (host_.isEmpty())
            GTEST_SKIP() << "No Firebird server given: KINVEX_FB_HOST is unset "
                            "(tools/services/firebird.sh start sets it, as root)";
        const QString folder = qEnvironmentVariable("KINVEX_FB_DIR");
        ASSERT_FALSE(folder.isEmpty()) << "KINVEX_FB_DIR is unset";
        file_ = folder + QStringLiteral("/t-") +
                QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".fdb");
        params_ = {host_ + u':' + file_, QStringLiteral("SYSDBA"),
                   qEnvironmentVariable("KINVEX_FB_PASSWORD"), {}};
        db_.create(params_);
    }

    void exec(const char *sql)
    {
        using namespace platform::db;
        inTransaction(db_, [&](Transaction &t) {
            Statement(t, QString::fromUtf8(sql), ParamCheck::Off).execute();
        });
    }

    QString host_, file_;
    platform::db::ConnectionParams params_;
    platform::db::Connection db_;
};
