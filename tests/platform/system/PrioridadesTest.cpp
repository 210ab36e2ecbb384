// Processor pinning and priorities, each in a child process of its own (they change the
// process): the masks of every thread, the mapping of the settings, and refused values falling
// back without error.

#include "platform/system/Prioridades.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace platform::system;

namespace {
bool SoProcessador0(pid_t tid)
{
    cpu_set_t s;
    CPU_ZERO(&s);
    if (::sched_getaffinity(tid, sizeof s, &s) != 0)
        return false;
    return CPU_COUNT(&s) == 1 && CPU_ISSET(0, &s);
}

// Every thread on processor 0 after pinning, and a thread made later too.
void Fixa()
{
    std::thread antes([] { ::usleep(300000); });
    ::usleep(20000);
    if (!FixaNoProcessador0())
        ::_exit(2);
    DIR *d = ::opendir("/proc/self/task");
    int tarefas = 0;
    while (dirent *e = ::readdir(d))
        if (e->d_name[0] != '.') {
            ++tarefas;
            if (!SoProcessador0(std::atoi(e->d_name)))
                ::_exit(3);
        }
    ::closedir(d);
    bool depois = false;
    std::thread([&] { depois = SoProcessador0(static_cast<pid_t>(::syscall(SYS_gettid))); }).join();
    antes.join();
    ::_exit(tarefas >= 2 && depois ? 0 : 4);
}

// The calling thread's policy and nice after the acquisition thread's setting, in a new thread.
std::pair<int, int> NaLinha(int prioridadeTracado)
{
    std::pair<int, int> r;
    std::thread([&] {
        AplicaPrioridadeDoTracado(prioridadeTracado);
        const auto tid = static_cast<pid_t>(::syscall(SYS_gettid));
        r = {::sched_getscheduler(tid), ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid))};
    }).join();
    return r;
}

void Recuo()
{
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    // Everything that would raise the priority is refused: the thread stays as it was.
    SetRecusaDePrioridade([nice](pid_t, const PedidoDePrioridade &p) {
        return p.tipo == PedidoDePrioridade::TempoReal || (p.tipo == PedidoDePrioridade::Nice && p.nice < nice);
    });
    for (int t : {7, 6, 5})
        if (NaLinha(t) != std::pair{int(SCHED_OTHER), nice})
            ::_exit(10 + t);
    // Only real time refused: the next weaker value, nice - 10, when the process may take it.
    SetRecusaDePrioridade([](pid_t, const PedidoDePrioridade &p) { return p.tipo == PedidoDePrioridade::TempoReal; });
    const auto r = NaLinha(7);
    if (r.first != SCHED_OTHER || (r.second != nice && r.second != std::max(nice - 10, -20)))
        ::_exit(20);
    SetRecusaDePrioridade(nullptr);
    // Lowering is always allowed.
    if (NaLinha(2) != std::pair{int(SCHED_OTHER), std::min(nice + 10, 19)})
        ::_exit(21);
    if (NaLinha(1).first != SCHED_IDLE)
        ::_exit(22);
    ::_exit(0);
}
} // namespace

TEST(Prioridades, SettingsMapToLinux)
{
    using P = PedidoDePrioridade;
    const int aplicacao[] = {-10, 19, 0, -10, -20, -10, -10, -10, -10}; // settings 0..8
    for (int v = 0; v <= 8; ++v) {
        EXPECT_EQ(PrioridadeDaAplicacao(v).tipo, P::Nice) << v;
        EXPECT_EQ(PrioridadeDaAplicacao(v).nice, aplicacao[v]) << v;
    }
    const int tracado[] = {5, 0, 10, 5, 0, -5, -10, 0, 5}; // relative to the process
    for (int v = 0; v <= 8; ++v) {
        const P p = PrioridadeDoTracado(v, 0);
        if (v == 1)
            EXPECT_EQ(p.tipo, P::Ocioso);
        else if (v == 7)
            EXPECT_EQ(p.tipo, P::TempoReal);
        else {
            EXPECT_EQ(p.tipo, P::Nice) << v;
            EXPECT_EQ(p.nice, tracado[v]) << v;
        }
    }
    EXPECT_EQ(PrioridadeDoTracado(2, 15).nice, 19);
    EXPECT_EQ(PrioridadeDoTracado(6, -15).nice, -20);
}

TEST(PrioridadesDeathTest, EveryThreadIsPinnedToProcessor0)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    cpu_set_t s;
    CPU_ZERO(&s);
    ASSERT_EQ(::sched_getaffinity(0, sizeof s, &s), 0);
    if (!CPU_ISSET(0, &s))
        GTEST_SKIP() << "processor 0 is not allowed here";
    EXPECT_EXIT(Fixa(), ::testing::ExitedWithCode(0), "");
}

TEST(PrioridadesDeathTest, RefusedPrioritiesFallBackWithoutError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Recuo(), ::testing::ExitedWithCode(0), "");
}
