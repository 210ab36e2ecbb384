#include "platform/db/Connection.h"

#include "platform/db/DbError.h"
#include "platform/db/FirebirdEnv.h"
#include "platform/db/FirebirdPrivate.h"
#include "platform/db/ServerProbe.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"

#include <ibase.h>

namespace platform::db {
namespace {

Firebird::IProvider *dispatcher()
{
    static Firebird::IProvider *const instance = fb::master()->getDispatcher();
    return instance;
}

// Without the engine plugin the client library quietly tries a server on localhost for a
// local path and reports a network failure; name the real cause instead.
void requireEmbeddedEngine(const QString &database)
{
    if (isRemoteDatabase(database))
        return;
    const QString engine = missingEmbeddedEngine();
    if (!engine.isEmpty())
        throw EFirebirdError("The Firebird embedded engine is not installed (" +
                                 engine.toStdString() +
                                 " is missing; package firebird3.0-server-core), so the local "
                                 "database " + database.toStdString() + " cannot be opened.",
                             {}, 0, {}, true);
}

// The client library's own connect to a server that drops the requests waits for the system's
// TCP retries, minutes; a connection of our own gives up after the time-out.
void requireServerAnswers(const QString &database)
{
    if (ProbeServer(database, Connection::kConnectTimeoutSeconds * 1000) == ServerAnswer::NotAnswered)
        throw EFirebirdError(text::toCp1252(ServerNotAnsweredMessage(database)), {isc_network_error}, 0, {}, true);
}

Firebird::IAttachment *attach(const ConnectionParams &params, bool create, int pageSize)
{
    if (params.database.trimmed().isEmpty())
        throw EFirebirdError("No database given", {}, 0, {}, true);
    requireEmbeddedEngine(params.database);
    requireServerAnswers(params.database);

    fb::Status status;
    Firebird::IXpbBuilder *dpb = nullptr;
    try {
        dpb = fb::util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
        if (!params.user.isEmpty())
            dpb->insertString(&status, isc_dpb_user_name, text::toCp1252(params.user).c_str());
        if (!params.password.isEmpty())
            dpb->insertString(&status, isc_dpb_password,
                              text::toCp1252(params.password).c_str());
        if (!params.role.isEmpty())
            dpb->insertString(&status, isc_dpb_sql_role_name,
                              text::toCp1252(params.role).c_str());
        dpb->insertString(&status, isc_dpb_lc_ctype, "NONE");
        dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        // A server that never answers ends the attempt after this time, not minutes later.
        dpb->insertInt(&status, isc_dpb_connect_timeout, Connection::kConnectTimeoutSeconds);
        if (create) {
            dpb->insertInt(&status, isc_dpb_page_size, pageSize);
            dpb->insertString(&status, isc_dpb_set_db_charset, "NONE");
        }
        const QByteArray name = params.database.trimmed().toLocal8Bit();
        Firebird::IAttachment *attachment =
            create ? dispatcher()->createDatabase(&status, name.constData(),
                                                  dpb->getBufferLength(&status),
                                                  dpb->getBuffer(&status))
                   : dispatcher()->attachDatabase(&status, name.constData(),
                                                  dpb->getBufferLength(&status),
                                                  dpb->getBuffer(&status));
        dpb->dispose();
        return attachment;
    } catch (const Firebird::FbException &error) {
        if (dpb)
            dpb->dispose();
        fb::raise(error, true, params.password);
    }
}

} // namespace

QString ServerNotAnsweredMessage(const QString &database)
{
    return text::LoadStr(90700).arg(ServerHost(database)).arg(Connection::kConnectTimeoutSeconds);
}

Connection::Connection() : impl_(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    close();
}

void Connection::open(const ConnectionParams &params)
{
    close();
    impl_->attachment = attach(params, false, 0);
    impl_->database = params.database;
}

void Connection::create(const ConnectionParams &params, int pageSize)
{
    close();
    impl_->attachment = attach(params, true, pageSize);
    impl_->database = params.database;
}

void Connection::close()
{
    while (!impl_->transactions.empty()) {
        Transaction::Impl *transaction = *impl_->transactions.begin();
        try {
            transaction->end(false);
        } catch (const EDatabaseError &) {
            // Lost with the attachment: nothing of it was committed.
        }
    }
    if (impl_->attachment) {
        try {
            fb::Status status;
            impl_->attachment->detach(&status);
            impl_->attachment = nullptr;
        } catch (const Firebird::FbException &) {
            // A broken connection cannot be detached cleanly; drop it.
            fb::release(impl_->attachment);
        }
    }
    impl_->database.clear();
}

bool Connection::isOpen() const
{
    return impl_->attachment != nullptr;
}

QString Connection::database() const
{
    return impl_->database;
}

} // namespace platform::db
