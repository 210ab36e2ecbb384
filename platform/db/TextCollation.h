#pragma once
// The order of text in client dataset indexes: letters compare first without accent and
// letter case, then by accent (plain before accented), then by case (small before capital),
// so "ágata" sorts beside "agata" and not after "zeca", as a Portuguese reader expects.
// Any thread; pure functions.

#include <QString>

namespace platform::db {

// < 0, 0 or > 0. Case-sensitive: 0 only for identical texts. Case-insensitive: 0 exactly
// when QString::compare(a, b, Qt::CaseInsensitive) is 0.
int compareText(const QString &a, const QString &b, bool caseInsensitive);

} // namespace platform::db
