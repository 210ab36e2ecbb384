#include "platform/system/Process.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace platform::system {

bool IsExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}

bool StartProgram(const QString &path, const QStringList &arguments, QString *error)
{
    auto falha = [error](const QString &motivo) {
        if (error != nullptr)
            *error = motivo;
        return false;
    };
    if (!QFileInfo(path).isAbsolute())
        return falha(QStringLiteral("not an absolute path: ") + path);
    std::vector<std::string> textos;
    textos.push_back(path.toStdString());
    for (const QString &a : arguments)
        textos.push_back(a.toStdString());
    std::vector<char *> argv;
    for (auto &t : textos)
        argv.push_back(t.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    if (posix_spawn_file_actions_init(&acoes) != 0)
        return falha(QStringLiteral("no resources to start ") + path);
    // Every descriptor above the standard three is closed in the child, whatever its flags.
    int r = posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
    pid_t filho = 0;
    if (r == 0)
        r = posix_spawn(&filho, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (r != 0)
        return falha(QString::fromLocal8Bit(std::strerror(r)) + QStringLiteral(": ") + path);
    return true;
}

} // namespace platform::system
