#pragma once
// Lets GoogleTest show a QString as its text in failure messages.

#include <QString>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
