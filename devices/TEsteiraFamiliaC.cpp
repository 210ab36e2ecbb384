// Family C: STX letter frames. Model 7 ("Palvera", 3-byte frames, periodic grade and speed) and
// model 10 ("Palvera 300", 4-byte frames with acknowledged status replies, lubrication and
// reservoir commands). The driver's dispatch reaches these entry points; their frames and
// exchanges are not in this build yet, so they send nothing.
#include "devices/TEsteira.h"

void TEsteira::TickC3() {}

void TEsteira::ParaC3() {}

void TEsteira::RecebeC3(const std::uint8_t *, int) {}

void TEsteira::TickC4() {}

void TEsteira::VelocidadeC4(float) {}

void TEsteira::InclinacaoC4(float) {}

bool TEsteira::ResetaC4() { return false; }

int TEsteira::LubrificaC4() { return 0; }

int TEsteira::AvisaReservatorioCheioC4() { return 0; }

void TEsteira::RecebeC4(const std::uint8_t *, int) {}
