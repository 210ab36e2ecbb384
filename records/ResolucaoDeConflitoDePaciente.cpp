/*
 * Holds the single registered dialog pointer, null at first; registering swaps it, so a caller can
 * restore the previous one.
 */
#include "records/ResolucaoDeConflitoDePaciente.h"

#include <utility>

namespace {
IResolucaoDeConflitoDePaciente *registrado = nullptr;
}

IResolucaoDeConflitoDePaciente *RegistraResolucaoDeConflitoDePaciente(IResolucaoDeConflitoDePaciente *dialogo)
{
    return std::exchange(registrado, dialogo);
}

IResolucaoDeConflitoDePaciente *ResolucaoDeConflitoDePaciente() { return registrado; }
