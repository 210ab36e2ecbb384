// TEletro::GravaCaptura: the strip-record snapshot into the current row of the strip-records
// dataset, through the exam record, on the window thread. Kept apart so that the acquisition
// library does not depend on the data module.
#include "devices/TEletro.h"

#include "platform/db/DbError.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TExame.h"

bool TEletro::GravaCaptura(TpDataModuleKinvexFirebird &modulo, qintptr parametro)
{
    if (parametro <= 0 || parametro > qintptr(UINT32_MAX))
        return false;
    std::uint32_t pedido = std::uint32_t(parametro);
    if (CapturaSolicitada.load(std::memory_order_acquire) != pedido) {
        // Withdrawn or already stored: its snapshot, if still held, is dropped.
        CapturaFeita.compare_exchange_strong(pedido, 0, std::memory_order_acq_rel);
        return false;
    }
    if (CapturaFeita.load(std::memory_order_acquire) != pedido)
        return false;
    TSinalDoRegistro sinal;
    sinal.Fc = Captura.Fc;
    sinal.FiltroMuscular = Captura.FiltroMuscular;
    sinal.FiltroRede = Captura.FiltroRede;
    sinal.InclST = Captura.InclST;
    sinal.NivelST = Captura.NivelST;
    sinal.NivelPTJ = Captura.NivelPTJ;
    sinal.AmplR = Captura.AmplR;
    sinal.CanalTendencia = Captura.CanalTendencia;
    sinal.Velocidade = Captura.Velocidade;
    sinal.Amostras = Captura.Amostras;
    sinal.Medias = Captura.Medias;
    sinal.ComprimentoMedias = Captura.ComprimentoMedias;
    try {
        TExame(modulo).GravaSinalDoRegistro(sinal);
    } catch (const platform::db::EDatabaseError &erro) {
        LiberaCaptura();
        modulo.MostraErroBaseDeDados(erro, modulo.pClientDataSetRegistros, QStringLiteral("TEletro"), 1026);
        return false;
    }
    LiberaCaptura();
    return true;
}
