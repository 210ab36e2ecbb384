/*
 * Sets the processor affinity and scheduling priority of this process's threads. A numeric setting
 * becomes a PedidoDePrioridade, which AplicaComRecuo tries and weakens while it is refused.
 * AplicaPrioridadeDaAplicacao touches the threads listed at that moment, so
 * AplicaPrioridadeDoTracado, which changes only the calling thread, must come later to keep its
 * effect.
 */
#include "platform/system/Prioridades.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace platform::system {

namespace {
std::mutex recusaMutex;
// Hold recusaMutex while using the returned reference.
RecusaDePrioridade &Recusa()
{
    static RecusaDePrioridade recusa;
    return recusa;
}

pid_t Tid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

std::vector<pid_t> Tarefas()
{
    std::vector<pid_t> tids;
    if (DIR *d = ::opendir("/proc/self/task")) {
        while (dirent *e = ::readdir(d))
            if (e->d_name[0] != '.')
                tids.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
        ::closedir(d);
    }
    return tids;
}

int Limita(int nice) { return std::clamp(nice, -20, 19); }

// Applies one request to one thread; false when refused.
bool Aplica(pid_t tid, const PedidoDePrioridade &p)
{
    {
        // The hook runs with the mutex held, so it must not call SetRecusaDePrioridade.
        std::lock_guard trava(recusaMutex);
        if (Recusa() && Recusa()(tid, p))
            return false;
    }
    sched_param param{};
    switch (p.tipo) {
    case PedidoDePrioridade::TempoReal:
        param.sched_priority = 1;
        return ::sched_setscheduler(tid, SCHED_FIFO, &param) == 0;
    case PedidoDePrioridade::Ocioso:
        return ::sched_setscheduler(tid, SCHED_IDLE, &param) == 0;
    case PedidoDePrioridade::Nice:
        // Nice only counts under the normal policy, so a real-time or idle thread is brought back
        // to SCHED_OTHER first.
        if (::sched_getscheduler(tid) != SCHED_OTHER && ::sched_setscheduler(tid, SCHED_OTHER, &param) != 0)
            return false;
        return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), p.nice) == 0;
    }
    return false;
}

// The request, then the weaker ones in turn, up to leaving the thread as it is.
void AplicaComRecuo(pid_t tid, PedidoDePrioridade p, int niceAtual)
{
    if (Aplica(tid, p))
        return;
    if (p.tipo == PedidoDePrioridade::TempoReal) {
        // From a present nice of 0 this asks for -10; if refused, the loop below tries -5 and then
        // leaves the thread as it is.
        p = {PedidoDePrioridade::Nice, Limita(niceAtual - 10)};
        if (Aplica(tid, p))
            return;
    }
    if (p.tipo != PedidoDePrioridade::Nice)
        return;
    // Steps of 5 towards the present value (raising nice is always allowed).
    for (int n = p.nice + 5; n < niceAtual; n += 5)
        if (Aplica(tid, {PedidoDePrioridade::Nice, n}))
            return;
}
} // namespace

bool FixaNoProcessador0()
{
    cpu_set_t permitidos;
    CPU_ZERO(&permitidos);
    if (::sched_getaffinity(0, sizeof permitidos, &permitidos) != 0 || !CPU_ISSET(0, &permitidos))
        return false;
    cpu_set_t zero;
    CPU_ZERO(&zero);
    CPU_SET(0, &zero);
    bool ok = true;
    // A thread may end between the listing and the call; ESRCH is therefore no failure.
    for (pid_t tid : Tarefas())
        if (::sched_setaffinity(tid, sizeof zero, &zero) != 0 && errno != ESRCH)
            ok = false;
    return ok;
}

PedidoDePrioridade PrioridadeDaAplicacao(int prioridadeAplicacao)
{
    switch (prioridadeAplicacao) {
    case 1:
        return {PedidoDePrioridade::Nice, 19};
    case 2:
        return {PedidoDePrioridade::Nice, 0};
    case 4:
        return {PedidoDePrioridade::Nice, -20};
    default:
        return {PedidoDePrioridade::Nice, -10};
    }
}

PedidoDePrioridade PrioridadeDoTracado(int prioridadeTracado, int niceDoProcesso)
{
    // A positive delta makes the thread weaker than the process: nice -10 with setting 2 gives 0.
    // With setting 6 it gives -20, the limit.
    int delta = 5;
    switch (prioridadeTracado) {
    case 1:
        return {PedidoDePrioridade::Ocioso, 0};
    case 7:
        return {PedidoDePrioridade::TempoReal, 0};
    case 2: delta = 10; break;
    case 4: delta = 0; break;
    case 5: delta = -5; break;
    case 6: delta = -10; break;
    default: delta = 5; break;
    }
    return {PedidoDePrioridade::Nice, Limita(niceDoProcesso + delta)};
}

void AplicaPrioridadeDaAplicacao(int prioridadeAplicacao)
{
    const PedidoDePrioridade p = PrioridadeDaAplicacao(prioridadeAplicacao);
    for (pid_t tid : Tarefas()) {
        // getpriority may rightly return -1, so only errno, cleared beforehand, tells an error.
        errno = 0;
        const int atual = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (errno == 0)
            AplicaComRecuo(tid, p, atual);
    }
}

void AplicaPrioridadeDoTracado(int prioridadeTracado)
{
    errno = 0;
    // On Linux nice belongs to each thread, so this reads the main thread's value.
    const int doProcesso = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    if (errno != 0)
        return;
    const pid_t tid = Tid();
    AplicaComRecuo(tid, PrioridadeDoTracado(prioridadeTracado, doProcesso), doProcesso);
}

RecusaDePrioridade SetRecusaDePrioridade(RecusaDePrioridade recusa)
{
    std::lock_guard trava(recusaMutex);
    RecusaDePrioridade anterior = std::move(Recusa());
    Recusa() = std::move(recusa);
    return anterior;
}

} // namespace platform::system
