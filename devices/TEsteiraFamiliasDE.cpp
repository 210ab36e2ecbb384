// Families D (model 8, "RT300 Pro") and E (model 9, "KR - 320"): one command at a time from a
// queue, each frame retried by the reply timer until answered. The driver's dispatch reaches
// these entry points; their frames and queues are not in this build yet, so they send nothing.
#include "devices/TEsteira.h"

void TEsteira::VelocidadeD(float) {}

void TEsteira::InclinacaoD(float) {}

void TEsteira::PartidaD(bool) {}

void TEsteira::ResetaD() {}

void TEsteira::TickRespostaD() {}

void TEsteira::RecebeD(const std::uint8_t *, int) {}

void TEsteira::VelocidadeE(float) {}

void TEsteira::InclinacaoE(float) {}

void TEsteira::PartidaE() {}

void TEsteira::ResetaE() {}

void TEsteira::TickRespostaE() {}

void TEsteira::RecebeE(const std::uint8_t *, int) {}
