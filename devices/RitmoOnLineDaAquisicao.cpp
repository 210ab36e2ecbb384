#include "devices/RitmoOnLineDaAquisicao.h"

#include "records/TRitmoOnLine.h"

bool TRitmoOnLineDaAquisicao::AdicionaAmostra(const std::int16_t *const *aneis, int indice)
{
    return ritmo_.AdicionaAmostra(aneis, indice);
}

void TRitmoOnLineDaAquisicao::DefineContextoBloco(const TContextoBlocoRitmo &contexto)
{
    TMedidasBlocoRitmo medidas;
    medidas.FC = contexto.FC;
    medidas.CanalRitmo = contexto.CanalRitmo;
    medidas.Filtro60Hz = contexto.Filtro60Hz;
    medidas.FiltroMuscular = contexto.FiltroMuscular;
    medidas.Sensibilidade = contexto.Sensibilidade;
    medidas.Medias = contexto.Medias;
    medidas.AmpR = contexto.AmpR;
    medidas.PTJ = contexto.PTJ;
    medidas.NivelST = contexto.NivelST;
    medidas.InclST = contexto.InclST;
    ritmo_.DefineContextoBloco(medidas);
}

bool TRitmoOnLineDaAquisicao::Capturando() const
{
    return ritmo_.Capturando();
}

int TRitmoOnLineDaAquisicao::NumeroBlocos() const
{
    return ritmo_.NumeroBlocos();
}
