#pragma once
// Small measures the benchmarks share: the process's peak resident memory (also of one case run
// in a child process) and the median of a few repeated ratios.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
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

// The peak resident memory, in MB, of this program started again with "--pico" and `argumentos`:
// one case measured in a process of its own. 0 when the child printed nothing (it failed).
inline double PicoDoFilhoMb(const QStringList &argumentos)
{
    QProcess filho;
    filho.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--pico")} + argumentos);
    filho.waitForFinished(-1);
    return QString::fromUtf8(filho.readAllStandardOutput()).trimmed().toDouble() / 1024.0;
}

// The main() of a benchmark program that measures cases in child processes. Started with
// "--pico" and `argumentos` values, it runs `caso` on those values and prints its peak resident
// memory in kB (exit status 1, nothing printed, when `caso` fails); otherwise the benchmarks run.
// Widgets are drawn off screen unless a platform is chosen.
inline int MainComPico(int argc, char **argv, int argumentos, const std::function<bool(char **valores)> &caso)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == argumentos + 2 && std::strcmp(argv[1], "--pico") == 0) {
        if (!caso(argv + 2))
            return 1;
        std::printf("%lld\n", static_cast<long long>(PicoKb()));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace medidasbench
