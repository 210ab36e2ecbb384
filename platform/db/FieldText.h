#pragma once
// Text conversions of field values through the system's regional settings (decimal ",",
// dates dd/mm/yyyy, times hh:nn:ss). Every field conversion goes through here. Any thread;
// pure functions; a text that does not convert raises platform::EConvertError.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace platform::db::fieldtext {

QString fromFloat(double value);
double toFloat(const QString &text);
QString fromDate(const QDate &value);
QDate toDate(const QString &text);
QString fromTime(const QTime &value);
QTime toTime(const QString &text);
QString fromDateTime(const QDateTime &value);
QDateTime toDateTime(const QString &text);
qint64 toInteger(const QString &text);

// The class library's format patterns: "0.##", "#,##0.0" (grouped thousands), "0.0%" for numbers;
// "dd/mm/yyyy hh:nn:ss", "hh:nn:ss", "nn:ss" for dates and times.
QString formatFloat(const QString &pattern, double value);
QString formatDateTime(const QString &pattern, const QDateTime &value);

} // namespace platform::db::fieldtext
