#pragma once
// Small measures the benchmarks share: the process's peak resident memory and the median of a
// few repeated ratios.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <vector>

namespace medidasbench {

// The process's peak resident set (VmHWM) in kB; 0 when it cannot be read.
inline qint64 PicoKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').front().toLongLong();
    return 0;
}

// The middle value (the upper one of an even count); 0 for none.
inline double Mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace medidasbench
