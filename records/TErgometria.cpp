/*
 * Carries an exercise test from its creation to its saving or deletion, by posting rows into
 * cached datasets and then applying them as one group. Novo and NovoDoWorklist post the Exames row
 * first, because NovoErgometria takes the exam date from it, and the Escores row last. Grava and
 * Cancela settle open edits only; SalvaExame and Exclui reach the database through
 * AplicaAlteracoes. The rhythm store restarts when an exam starts or opens and again after a
 * successful save, so its blocks have to become rows before that. Exclui relies on
 * AlteracoesPendentes to put the caches back when a deletion does not go through.
 */
#include "records/TErgometria.h"

#include "components/ProvedoresKinvex.h"
#include "components/TKinvex.h"
#include "platform/db/DbError.h"
#include "platform/db/TApplyGroup.h"
#include "platform/eventlog/EventLog.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "platform/text/RegionalSettings.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/IConfiguracaoDoExame.h"
#include "records/TRitmoOffLine.h"
#include "records/TRitmoOnLine.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

using namespace platform::db;

TErgometria *pErgometria = nullptr;

namespace {

const QString Unidade = QStringLiteral("TErgometria");

// An inserted row not yet posted counts as an edit too. Grava, Cancela and CancelaAlteracoes test
// this first, so a dataset with nothing pending is passed over.
bool Editando(const TClientDataSet &d)
{
    return d.State() == TDataSetState::dsEdit || d.State() == TDataSetState::dsInsert;
}

// Midnight in UTC, so that no local offset or daylight saving change can move the value to another
// day.
QDateTime SoData(const QDate &data)
{
    return QDateTime(data, QTime(0, 0), Qt::UTC);
}

// A time alone is carried on 30 December 1899, day zero of the Delphi date format, again in UTC so
// that the hour is kept as given.
QDateTime SoHora(const QTime &hora)
{
    return QDateTime(QDate(1899, 12, 30), hora, Qt::UTC);
}

// The cached changes of some datasets, kept so that deletes made after them can be undone:
// rows deleted since come back as they were (edits included), inserted rows deleted since are
// inserted again. Changes other than deletes made since are not undone.
class AlteracoesPendentes {
public:
    // Copies the values out of each change log, because the log entries only point to them and
    // later changes alter the log. A dataset that is closed here gets no copy and Restaura will
    // not touch it, so open the datasets before making this object.
    explicit AlteracoesPendentes(std::initializer_list<TClientDataSet *> dataSets)
    {
        for (TClientDataSet *d : dataSets) {
            if (!d->Active())
                continue;
            Conjunto c{d, {}};
            for (const TChange &a : d->ChangeLog())
                c.alteracoes.push_back({a.Row, a.Kind, a.NewValues ? *a.NewValues : std::vector<Value>{},
                                        a.OldValues ? *a.OldValues : std::vector<Value>{}});
            conjuntos_.push_back(std::move(c));
        }
    }

    void Restaura()
    {
        // Works dataset by dataset in three steps: list the rows deleted since the copy, bring
        // those back with their earlier edits, then insert again the new rows that have vanished
        // from the log.
        for (Conjunto &c : conjuntos_) {
            TClientDataSet &d = *c.dataSet;
            if (!d.Active())
                continue;
            // Finds the copied entry for a row; null means that the row had no cached change when
            // the copy was made.
            auto anterior = [&c](RowId linha) -> const Alteracao * {
                for (const Alteracao &a : c.alteracoes)
                    if (a.linha == linha)
                        return &a;
                return nullptr;
            };
            // The ids first: every undo changes the log the entries point into.
            std::vector<RowId> excluidas;
            for (const TChange &a : d.ChangeLog())
                if (a.Kind == TUpdateKind::ukDelete) {
                    // A row whose deletion was already cached at the time of the copy stays
                    // deleted; only later deletions are undone.
                    const Alteracao *antes = anterior(a.Row);
                    if (!antes || antes->tipo != TUpdateKind::ukDelete)
                        excluidas.push_back(a.Row);
                }
            // Taken before the first undo, so that it shows which rows the deletion left in the
            // log. A copied insert whose row is not listed here was deleted since and has to be
            // made again.
            std::vector<RowId> presentes;
            for (const TChange &a : d.ChangeLog())
                presentes.push_back(a.Row);

            // A second cursor, which runs none of the dataset's rules.
            TClientDataSet cursor;
            cursor.CloneCursor(d, true);
            for (RowId linha : excluidas) {
                d.CancelChange(linha); // back as read
                // CancelChange also drops the edits the row had before it was deleted. They are
                // put back only for rows copied as modified; a row that had no change is complete
                // as read.
                const Alteracao *antes = anterior(linha);
                if (!antes || antes->tipo != TUpdateKind::ukModify)
                    continue;
                cursor.GotoBookmark(TBookmark{linha});
                cursor.Edit();
                // Only fields that differ from the values read are written, so the restored change
                // covers the same fields as before. If Peso was read as 70 and edited to 72, only
                // Peso is set. Both lists are indexed together and must have the same length.
                for (std::size_t i = 0; i < antes->novos.size(); ++i)
                    if (antes->novos[i] != antes->lidos[i])
                        cursor.Fields(int(i)).SetAsVariant(antes->novos[i]);
                cursor.Post();
            }
            // Deleting a row that was never saved leaves nothing in the log to cancel, so such a
            // row is rebuilt from its copied values.
            for (const Alteracao &a : c.alteracoes) {
                if (a.tipo != TUpdateKind::ukInsert ||
                    std::find(presentes.begin(), presentes.end(), a.linha) != presentes.end())
                    continue;
                cursor.Append();
                for (std::size_t i = 0; i < a.novos.size(); ++i)
                    cursor.Fields(int(i)).SetAsVariant(a.novos[i]);
                cursor.Post();
            }
        }
    }

private:
    // One log entry held by value: novos are the values after the change, lidos those before it.
    // Either is empty when the log entry had none.
    struct Alteracao {
        RowId linha;
        TUpdateKind tipo;
        std::vector<Value> novos, lidos;
    };
    // Holds the dataset by pointer, so the dataset must outlive the copy.
    struct Conjunto {
        TClientDataSet *dataSet;
        std::vector<Alteracao> alteracoes;
    };
    std::vector<Conjunto> conjuntos_;
};

} // namespace

// ---- TAnamneseErgometria, TPrevistosErgometria ----------------------------------------------

int TAnamneseErgometria::GetIdade() const
{
    return modulo_.pClientDataSetErgometrias.FieldByName(QStringLiteral("Idade")).AsInteger();
}
void TAnamneseErgometria::SetIdade(int idade)
{
    // The setters here and below write to the current row and do not open an edit themselves. The
    // caller does that first, as NovoErgometria does with Append.
    modulo_.pClientDataSetErgometrias.FieldByName(QStringLiteral("Idade")).SetAsInteger(idade);
}
double TAnamneseErgometria::GetPeso() const
{
    return modulo_.pClientDataSetErgometrias.FieldByName(QStringLiteral("Peso")).AsFloat();
}
void TAnamneseErgometria::SetPeso(float peso)
{
    modulo_.pClientDataSetErgometrias.FieldByName(QStringLiteral("Peso")).SetAsFloat(peso);
}
double TAnamneseErgometria::GetEstatura() const
{
    return modulo_.pClientDataSetErgometrias.FieldByName(QStringLiteral("Estatura")).AsFloat();
}
void TAnamneseErgometria::SetEstatura(float estatura)
{
    modulo_.pClientDataSetErgometrias.FieldByName(QStringLiteral("Estatura")).SetAsFloat(estatura);
}

void TAnamneseErgometria::CalculaIMC()
{
    // Estatura is in cm, hence the factor 0.01. With 80 kg and 200 cm, h is 2 and IMC is 80 / 4 =
    // 20. The early return keeps a missing measure from causing a division by zero.
    const double peso = GetPeso();
    const double estatura = GetEstatura();
    if (peso == 0 || estatura == 0) {
        IMC = 0;
        return;
    }
    const float h = float(estatura * 0.01);
    IMC = float(peso / (double(h) * double(h)));
}

void TAnamneseErgometria::CalculaVVM()
{
    const int idade = GetIdade();
    const double estatura = GetEstatura();
    // Leaves the VVM already in the row as it is, unlike CalculaIMC, which resets its result to 0.
    if (idade == 0 || estatura == 0)
        return;
    const double a = idade;
    double vvm;
    // The coefficients are single-precision constants widened to double; writing them as plain
    // doubles would slightly change the results. For "Masculino", 50 years and 170 cm: (7.3117 -
    // 1.45 - 2.492) x 37.5, about 126.4.
    if (paciente_.GetSexo() == QLatin1String("Masculino"))
        vvm = (double(0.04301f) * estatura - double(0.029f) * a - double(2.492f)) * double(37.5f);
    else
        vvm = (double(0.03953f) * estatura - double(0.025f) * a - double(2.604f)) * double(37.5f);
    modulo_.pClientDataSetErgometrias.FieldByName(QStringLiteral("VVM")).SetAsFloat(vvm);
}

int TPrevistosErgometria::GetFCMaxPrev() const
{
    return modulo_.pClientDataSetErgometrias.FieldByName(QStringLiteral("FCMaxPrev")).AsInteger();
}
void TPrevistosErgometria::SetFCMaxPrev(int fc)
{
    modulo_.pClientDataSetErgometrias.FieldByName(QStringLiteral("FCMaxPrev")).SetAsInteger(fc);
}

// ---- TErgometria -------------------------------------------------------------------------

// The display scale reads the open exam's counts per mV through this.
class TErgometria::ProvedorExame : public kinvex::IProvedorExame {
public:
    explicit ProvedorExame(TpDataModuleKinvexFirebird &modulo) : modulo_(modulo) {}
    int Amplitude1mV() const override
    {
        const TClientDataSet &d = modulo_.pClientDataSetErgometrias;
        // Throwing here keeps a caller from scaling with a made-up 0 counts per mV when there is
        // no row to read.
        if (!d.Active() || d.IsEmpty())
            throw std::runtime_error("no exam is open");
        return d.FieldByName(QStringLiteral("Amplitude1mV")).AsInteger();
    }

private:
    TpDataModuleKinvexFirebird &modulo_;
};

TErgometria::TErgometria(TpDataModuleKinvexFirebird &modulo, const IConfiguracaoDoExame *configuracoes,
                         TRitmoOnLine *ritmo)
    : TExame(modulo), configuracoes_(configuracoes), ritmo_(ritmo), paciente_(modulo),
      provedor_(std::make_unique<ProvedorExame>(modulo))
{
    // Anamnese keeps a reference to paciente_, the patient object of this same record, and reads
    // the sex from it when CalculaVVM runs.
    Anamnese = std::make_unique<TAnamneseErgometria>(modulo, paciente_);
    Previstos = std::make_unique<TPrevistosErgometria>(modulo);
    SetNovo(true);
    // Every record reads the same Ergometrias row: one registered is enough, and a temporary
    // record (the patient delete's) leaves the program's one in place.
    if (!kinvex::ProvedorExame())
        kinvex::RegistraProvedorExame(provedor_.get());
}

TErgometria::~TErgometria()
{
    // Only the record that registered its provider removes it, and does so before provedor_ is
    // freed; otherwise the display scale would be left with a dangling pointer. Another record
    // still alive is not registered in its place.
    if (kinvex::ProvedorExame() == provedor_.get())
        kinvex::RegistraProvedorExame(nullptr);
}

void RegistraExclusaoDeExames(TpDataModuleKinvexFirebird &modulo)
{
    // The lambda keeps the module's address, not a reference to this function's parameter. The
    // temporary record gets neither settings nor a rhythm store, since Exclui uses neither of
    // them.
    TpDataModuleKinvexFirebird *m = &modulo;
    modulo.Servicos.ExcluiExame = [m] {
        TErgometria temporaria(*m);
        temporaria.Exclui();
    };
}

TRitmoOnLine *TErgometria::Ritmo() const
{
    // Looked up at each call, so a global store created after this record is still found. The
    // result can be null, and callers check for that.
    return ritmo_ ? ritmo_ : pRitmoOnLine;
}

// The fraction is cut off, not rounded: 204.8 gives 204.
int TErgometria::Amplitude1mVPadrao() const
{
    // Without a settings store: the store's own default, 200 counts per mV.
    return int(std::trunc(configuracoes_ ? configuracoes_->ContagensPorMvPadrao() : 200.0f));
}

int TErgometria::GetNumeroDerivacoes() const
{
    return modulo_.pClientDataSetErgometrias.FieldByName(QStringLiteral("NumeroDerivacoes")).AsInteger();
}

int TErgometria::IdadeEmAnos(const QDate &nascimento, const QDate &data)
{
    if (!nascimento.isValid() || !data.isValid())
        return 0;
    // The difference in years is one too many until the birthday is reached: born 15 August 1980,
    // exam on 14 August 2020, 40 becomes 39. A birth date after the exam date would give a
    // negative number and ends as 0, as does an invalid date.
    int anos = data.year() - nascimento.year();
    if (data.month() < nascimento.month() || (data.month() == nascimento.month() && data.day() < nascimento.day()))
        --anos;
    return std::max(anos, 0);
}

double TErgometria::ConverteTextoEmFloat(const QByteArray &texto)
{
    if (texto.isEmpty())
        return 0;
    QString t = platform::text::fromCp1252(std::string_view(texto.constData(), std::size_t(texto.size())));
    // StrToFloat expects the regional separator, so the other one is turned into it: "1,75"
    // becomes "1.75" where the point is in use, and "1.75" becomes "1,75" elsewhere. Thousands
    // separators are not removed: "1.234,5" ends up with two decimal separators.
    const QChar separador = platform::text::regionalSettings().decimalSeparator;
    if (separador == u'.')
        t.replace(u',', u'.');
    else
        t.replace(u'.', separador);
    return platform::text::StrToFloat(t);
}

// Builds and posts the Ergometrias row for the exam just added. The Exames row must already be
// current, since GetData reads the exam date from it. Peso and Estatura are written only with
// comMedidas; linha just goes on to the error report.
void TErgometria::NovoErgometria(double peso, double estatura, bool comMedidas, int linha)
{
    TClientDataSet &g = modulo_.pClientDataSetErgometrias;
    try {
        g.Append();
        const int idade = IdadeEmAnos(paciente_.GetDataNascimento().date(), GetData().date());
        Anamnese->SetIdade(idade);
        // An unknown birth date makes idade 0, so the predicted maximum is then 220; at 50 years
        // it is 170.
        Previstos->SetFCMaxPrev(220 - idade);
        if (comMedidas) {
            Anamnese->SetPeso(float(peso));
            Anamnese->SetEstatura(float(estatura));
        }
        // The field names count from 1 and the settings from 0, so i = 0 fills NomeCanal1_13Der.
        // Without settings both loops are skipped and the names are not set.
        for (int i = 0; configuracoes_ && i < 13; ++i)
            g.FieldByName(QStringLiteral("NomeCanal%1_13Der").arg(i + 1))
                .SetAsString(configuracoes_->NomeCanal13(i));
        for (int i = 0; configuracoes_ && i < 3; ++i)
            g.FieldByName(QStringLiteral("NomeCanal%1_3Der").arg(i + 1))
                .SetAsString(configuracoes_->NomeCanal3(i));
        g.FieldByName(QStringLiteral("Amplitude1mV")).SetAsInteger(Amplitude1mVPadrao());
        TClientDataSet &titulos = modulo_.pClientDataSetTitulosDoRelatorio;
        QString titulo;
        // The first title in the table is the default; First also moves that dataset's cursor.
        // With the table closed or empty, the title is stored as an empty text.
        if (titulos.Active() && !titulos.IsEmpty()) {
            titulos.First();
            titulo = titulos.FieldByName(QStringLiteral("Titulo")).AsString();
        }
        g.FieldByName(QStringLiteral("TituloDoRelatorio")).SetAsString(titulo);
        g.Post();
    } catch (const EDatabaseError &erro) {
        modulo_.MostraErroBaseDeDados(erro, g, Unidade, linha);
    }
}

void TErgometria::ReiniciaRitmo()
{
    const TClientDataSet &e = modulo_.pClientDataSetExames;
    // The store is restarted under the number of the current Exames row, so without such a row, or
    // without a store, nothing happens.
    if (TRitmoOnLine *ritmo = Ritmo(); ritmo && e.Active() && !e.IsEmpty())
        ritmo->Inicia(GetNumeroExame());
}

void TErgometria::Novo()
{
    const int numero = modulo_.ProximoNumeroExame();
    SetNovo(true);
    // The clock is read once, so date and time belong to the same moment even around midnight.
    const QDateTime agora = QDateTime::currentDateTime();
    TClientDataSet &e = modulo_.pClientDataSetExames;
    try {
        e.Append();
        SetNumeroExame(numero);
        SetNumero(numero);
        SetNumeroPaciente(paciente_.GetNumero());
        SetTipoExame("ERGOMETRIA");
        SetData(SoData(agora.date()));
        SetHora(SoHora(agora.time()));
        SetDcmExameDicom(0);
        e.Post();
    } catch (const EDatabaseError &erro) {
        modulo_.MostraErroBaseDeDados(erro, e, Unidade, 660);
    }
    // The zeros are not stored: with comMedidas false, Peso and Estatura stay untouched.
    NovoErgometria(0, 0, false, 701);
    TClientDataSet &s = modulo_.pClientDataSetEscores;
    try {
        s.Append();
        s.Post();
    } catch (const EDatabaseError &erro) {
        modulo_.MostraErroBaseDeDados(erro, s, Unidade, 712);
    }
    // Has to follow the Exames post, because the store takes its exam number from that row. The
    // calibration is reloaded after the Ergometrias row has its Amplitude1mV.
    ReiniciaRitmo();
    if (pKinvex)
        pKinvex->RecarregaCalibracao();
}

void TErgometria::NovoDoWorklist(const QByteArray &accessionNumber, const QByteArray &studyInstanceUID,
                                 int exameDicom, int statusExame, const QByteArray &patientName,
                                 const QByteArray &patientWeight, const QByteArray &patientSize,
                                 const QByteArray &solicitante, const QByteArray &procedimento)
{
    // The order's texts are checked before anything changes.
    const double peso = ConverteTextoEmFloat(patientWeight);
    // The order gives metres and Estatura holds centimetres: "1.75" becomes 175. An empty text
    // gives 0, which is written to the row since comMedidas is true below. Both conversions can
    // throw, so they stay ahead of the exam number and the first Append.
    const double estatura = ConverteTextoEmFloat(patientSize) * 100;
    const int numero = modulo_.ProximoNumeroExame();
    SetNovo(true);
    const QDateTime agora = QDateTime::currentDateTime();
    TClientDataSet &e = modulo_.pClientDataSetExames;
    try {
        e.Append();
        SetNumeroExame(numero);
        SetNumero(numero);
        SetNumeroPaciente(paciente_.GetNumero());
        SetTipoExame("ERGOMETRIA");
        SetHora(SoHora(agora.time()));
        SetData(SoData(agora.date()));
        SetDcmAccessionNumber(accessionNumber);
        SetDcmStudyInstanceUID(studyInstanceUID);
        SetDcmExameDicom(exameDicom);
        SetDcmStatusExame(statusExame);
        SetDcmPatientName(patientName);
        // Size and weight are also kept as the order's own texts, apart from the converted numbers
        // in Ergometrias.
        SetDcmPatientSize(patientSize);
        SetDcmPatientWeight(patientWeight);
        SetSolicitante(solicitante);
        SetProcedimento(procedimento);
        e.Post();
    } catch (const EDatabaseError &erro) {
        modulo_.MostraErroBaseDeDados(erro, e, Unidade, 757);
    }
    NovoErgometria(peso, estatura, true, 799);
    TClientDataSet &s = modulo_.pClientDataSetEscores;
    try {
        s.Append();
        s.Post();
    } catch (const EDatabaseError &erro) {
        modulo_.MostraErroBaseDeDados(erro, s, Unidade, 810);
    }
    ReiniciaRitmo();
    if (pKinvex)
        pKinvex->RecarregaCalibracao();
}

void TErgometria::Abre()
{
    SetNovo(false);
    TClientDataSet &g = modulo_.pClientDataSetErgometrias;
    // An amplitude of 0 counts per mV cannot serve as a scale, so the row takes the default. This
    // makes opening such an exam leave a posted change in the cache, to be applied or dropped like
    // other edits.
    if (g.Active() && !g.IsEmpty() && g.FieldByName(QStringLiteral("Amplitude1mV")).AsInteger() == 0) {
        try {
            if (!Editando(g))
                g.Edit();
            g.FieldByName(QStringLiteral("Amplitude1mV")).SetAsInteger(Amplitude1mVPadrao());
            g.Post();
        } catch (const EDatabaseError &erro) {
            modulo_.MostraErroBaseDeDados(erro, g, Unidade, 836);
        }
    }
    ReiniciaRitmo();
}

void TErgometria::Grava()
{
    auto posta = [this](TClientDataSet &d, int linha) {
        try {
            if (Editando(d))
                d.Post();
        } catch (const EDatabaseError &erro) {
            modulo_.MostraErroBaseDeDados(erro, d, Unidade, linha);
        }
    };
    // The two detail rows are posted before Exames, each with its own error report.
    posta(modulo_.pClientDataSetErgometrias, 901);
    posta(modulo_.pClientDataSetEscores, 914);
    // Posted outside the helper, so a database error on the Exames row goes straight to the
    // caller.
    if (Editando(modulo_.pClientDataSetExames))
        modulo_.pClientDataSetExames.Post();
}

void TErgometria::Cancela()
{
    auto cancela = [this](TClientDataSet &d, int linha) {
        try {
            if (Editando(d))
                d.Cancel();
        } catch (const EDatabaseError &erro) {
            modulo_.MostraErroBaseDeDados(erro, d, Unidade, linha);
        }
    };
    // Each dataset has its own try block, and the Exames row is released last, after its details.
    cancela(modulo_.pClientDataSetErgometrias, 858);
    cancela(modulo_.pClientDataSetEscores, 871);
    cancela(modulo_.pClientDataSetExames, 884);
}

void TErgometria::Exclui()
{
    auto &m = modulo_;
    TClientDataSet &e = m.pClientDataSetExames;
    if (!e.Active() || e.IsEmpty())
        return;
    try {
        // The delete rule removes the rows it can see: every detail dataset must be open.
        for (TClientDataSet *d : {&m.pClientDataSetErgometrias, &m.pClientDataSetEscores, &m.pClientDataSetRegistros,
                                  &m.pClientDataSetRegistrosPressao, &m.pClientDataSetRegRitmo, &m.pClientDataSetRitmo,
                                  &m.pClientDataSetZonasErgometria, &m.pClientDataSetVentilometria})
            if (!d->Active())
                d->Open();
    } catch (const EDatabaseError &erro) {
        // Nothing has been deleted yet at this point, so there is nothing to restore.
        m.MostraErroBaseDeDados(erro, e, Unidade, 987);
        return;
    }
    // A delete that does not reach the database is undone in the caches as well: left there,
    // the next save would write the deletion the user was told had failed.
    AlteracoesPendentes antes({&e, &m.pClientDataSetErgometrias, &m.pClientDataSetEscores, &m.pClientDataSetRegistros,
                               &m.pClientDataSetRegistrosPressao, &m.pClientDataSetRegRitmo, &m.pClientDataSetRitmo,
                               &m.pClientDataSetVentilometria, &m.pClientDataSetZonasErgometria});
    // Kept because Delete moves the cursor to another row; the bookmark leads back to the exam if
    // the apply step fails.
    const TBookmark exame = e.GetBookmark();
    try {
        e.Delete();
    } catch (const platform::EAbort &) {
        // The delete rule can stop the operation by raising the abort. The caches are put back and
        // the abort goes on, so that the caller knows the exam is still there.
        antes.Restaura();
        throw;
    } catch (const EDatabaseError &erro) {
        antes.Restaura();
        m.MostraErroBaseDeDados(erro, e, Unidade, 987);
        return;
    }
    try {
        AplicaAlteracoes();
    } catch (...) {
        // Catches every kind of failure, since the rows are by now gone from the caches but not
        // from the database. The cursor returns to the exam if its bookmark still holds, then the
        // error goes to the caller.
        antes.Restaura();
        if (e.BookmarkValid(exame))
            e.GotoBookmark(exame);
        throw;
    }
}

void TErgometria::AplicaAlteracoes()
{
    auto &m = modulo_;
    const int falhas = TApplyGroup({&m.pClientDataSetExames, &m.pClientDataSetErgometrias, &m.pClientDataSetEscores,
                                    &m.pClientDataSetRegistros, &m.pClientDataSetRegistrosPressao,
                                    &m.pClientDataSetRegRitmo, &m.pClientDataSetRitmo, &m.pClientDataSetVentilometria,
                                    &m.pClientDataSetZonasErgometria})
                           .Apply(0);
    // Turning the failure count into an exception is what stops SalvaExame before it restarts the
    // rhythm store and sends Exclui into its restore step.
    if (falhas > 0)
        throw EDatabaseError("The exam was not saved: a change was refused by the database");
}

void TErgometria::CancelaAlteracoes()
{
    auto &m = modulo_;
    // The details come before Exames, which goes last. In each open dataset the unfinished edit is
    // ended first and the cached log dropped after it; closed datasets are skipped.
    for (TClientDataSet *d : {&m.pClientDataSetErgometrias, &m.pClientDataSetRegRitmo, &m.pClientDataSetEscores,
                              &m.pClientDataSetVentilometria, &m.pClientDataSetZonasErgometria,
                              &m.pClientDataSetRegistros, &m.pClientDataSetRegistrosPressao, &m.pClientDataSetRitmo,
                              &m.pClientDataSetExames}) {
        if (!d->Active())
            continue;
        if (Editando(*d))
            d->Cancel();
        d->CancelUpdates();
    }
}

void TErgometria::SalvaExame(bool salvaRitmo)
{
    // Fetched once, so the store that is read is the same one that is restarted at the end.
    TRitmoOnLine *ritmo = Ritmo();
    // With salvaRitmo false and blocks in the file, lost blocks are not mentioned, because the
    // rhythm is not being saved anyway.
    if (ritmo && (salvaRitmo || ritmo->NumeroBlocos() == 0)) {
        // Reported even when no block at all reached the file: then nobody was asked about
        // saving the rhythm, and this is the only word the user gets of it.
        if (const int perdidos = ritmo->BlocosPerdidos()) {
            const QString texto =
                QStringLiteral("%1 bloco(s) do ritmo não puderam ser gravados durante o exame e faltarão no ritmo salvo.")
                    .arg(perdidos);
            platform::eventlog::Write(platform::eventlog::EntryType::Error, 0, texto);
            platform::ui::MessageBox(texto, QString::fromUtf8("Atenção!"), platform::ui::MessageIcon::Warning);
        }
        if (salvaRitmo && ritmo->NumeroBlocos() > 0) {
            // The reader works on the store's own file handle, so the store must not be restarted
            // until the blocks have become rows. Those rows are only cached here; the apply below
            // sends them along with the rest of the exam.
            TRitmoOffLine leitor(modulo_, ritmo->GetHandle(), ritmo->NumeroBlocos());
            leitor.SalvaRitmo();
        }
    }
    AplicaAlteracoes();
    // Reached only when the apply did not throw. It also runs with salvaRitmo false, so the
    // recorded blocks are then given up without becoming rows.
    if (ritmo)
        ritmo->Inicia(GetNumeroExame());
}
