#include "platform/db/FirebirdPrivate.h"

#include "platform/db/DbError.h"
#include "platform/db/FirebirdEnv.h"
#include "platform/text/Cp1252.h"

#include <QStringDecoder>

#include <algorithm>
#include <ibase.h>
#include <mutex>
#include <vector>

namespace platform::db::fb {

Firebird::IMaster *master()
{
    static Firebird::IMaster *const instance = [] {
        // The lock folder must be settled before the client library starts its engine.
        prepareFirebirdLockFolder();
        return Firebird::fb_get_master_interface();
    }();
    return instance;
}

Firebird::IUtil *util()
{
    return master()->getUtilInterface();
}

Status::Status() : status_(master()->getStatus()), wrapper_(status_) {}

Status::~Status()
{
    status_->dispose();
}

namespace {

std::string messageInCp1252(const std::string &message)
{
    // The engine quotes the names it was given (a file's path, in this system's UTF-8) inside
    // its own ASCII texts; the system's messages are Windows-1252.
    const bool high = std::any_of(message.begin(), message.end(), [](char c) { return uchar(c) >= 0x80; });
    if (!high)
        return message;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArrayView(message.data(), qsizetype(message.size())));
    return decoder.hasError() ? message : text::toCp1252(text);
}

} // namespace

void raise(const Firebird::FbException &error, bool connecting, const QString &secret)
{
    Firebird::IStatus *status = error.getStatus();
    const intptr_t *vector = status->getErrors();

    std::vector<std::intptr_t> codes;
    for (const intptr_t *p = vector; p && *p != isc_arg_end;) {
        switch (*p) {
        case isc_arg_gds:
            codes.push_back(p[1]);
            p += 2;
            break;
        case isc_arg_cstring:
            p += 3;
            break;
        default:
            p += 2;
            break;
        }
    }

    char text[4096];
    const unsigned length = util()->formatStatus(text, sizeof text, status);
    std::string message(text, length < sizeof text ? length : sizeof text - 1);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\0'))
        message.pop_back();
    message = messageInCp1252(message);
    if (!secret.isEmpty()) {
        const std::string hidden = text::toCp1252(secret);
        for (std::size_t at; (at = message.find(hidden)) != std::string::npos;)
            message.replace(at, hidden.size(), "***");
    }

    char state[6] = {};
    fb_sqlstate(state, vector);
    throw EFirebirdError(message, std::move(codes), int(isc_sqlcode(vector)), state, connecting);
}

} // namespace platform::db::fb
