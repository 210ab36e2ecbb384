#include "platform/system/SinaisDeTermino.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform::system {

namespace {
sigset_t Conjunto()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGHUP);
    return s;
}
} // namespace

void BloqueiaSinaisDeTermino()
{
    const sigset_t s = Conjunto();
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

SinaisDeTermino::SinaisDeTermino(std::function<void(int)> aoReceber, QObject *parent)
    : QObject(parent), aoReceber_(std::move(aoReceber))
{
    sigset_t bloqueados;
    pthread_sigmask(SIG_BLOCK, nullptr, &bloqueados);
    if (sigismember(&bloqueados, SIGTERM) != 1)
        return; // not blocked: the default action stays
    const sigset_t s = Conjunto();
    fd_ = signalfd(-1, &s, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0)
        return;
    notificador_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notificador_, &QSocketNotifier::activated, this, [this] { Le(); });
}

SinaisDeTermino::~SinaisDeTermino()
{
    delete notificador_;
    if (fd_ >= 0)
        ::close(fd_);
}

void SinaisDeTermino::Le()
{
    signalfd_siginfo info;
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        if (aoReceber_)
            aoReceber_(static_cast<int>(info.ssi_signo));
}

} // namespace platform::system
