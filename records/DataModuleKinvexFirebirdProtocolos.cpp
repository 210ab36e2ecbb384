// The rules of the protocol library: defaults of new protocols and stages, the checks before a
// protocol or a stage is posted, the cascade of a protocol delete and the settings dialog's
// buttons. A stage's time "mm:ss" is compared as the code minutes * 100 + seconds.
#include "records/DataModuleKinvexFirebird.h"

#include "platform/db/DbError.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/EChaveNaoEncontrada.h"

#include <QChar>

using namespace platform::db;
using platform::text::LoadStr;
using platform::text::StrId;

namespace {

const QString Unidade = QStringLiteral("DataModuleKinvexFirebird");

// Minutes from characters 1-2 and seconds from characters 4-5 of "mm:ss". Raises the
// conversion error when a part is not an integer.
void LeTempo(const QString &texto, int &minutos, int &segundos)
{
    minutos = platform::text::StrToInt(texto.mid(0, 2));
    segundos = platform::text::StrToInt(texto.mid(3, 2));
}

// "02:30" gives 230. With seconds up to 59 the codes sort like the times, but their differences
// are not durations: 01:59 and 02:00 are one second apart, yet give 159 and 200.
int CodigoTempo(const QString &texto)
{
    int m = 0, s = 0;
    LeTempo(texto, m, s);
    return m * 100 + s;
}

// Pads both parts to two digits, so 5 and 7 give "05:07", the layout LeTempo reads by position.
QString TextoTempo(int minutos, int segundos)
{
    return QStringLiteral("%1:%2").arg(minutos, 2, 10, QChar(u'0')).arg(segundos, 2, 10, QChar(u'0'));
}

// Shows the message and aborts the operation in progress. It does not return, so each check after
// a call can rely on the earlier ones having passed.
[[noreturn]] void Recusa(StrId mensagem)
{
    platform::ui::MessageBox(mensagem, StrId(49941), platform::ui::MessageIcon::None, platform::ui::MessageButtons::Ok);
    platform::Abort();
}

bool Vazio(const TField &campo)
{
    return campo.IsNull() || campo.AsString().isEmpty();
}

} // namespace

// Connects the rules to the two datasets. The handlers capture this, so the module must outlive
// their use, and records added or posted before this call get no defaults or checks.
void TpDataModuleKinvexFirebird::LigaRegrasDosProtocolos()
{
    pClientDataSetProtocolos.OnNewRecord = [this](TClientDataSet &d) {
        d.FieldByName(QStringLiteral("Ergometro")).SetAsString(ErgometroPadrao);
        d.FieldByName(QStringLiteral("Tipo")).SetAsString(QString::fromUtf8("Estágios"));
        d.FieldByName(QStringLiteral("Tipo_Velocidade"))
            .SetAsString(ErgometroPadrao == QLatin1String("Esteira") ? QStringLiteral("mph") : QStringLiteral("W"));
        // The number is drawn when the record is started, not when it is posted, so a cancelled
        // protocol leaves a gap in the numbering.
        d.FieldByName(QStringLiteral("Numero")).SetAsInteger(ProximoNumeroProtocolo());
    };
    pClientDataSetProtocolos.BeforePost = [this](TClientDataSet &d) { AntesDeGravarProtocolo(d); };
    pClientDataSetProtocolos.BeforeDelete = [this](TClientDataSet &d) { AntesDeExcluirProtocolo(d); };
    pClientDataSetProtocolos.AfterScroll = [this](TClientDataSet &) {
        // The service callbacks are optional; an unset one is skipped.
        if (Servicos.AtualizaBotoesProtocolos)
            Servicos.AtualizaBotoesProtocolos();
    };
    pClientDataSetProtocolos.AfterCancel = [this](TClientDataSet &) {
        if (Servicos.CancelaNovoProtocolo)
            Servicos.CancelaNovoProtocolo();
    };

    pClientDataSetEstagios.BeforeInsert = [this](TClientDataSet &d) { AntesDeInserirEstagio(d); };
    pClientDataSetEstagios.BeforeEdit = [this](TClientDataSet &d) { AntesDeEditarEstagio(d); };
    pClientDataSetEstagios.OnNewRecord = [this](TClientDataSet &d) {
        d.FieldByName(QStringLiteral("NumeroProtocolo"))
            .SetAsInteger(pClientDataSetProtocolos.FieldByName(QStringLiteral("Numero")).AsInteger());
        // Relies on AntesDeInserirEstagio having run first, since that is where
        // UltimoNumeroEstagio is refreshed.
        d.FieldByName(QStringLiteral("NumeroEstagio")).SetAsInteger(UltimoNumeroEstagio + 1);
        d.FieldByName(QStringLiteral("Elevacao")).SetAsFloat(0);
        d.FieldByName(QStringLiteral("Velocidade")).SetAsFloat(0);
        // For a protocol of type "Estágios" this default is refused on posting, so a real time has
        // to be entered.
        d.FieldByName(QStringLiteral("Tempo")).SetAsString(QStringLiteral("00:00"));
        d.FieldByName(QStringLiteral("TempoRampaProva")).SetAsString(QStringLiteral("10:00"));
    };
    pClientDataSetEstagios.BeforePost = [this](TClientDataSet &d) { AntesDeGravarEstagio(d); };
    pClientDataSetEstagios.AfterScroll = [this](TClientDataSet &) {
        if (Servicos.AtualizaBotoesProtocolos)
            Servicos.AtualizaBotoesProtocolos();
    };
}

// Stops at the first empty field in the order of the table, so one message is raised at a time and
// the exception prevents the post.
void TpDataModuleKinvexFirebird::AntesDeGravarProtocolo(TClientDataSet &d)
{
    const struct {
        const char *campo;
        QString mensagem;
    } obrigatorios[] = {
        {"Nome", LoadStr(49882)},
        {"Tipo", LoadStr(49881)},
        {"Tipo_Velocidade", LoadStr(49880)},
    };
    for (const auto &o : obrigatorios)
        if (Vazio(d.FieldByName(QString::fromLatin1(o.campo))))
            throw EChaveNaoEncontrada(platform::text::toCp1252(o.mensagem));
}

void TpDataModuleKinvexFirebird::AntesDeExcluirProtocolo(TClientDataSet &)
{
    // With ConfirmaExclusao off the question is skipped. Any answer but yes aborts before a single
    // stage is touched.
    if (ConfirmaExclusao &&
        platform::ui::MessageBox(StrId(49932), StrId(49941), platform::ui::MessageIcon::None,
                                 platform::ui::MessageButtons::YesNo) != platform::ui::mrYes)
        platform::Abort();
    try {
        // Runs before the protocol itself goes. Each Delete shrinks the dataset until it is empty,
        // so the dataset must hold the stages of this protocol alone.
        pClientDataSetEstagios.First();
        while (!pClientDataSetEstagios.IsEmpty())
            pClientDataSetEstagios.Delete();
    } catch (const EDatabaseError &erro) {
        MostraErroBaseDeDados(erro, pClientDataSetEstagios, Unidade, 1194);
    }
}

void TpDataModuleKinvexFirebird::AntesDeInserirEstagio(TClientDataSet &estagios)
{
    // A protocol still being edited is posted first, which runs AntesDeGravarProtocolo; if that
    // throws, the stage is not inserted.
    if (pClientDataSetProtocolos.State() != TDataSetState::dsBrowse)
        pClientDataSetProtocolos.Post();
    const QString tipo = pClientDataSetProtocolos.FieldByName(QStringLiteral("Tipo")).AsString();
    if ((tipo == QLatin1String("Rampa") || tipo == QLatin1String("Manual")) && !estagios.IsEmpty())
        platform::Abort(); // ramp and manual protocols have one stage at most
    if (estagios.IsEmpty()) {
        UltimoNumeroEstagio = 0;
        // -1 means "no neighbour" and turns off the matching order check in AntesDeGravarEstagio.
        // 0 could not serve, being the code of 00:00.
        TempoEstagioAnterior = -1;
    } else {
        // A new stage goes after the last one, wherever the cursor stood. If the last is number 3
        // at 06:00, the new one becomes number 4 and its code must exceed 600.
        estagios.Last();
        UltimoNumeroEstagio = estagios.FieldByName(QStringLiteral("NumeroEstagio")).AsInteger();
        TempoEstagioAnterior = CodigoTempo(estagios.FieldByName(QStringLiteral("Tempo")).AsString());
    }
    // A new stage has no earlier time, so an unreadable entry falls back to 00:00, and nothing
    // follows it.
    TempoEstagioAtual = 0;
    TempoEstagioPosterior = -1;
}

void TpDataModuleKinvexFirebird::AntesDeEditarEstagio(TClientDataSet &estagios)
{
    if (pClientDataSetProtocolos.State() != TDataSetState::dsBrowse)
        pClientDataSetProtocolos.Post();
    // The neighbours' times as they are when the edit begins, read on a second cursor.
    TClientDataSet clone;
    try {
        // Stepping to the neighbours on the dataset itself would move it off the record about to
        // be edited.
        clone.CloneCursor(estagios);
        clone.SetRecNo(estagios.RecNo());
    } catch (const EDatabaseError &) {
        return;
    }
    TempoEstagioAtual = CodigoTempo(clone.FieldByName(QStringLiteral("Tempo")).AsString());
    // Record numbers start at 1. With stages at 02:00, 04:00 and 06:00, editing the second gives
    // 200, 400 and 600 for previous, current and next.
    const int linha = clone.RecNo();
    if (linha <= 1) {
        TempoEstagioAnterior = -1;
    } else {
        clone.SetRecNo(linha - 1);
        TempoEstagioAnterior = CodigoTempo(clone.FieldByName(QStringLiteral("Tempo")).AsString());
    }
    if (linha >= clone.RecordCount()) {
        TempoEstagioPosterior = -1;
    } else {
        clone.SetRecNo(linha + 1);
        TempoEstagioPosterior = CodigoTempo(clone.FieldByName(QStringLiteral("Tempo")).AsString());
    }
}

// Checks run from missing values to time order to ranges, and the first failure ends the post. The
// neighbour times come from the insert or edit handler that ran before.
void TpDataModuleKinvexFirebird::AntesDeGravarEstagio(TClientDataSet &d)
{
    const bool bicicleta = ErgometroPadrao == QLatin1String("Bicicleta");
    TField &tempo = d.FieldByName(QStringLiteral("Tempo"));
    TField &velocidade = d.FieldByName(QStringLiteral("Velocidade"));
    TField &elevacao = d.FieldByName(QStringLiteral("Elevacao"));
    TField &tempoProva = d.FieldByName(QStringLiteral("TempoRampaProva"));
    // Empty fields are refused first, so the conversions below work on real values.
    if (Vazio(tempo))
        Recusa(StrId(49925));
    if (velocidade.IsNull())
        Recusa(bicicleta ? StrId(49923) : StrId(49922));
    if (elevacao.IsNull())
        Recusa(bicicleta ? StrId(49921) : StrId(49920));
    if (Vazio(tempoProva))
        Recusa(StrId(49919));

    // The time written back as mm:ss; one that does not read gets back the stage's time.
    int m = 0, s = 0;
    int codigo = 0;
    try {
        LeTempo(tempo.AsString(), m, s);
        codigo = m * 100 + s;
    } catch (const platform::EConvertError &) {
        // LeTempo may have set the minutes before failing on the seconds, so both are rebuilt: 230
        // gives 2 and 30.
        codigo = TempoEstagioAtual;
        m = codigo / 100;
        s = codigo % 100;
    }
    // Normalises what was typed, for example "05:7" to "05:07", and does so before the remaining
    // checks, so a refused record already shows the rewritten time.
    tempo.SetAsString(TextoTempo(m, s));

    const QString tipo = pClientDataSetProtocolos.FieldByName(QStringLiteral("Tipo")).AsString();
    const bool rampaOuManual = tipo == QLatin1String("Rampa") || tipo == QLatin1String("Manual");
    if (tipo == QString::fromUtf8("Estágios") && m == 0 && s == 0)
        Recusa(StrId(49918));
    int pm = 0, ps = 0;
    // No fallback here: an unreadable test time raises the conversion error out of this handler.
    LeTempo(tempoProva.AsString(), pm, ps);
    if (rampaOuManual && pm == 0 && ps == 0)
        Recusa(StrId(49917));
    // Both times are compared in minutes, 10:30 being 10.5. A stage time equal to the test time is
    // accepted.
    if (rampaOuManual && float(m) + float(s) / 60.0f > float(pm) + float(ps) / 60.0f)
        Recusa(StrId(49916));
    // Times must rise strictly: with a previous code of 400, another 04:00 is refused and 04:01
    // passes.
    if (TempoEstagioAnterior != -1 && TempoEstagioAnterior >= codigo)
        Recusa(StrId(49915));
    if (TempoEstagioPosterior != -1 && TempoEstagioPosterior <= codigo)
        Recusa(StrId(49914));

    const double v = velocidade.AsFloat();
    const double e = elevacao.AsFloat();
    // Limits are inclusive, so a speed of exactly 50 and an elevation of exactly 30 pass. The
    // return keeps the bicycle limits below from applying.
    if (!bicicleta) {
        if (v > 50)
            Recusa(StrId(49907));
        if (v < 0)
            Recusa(StrId(49906));
        if (e > 30)
            Recusa(StrId(49905));
        return;
    }
    // On the bicycle the speed limit depends on the protocol's unit: 0 to 1000 for W, 0 to 10 for
    // any other.
    if (pClientDataSetProtocolos.FieldByName(QStringLiteral("Tipo_Velocidade")).AsString() == QLatin1String("W")) {
        if (v > 1000)
            Recusa(StrId(49913));
        if (v < 0)
            Recusa(StrId(49912));
    } else {
        if (v > 10)
            Recusa(StrId(49911));
        if (v < 0)
            Recusa(StrId(49910));
    }
    // The bicycle's Elevacao must lie from 10 to 500 whatever the unit, so the default 0 of a new
    // stage has to be replaced before it can be posted.
    if (e > 500)
        Recusa(StrId(49909));
    if (e < 10)
        Recusa(StrId(49908));
}
