#include "records/TRegistrosRitmo.h"

#include "platform/db/DbError.h"
#include "platform/text/Cp1252.h"
#include "records/DataModuleKinvexFirebird.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <QtEndian>

using namespace platform::db;

TRegistrosRitmo *pRegistrosRitmo = nullptr;

namespace {
const QString Unidade = QStringLiteral("TRegRitmo");
constexpr int TamanhoNota = 60;
} // namespace

TRegistrosRitmo::TRegistrosRitmo(TpDataModuleKinvexFirebird &modulo)
    : Amostras(std::size_t(TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco())), modulo_(modulo)
{
}

void TRegistrosRitmo::Salva()
{
    TClientDataSet &d = modulo_.pClientDataSetRegRitmo;
    try {
        const TBookmark atual = d.GetBookmark();
        int numero = 1;
        if (!d.IsEmpty()) {
            d.Last();
            numero = d.FieldByName(QStringLiteral("NumeroRegistro")).AsInteger() + 1;
            if (!atual.IsEmpty() && d.BookmarkValid(atual))
                d.GotoBookmark(atual);
        }
        d.Append();
        d.FieldByName(QStringLiteral("NumeroRegistro")).SetAsInteger(numero);
    } catch (const EDatabaseError &erro) {
        modulo_.MostraErroBaseDeDados(erro, d, Unidade, 104);
        return;
    } catch (...) {
        return;
    }
    try {
        auto inteiro = [&d](const char *nome, int valor) { d.FieldByName(QString::fromLatin1(nome)).SetAsInteger(valor); };
        inteiro("FC", FC);
        inteiro("FILTROMUSCULAR", FiltroMuscular ? 1 : 0);
        inteiro("FILTRO60HZ", Filtro60Hz ? 1 : 0);
        inteiro("CanalRitmo", CanalRitmo);
        inteiro("Minutos", Minutos);
        inteiro("Segundos", Segundos);
        inteiro("Fase", Fase);
        inteiro("Sensibilidade", Sensibilidade);
        if (Nota.size() > TamanhoNota)
            Nota.truncate(TamanhoNota);
        d.FieldByName(QStringLiteral("Nota"))
            .SetAsString(platform::text::fromCp1252(std::string_view(Nota.constData(), std::size_t(Nota.size()))));
        QByteArray blob(qsizetype(Amostras.size()) * 2, Qt::Uninitialized);
        qToLittleEndian<std::int16_t>(Amostras.data(), qsizetype(Amostras.size()), blob.data());
        d.FieldByName(QStringLiteral("Amostra")).SetAsBytes(blob);
        d.Post();
    } catch (const EDatabaseError &erro) {
        modulo_.MostraErroBaseDeDados(erro, d, Unidade, 137);
    } catch (...) {
        if (d.State() == TDataSetState::dsInsert)
            d.Cancel();
    }
}
