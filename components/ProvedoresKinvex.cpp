#include "components/ProvedoresKinvex.h"

namespace kinvex {

namespace {
IProvedorExame *gExame = nullptr;
IProvedorConfiguracao *gConfiguracao = nullptr;
} // namespace

IProvedorExame *ProvedorExame() { return gExame; }
void RegistraProvedorExame(IProvedorExame *provedor) { gExame = provedor; }
IProvedorConfiguracao *ProvedorConfiguracao() { return gConfiguracao; }
void RegistraProvedorConfiguracao(IProvedorConfiguracao *provedor) { gConfiguracao = provedor; }

} // namespace kinvex
