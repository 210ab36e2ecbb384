// TEletro::GravaCaptura: the strip-record snapshot into the current row of the strip-records
// dataset, on the window thread. Kept apart so that the acquisition library does not depend on
// the data module.
#include "devices/TEletro.h"

#include "platform/db/DbError.h"
#include "records/BlobsAmostras.h"
#include "records/DataModuleKinvexFirebird.h"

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
    auto &registros = modulo.pClientDataSetRegistros;
    try {
        registros.FieldByName(QStringLiteral("Fc")).SetAsInteger(Captura.Fc);
        registros.FieldByName(QStringLiteral("FILTROMUSCULAR")).SetAsInteger(Captura.FiltroMuscular ? 1 : 0);
        registros.FieldByName(QStringLiteral("FILTRO60HZ")).SetAsInteger(Captura.FiltroRede ? 1 : 0);
        const struct {
            const char *blob, *ritmo;
            const std::array<float, Canais> &valores;
        } medidas[] = {
            {"InclST", "InclSTRitmo", Captura.InclST},
            {"NivelST", "NivelSTRitmo", Captura.NivelST},
            {"NivelPTJ", "NivelPTJRitmo", Captura.NivelPTJ},
            {"AmplR", "AmplRRitmo", Captura.AmplR},
        };
        for (const auto &m : medidas) {
            records::TMedidasCanais valores;
            std::copy(m.valores.begin(), m.valores.end(), valores.begin());
            registros.FieldByName(QString::fromLatin1(m.blob)).SetAsBytes(records::CodificaMedidas(valores));
            registros.FieldByName(QString::fromLatin1(m.ritmo)).SetAsFloat(m.valores[Captura.CanalTendencia]);
        }
        registros.FieldByName(QStringLiteral("Velocidade")).SetAsInteger(Captura.Velocidade);
        auto &amostras = registros.FieldByName(QStringLiteral("Amostras"));
        amostras.Clear();
        amostras.SetAsBytes(QByteArray(reinterpret_cast<const char *>(Captura.Amostras.data()),
                                       qsizetype(Captura.Amostras.size())));
        auto &medias = registros.FieldByName(QStringLiteral("Medias"));
        medias.Clear();
        medias.SetAsBytes(QByteArray(reinterpret_cast<const char *>(Captura.Medias.data()),
                                     qsizetype(Captura.Medias.size())));
        registros.FieldByName(QStringLiteral("ComprimentoMedias")).SetAsInteger(Captura.ComprimentoMedias);
    } catch (const platform::db::EDatabaseError &erro) {
        LiberaCaptura();
        modulo.MostraErroBaseDeDados(erro, registros, QStringLiteral("TEletro"), 1026);
        return false;
    }
    LiberaCaptura();
    return true;
}
