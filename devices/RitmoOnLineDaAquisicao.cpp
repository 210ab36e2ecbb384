#include "devices/RitmoOnLineDaAquisicao.h"

#include "records/TRitmoOnLine.h"

bool TRitmoOnLineDaAquisicao::AdicionaAmostra(const std::int16_t *const *aneis, int indice)
{
    return ritmo_.AdicionaAmostra(aneis, indice);
}

void TRitmoOnLineDaAquisicao::DefineContextoBloco(const TContextoBlocoRitmo &contexto)
{
    ritmo_.DefineContextoBloco(contexto);
}

bool TRitmoOnLineDaAquisicao::Capturando() const
{
    return ritmo_.Capturando();
}

int TRitmoOnLineDaAquisicao::NumeroBlocos() const
{
    return ritmo_.NumeroBlocos();
}
