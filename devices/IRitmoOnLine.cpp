#include "devices/IRitmoOnLine.h"

#include <atomic>

namespace {
std::atomic<IRitmoOnLine *> gRitmo{nullptr};
}

void IRitmoOnLine::Registra(IRitmoOnLine *ritmo) { gRitmo.store(ritmo, std::memory_order_release); }

IRitmoOnLine *IRitmoOnLine::Registrado() { return gRitmo.load(std::memory_order_acquire); }
