#pragma once
// The firmware updater asked for by the main window's firmware check: the window records the
// request and asks itself to close; the program entry starts the updater only after its message
// loop ended, that is when the program really closes. A refused close drops the request.
//
// Threads: window thread only. Values are the caller's.

#include <QString>

namespace kinvex {

// The updater's absolute path waiting for the end of the program (empty: none).
QString &AtualizadorDeFirmwarePedido();
// Called by the entry after its message loop: starts the waiting updater, if any, with no
// arguments and without waiting; shows "Não foi possível executar ..." (15590) when it cannot be
// started. The request is cleared either way.
void ExecutaAtualizadorDeFirmwarePedido();

} // namespace kinvex
