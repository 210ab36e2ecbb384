// kvsim: serves simulated devices on pseudo-terminals under port names.
//
//   kvsim <device> --alias COMn [--alias-file F] [--log F] [--seed N] [device options]
//   kvsim all [--alias-file F] [--log F] [--seed N]
//   kvsim --help
//
// For each device it makes a pseudo-terminal, names it in the alias file (PORTAS.INI by
// default, or $KINVEX_PORTAS, or --alias-file) and prints "ready COMn=/dev/pts/N"; then
// "serving N device(s)". It serves until its standard input closes or SIGINT/SIGTERM, then
// removes its aliases. Standard input takes fault and device commands, one a line, prefixed
// with the port ("COM5 drop 2") when more than one device is served. "all" serves the devices
// the workstation's settings configure, each on its configured port; it reads the settings file
// and never writes it.
#include "platform/serial/Port.h"
#include "platform/serial/PortCatalog.h"
#include "platform/ini/TIniFile.h"
#include "settings/TConfiguracoesGerais.h"
#include "tools/sim/ModelRegistry.h"
#include "tools/sim/PtySimulator.h"
#include "tools/sim/RealTimeDriver.h"
#include "tools/sim/ServedDevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// One device being served; the port is the key by which command lines find it.
struct Served {
    int port = 0;
    std::unique_ptr<sim::PtySimulator> simulator;
};

// A device to be served, before it is made. Port 0 means no valid port and a null entry means no
// model for the role; main skips both with a message.
struct Wanted {
    std::string what;     // for messages: "treadmill"
    const sim::ModelEntry *entry = nullptr;
    int port = 0;
    sim::ModelOptions options;
};

void usage(FILE *to)
{
    std::fprintf(to, "usage: kvsim <device> --alias COMn [--alias-file F] [--log F] [--seed N] [--option value ...]\n"
                     "       kvsim all [--alias-file F] [--log F] [--seed N]\n"
                     "devices:\n");
    for (const sim::ModelEntry &e : sim::Models())
        std::fprintf(to, "  %-12s %s\n", e.name, e.help);
}

// The devices the settings configure (read from a private copy of the settings file, so the
// load's first-start write never reaches the real one).
std::vector<Wanted> configured(const sim::ModelOptions &common)
{
    // Declared before the settings, so the directory is removed only after the settings object and
    // its open ini file are destroyed.
    QTemporaryDir copy;
    TConfiguracoesGerais settings;
    const QString file = CaminhoArquivoIni();
    const QString privateFile = copy.filePath(QStringLiteral("WinKVX.ini"));
    // A settings file that does not exist is no error: the load then runs on a private path with
    // no file. Only a failed copy of an existing file throws, which main turns into exit status 1.
    if (QFile::exists(file) && !QFile::copy(file, privateFile))
        throw std::runtime_error("cannot read " + file.toStdString());
    settings.ArquivoIni = std::make_unique<platform::ini::TIniFile>(privateFile);
    settings.LeArquivo();

    std::vector<Wanted> wanted;
    // Each device starts from the common command-line options, then "model" is overwritten with
    // the configured number, so a --model given with "all" has no effect. A configured treadmill
    // model 7 arrives as "model" = "7", just as if it had been typed.
    auto want = [&](const std::string &what, sim::Role role, int port, int model) {
        Wanted w{what, sim::FindModel(role), port, common};
        w.options.values["model"] = std::to_string(model);
        wanted.push_back(std::move(w));
    };
    // The unit is on a serial port when it is chosen automatically or as the Bluetooth unit.
    if (settings.VersaoEletro == 0 || settings.VersaoEletro == 3)
        want("acquisition unit", sim::Role::Unit,
             platform::serial::Port::NumberOf(settings.PortaEletro.trimmed()).value_or(0), settings.VersaoEletro);
    else
        std::fprintf(stderr, "kvsim: the acquisition unit (type %d) is not on a serial port: not simulated\n",
                     settings.VersaoEletro);
    // The settings describe one ergometer at a time, so a treadmill and a cycle are never both
    // served.
    if (settings.TipoErgometro == 1)
        want("cycle ergometer", sim::Role::CycleErgometer, settings.PortaSerialCiclo, settings.ModeloCiclo);
    else
        want("treadmill", sim::Role::Treadmill, settings.PortaSerialEsteira, settings.ModeloEsteira);
    if (settings.UsarMedidorPressao)
        want("blood-pressure monitor", sim::Role::PressureMonitor, settings.PortaSerialMedidorPressao,
             settings.ModeloMedidorPressao);
    return wanted;
}

// Gives 0 for text that names no port and for numbers outside 1 to 256, so callers can test the
// result as a yes or no: "COM5" gives 5, "COM300" gives 0.
int portOf(const std::string &text)
{
    const auto n = platform::serial::Port::NumberOf(QString::fromStdString(text));
    return n && *n >= 1 && *n <= 256 ? *n : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    // Asking for help is a success and prints to standard output; giving no arguments is a usage
    // error, printed to standard error with status 2.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        usage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }

    const std::string device = args[0];
    std::string alias, aliasFile, logFile;
    sim::ModelOptions options;
    // Read before the options so that --alias-file, parsed later, overrides the environment. An
    // empty variable counts as unset.
    if (const char *env = std::getenv("KINVEX_PORTAS"); env && *env)
        aliasFile = env;
    // Options come strictly in pairs. A word without a leading "--", a bare "--" or a last option
    // with nothing after it ends the program with status 2.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a.rfind("--", 0) != 0 || a.size() < 3 || i + 1 >= args.size()) {
            std::fprintf(stderr, "kvsim: %s needs a value\n", a.c_str());
            usage(stderr);
            return 2;
        }
        // The increment consumes the value, whatever it looks like, so the loop goes on at the
        // next option. Keys not handled below are kept as model options, and the model's factory
        // judges their values.
        const std::string key = a.substr(2), value = args[++i];
        if (key == "alias")
            alias = value;
        else if (key == "alias-file")
            aliasFile = value;
        else if (key == "log")
            logFile = value;
        else if (key == "seed")
            options.seed = std::strtoull(value.c_str(), nullptr, 10);
        else
            options.values[key] = value;
    }

    std::vector<Wanted> wanted;
    try {
        if (device == "all") {
            wanted = configured(options);
        } else {
            const sim::ModelEntry *entry = sim::FindModel(device);
            if (!entry) {
                std::fprintf(stderr, "kvsim: no device \"%s\"\n", device.c_str());
                usage(stderr);
                return 2;
            }
            if (!portOf(alias)) {
                std::fprintf(stderr, "kvsim: --alias COMn (1 to 256) is needed\n");
                return 2;
            }
            wanted.push_back({device, entry, portOf(alias), options});
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kvsim: %s\n", e.what());
        return 1;
    }

    // SIGINT and SIGTERM are read from a descriptor, in every thread's stead.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before driver.Start(), because new threads inherit the mask. A thread with these
    // signals unblocked could take one by its default action and end the process without removing
    // the aliases; signalfd also needs them blocked.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signalFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);

    FILE *log = nullptr;
    if (!logFile.empty() && !(log = std::fopen(logFile.c_str(), "a"))) {
        std::fprintf(stderr, "kvsim: cannot write %s\n", logFile.c_str());
        return 1;
    }
    // Declared before the served devices because their log callbacks refer to it; on an early
    // return the devices are destroyed first.
    std::mutex logMutex;

    std::vector<Served> served;
    int status = 0;
    for (Wanted &w : wanted) {
        if (!w.port) {
            std::fprintf(stderr, "kvsim: %s: no valid port configured: skipped\n", w.what.c_str());
            continue;
        }
        if (!w.entry) {
            std::fprintf(stderr, "kvsim: %s on COM%d: no simulator yet: skipped\n", w.what.c_str(), w.port);
            continue;
        }
        // The first device on a port wins. With "all", two roles configured on the same port would
        // otherwise write the same alias twice.
        bool taken = false;
        for (const Served &s : served)
            taken = taken || s.port == w.port;
        if (taken) {
            std::fprintf(stderr, "kvsim: %s: COM%d is taken by another simulated device: skipped\n", w.what.c_str(),
                         w.port);
            continue;
        }
        try {
            const QString name = QStringLiteral("COM%1").arg(w.port);
            std::function<void(const sim::TrafficEntry &)> logEntry;
            if (log) {
                const std::string prefix = name.toStdString() + " ";
                // The devices share one log file, so the lock keeps their lines whole and the port
                // name in front tells them apart. Flushing each entry lets the log be followed
                // while serving.
                logEntry = [log, &logMutex, prefix](const sim::TrafficEntry &e) {
                    const std::string line = prefix + sim::TrafficLog{{e}}.Hex();
                    std::lock_guard lock(logMutex);
                    std::fputs(line.c_str(), log);
                    std::fflush(log);
                };
            }
            auto simulator = sim::MakeServedDevice(*w.entry, w.options, std::move(logEntry));
            simulator->WriteAlias(name, QString::fromStdString(aliasFile));
            // Printed only once the alias is written, so a script waiting for this line can open
            // the port at once. The flush matters because standard output is block-buffered when
            // it is a pipe.
            std::printf("ready %s=%s\n", name.toLocal8Bit().constData(), simulator->SlavePath().toLocal8Bit().constData());
            std::fflush(stdout);
            served.push_back({w.port, std::move(simulator)});
        } catch (const std::exception &e) {
            std::fprintf(stderr, "kvsim: %s on COM%d: %s\n", w.what.c_str(), w.port, e.what());
            // With "all", one device that fails leaves the others served, and the failure shows
            // only in the exit status at the end. A single requested device that fails ends the
            // program at once. Skipped devices do not change the status.
            status = 1;
            if (device != "all")
                return 1;
        }
    }
    std::printf("serving %zu device(s)\n", served.size());
    std::fflush(stdout);

    sim::RealTimeDriver driver;
    for (Served &s : served)
        driver.Attach(*s.simulator);
    driver.Start();

    std::string pending;
    for (bool running = true; running;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd, POLLIN, 0}};
        // An interrupted poll returns a negative value and is simply repeated.
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Checked before standard input, so a stop signal wins over commands that arrived with it.
        if (fds[1].revents)
            break;
        if (!fds[0].revents)
            continue;
        char buffer[1024];
        const ssize_t r = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (r <= 0)
            break; // input closed
        // A read may end in the middle of a line. The remainder stays here until its newline
        // comes: "COM5 dr" followed by "op 2" and a newline runs as one command.
        pending.append(buffer, static_cast<std::size_t>(r));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.empty())
                continue;
            // A sole device takes commands without a prefix; with several, or none, the target
            // stays null until a prefix names one.
            Served *target = served.size() == 1 ? &served[0] : nullptr;
            // A port counts as a prefix only when a space follows it: "COM5 drop 2" selects port 5
            // and leaves "drop 2". A prefix naming a port that is not served clears even the sole
            // device as target, so the command is answered with an error and does not reach the
            // wrong device.
            if (const int port = portOf(line.substr(0, line.find(' '))); port && line.find(' ') != std::string::npos) {
                target = nullptr;
                for (Served &s : served)
                    if (s.port == port)
                        target = &s;
                line = line.substr(line.find(' ') + 1);
            }
            if (!target) {
                std::printf("error: which device? (COMn command)\n");
            } else {
                std::printf("COM%d %s\n", target->port, target->simulator->Command(line).c_str());
            }
            std::fflush(stdout);
        }
        (void)running;
    }

    // The order matters: the driver's thread works on the devices, so it stops before they are
    // destroyed, and the log closes last because their callbacks write to it.
    driver.Stop();
    served.clear(); // removes the aliases
    if (log)
        std::fclose(log);
    return status;
}
