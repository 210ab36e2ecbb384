#pragma once
// Processor and priorities of the workstation's threads: every thread on the first processor,
// the application's priority for every thread and the acquisition thread's own. A value the
// process has no right to (CAP_SYS_NICE, the real-time limit) falls back to the next weaker
// one, down to leaving things as they are, without error. No widgets.

#include <functional>
#include <sys/types.h>

namespace platform::system {

// Any thread. Pins every thread of the process (each task of /proc/self/task) to processor 0;
// threads made later inherit it from their maker. False when processor 0 is not allowed (the
// masks are left as they are).
bool FixaNoProcessador0();

// What a priority setting asks of Linux.
struct PedidoDePrioridade {
    enum Tipo { Nice, Ocioso, TempoReal } tipo = Nice;
    int nice = 0; // Nice: absolute value, within -20..19
};

// PrioridadeAplicacao: 1 nice 19, 2 nice 0, 4 nice -20, 3 and any other -10.
PedidoDePrioridade PrioridadeDaAplicacao(int prioridadeAplicacao);
// PrioridadeTracado for the acquisition thread, relative to the process's nice `niceDoProcesso`:
// 1 SCHED_IDLE; 2 +10; 4 +0; 5 -5; 6 -10; 7 SCHED_FIFO priority 1; 3 and any other +5; the
// result clamped to -20..19.
PedidoDePrioridade PrioridadeDoTracado(int prioridadeTracado, int niceDoProcesso);

// Any thread. Applies the application's priority to every thread of the process.
void AplicaPrioridadeDaAplicacao(int prioridadeAplicacao);
// The calling thread: applies the acquisition thread's priority to itself.
void AplicaPrioridadeDoTracado(int prioridadeTracado);

// Tests: decides whether a change is refused as the kernel would refuse it for lack of rights
// (null: ask the kernel). Called with the thread id and the request.
using RecusaDePrioridade = std::function<bool(pid_t tid, const PedidoDePrioridade &pedido)>;
RecusaDePrioridade SetRecusaDePrioridade(RecusaDePrioridade recusa);

} // namespace platform::system
