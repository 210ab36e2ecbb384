#include "platform/db/DbError.h"

#include <algorithm>
#include <utility>
#include <ibase.h>
#include <initializer_list>

namespace platform::db {

EFirebirdError::EFirebirdError(const std::string &message, std::vector<std::intptr_t> codes,
                               int sqlCode, std::string sqlState, bool connecting)
    : EDatabaseError(message), codes_(std::move(codes)), sqlCode_(sqlCode),
      sqlState_(std::move(sqlState)), connecting_(connecting)
{
}

std::intptr_t EFirebirdError::gdsCode() const
{
    for (std::intptr_t code : codes_)
        if (code != isc_dsql_error && code != isc_sqlerr)
            return code;
    return codes_.empty() ? 0 : codes_.front();
}

bool EFirebirdError::hasCode(std::intptr_t code) const
{
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool EFirebirdError::isUnknownColumn() const
{
    return hasCode(isc_dsql_field_err) || sqlState_ == "42S22";
}

bool EFirebirdError::isUnknownTable() const
{
    return hasCode(isc_dsql_relation_err) || sqlState_ == "42S02";
}

bool EFirebirdError::isUndefinedGenerator() const
{
    return hasCode(isc_gennotdef) || hasCode(isc_dyn_gen_not_found);
}

bool EFirebirdError::isUniqueViolation() const
{
    return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup);
}

bool EFirebirdError::isStringTruncation() const
{
    return hasCode(isc_string_truncation) || sqlState_ == "22001";
}

bool EFirebirdError::isLockConflict() const
{
    return hasCode(isc_lock_conflict) || hasCode(isc_update_conflict) || hasCode(isc_deadlock);
}

bool EFirebirdError::isOpenInAnotherProcess() const
{
    return hasCode(isc_already_opened);
}

bool EFirebirdError::isConnectionFailure() const
{
    if (connecting_)
        return true;
    for (std::intptr_t code :
         {isc_network_error, isc_net_read_err, isc_net_write_err, isc_net_connect_err,
          isc_lost_db_connection, isc_conn_lost, isc_att_shutdown, isc_shutdown,
          isc_net_server_shutdown, isc_bad_db_handle})
        if (hasCode(code))
            return true;
    return false;
}

} // namespace platform::db
