// The rules bound to the datasets' events: defaults of new rows, checks before a post,
// cascades and questions before a delete, key conflicts met while applying, and the shared
// apply that writes catalogue changes to the database at once. A refusal shows its message
// and raises the silent abort, which cancels the operation without a further message.
#include "records/DataModuleKinvexFirebird.h"

#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/text/Errors.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"

#include <stdexcept>

using namespace platform::db;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::ui::MessageBox;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;

namespace {

const QString Unidade = QStringLiteral("DataModuleKinvexFirebird");
// Must stay equal to the type in the filter of pClientDataSetExames. Exams of this type are the
// ones that dataset shows and the cascade deletes; an exam of any other type blocks the delete of
// its patient.
const QString Ergometria = QStringLiteral("ERGOMETRIA");

// Only mrYes counts as consent; any other result returns false and the callers then abort. The
// patient and exam deletes pass mrNo as padrao, the other questions leave mrNone.
bool Pergunta(const platform::ui::MessageText &texto, const platform::ui::MessageText &titulo,
              MessageIcon icone = MessageIcon::Question, int padrao = platform::ui::mrNone)
{
    return MessageBox(texto, titulo, icone, MessageButtons::YesNo, padrao) == platform::ui::mrYes;
}

// A duplicate name or mnemonic refused by a unique key. Any other error is left to the
// dataset's default handling (raAbort): the apply raises that very error to whoever applied,
// and the shared apply reports it like any database error.
bool ConflitoDeChave(const std::exception &erro)
{
    const auto *firebird = dynamic_cast<const EFirebirdError *>(&erro);
    return firebird && firebird->isUniqueViolation();
}

// Deletes the current row while the dataset holds rows.
void ExcluiTudo(TClientDataSet &dataSet, const std::function<void()> &aCadaLinha = {})
{
    // A closed dataset is passed over in silence and its rows stay in the database, so a caller
    // that needs them gone must open it first.
    if (!dataSet.Active())
        return;
    dataSet.First();
    // Delete leaves the cursor on a remaining row, so no Next is needed; a Next would skip rows.
    // With 3 rows the loop runs 3 times and calls aCadaLinha 3 times, each time after the row is
    // gone. An exception from Delete ends the loop with the remaining rows still there.
    while (!dataSet.IsEmpty()) {
        dataSet.Delete();
        if (aCadaLinha)
            aCadaLinha();
    }
}

} // namespace

// Runs after a post or delete, when an abort can no longer refuse the change, so a database error
// is shown here and goes no further. Exceptions of other classes still reach whoever posted. linha
// is only passed on to the message.
void TpDataModuleKinvexFirebird::AplicaJa(TClientDataSet &dataSet, int linha)
{
    try {
        dataSet.ApplyUpdates(0);
    } catch (const EDatabaseError &erro) {
        MostraErroBaseDeDados(erro, dataSet, Unidade, linha);
    }
}

void TpDataModuleKinvexFirebird::LigaRegras()
{
    // Replaces whatever AfterPost and AfterDelete held and touches nothing else, so the Before and
    // reconcile handlers bound earlier to the same dataset survive.
    auto compartilhada = [this](TClientDataSet &d) {
        d.AfterPost = [this](TClientDataSet &ds) { AplicaJa(ds, 1773); };
        d.AfterDelete = [this](TClientDataSet &ds) { AplicaJa(ds, 1759); };
    };

    // Patients and exams.
    pClientDataSetPacientes.BeforeDelete = [this](TClientDataSet &d) { RegraExclusaoPaciente(d); };
    pClientDataSetPacientes.OnNewRecord = [this](TClientDataSet &d) {
        d.FieldByName(QStringLiteral("Sexo")).SetAsString(QStringLiteral("Masculino"));
        d.FieldByName(QStringLiteral("Numero")).SetAsInteger(ProximoNumeroPaciente());
    };
    // Only the delete is applied at once for patients; no handler bound here writes a posted
    // patient row.
    pClientDataSetPacientes.AfterDelete = [this](TClientDataSet &ds) { AplicaJa(ds, 1759); };
    pClientDataSetExames.BeforeDelete = [this](TClientDataSet &d) { RegraExclusaoExame(d); };
    // Keeps the rate as it stood when the edit began, for RegraFCDoRegistro to compare at the
    // post. An insert does not pass through BeforeEdit, so the value means nothing for an inserted
    // row and that rule ignores those.
    pClientDataSetRegistros.BeforeEdit = [this](TClientDataSet &d) {
        FCAntesDaEdicao_ = d.FieldByName(QStringLiteral("Fc")).AsVariant();
    };
    pClientDataSetRegistros.BeforePost = [this](TClientDataSet &d) { RegraFCDoRegistro(d); };
    pClientDataSetRegRitmo.OnNewRecord = [this](TClientDataSet &d) {
        d.FieldByName(QStringLiteral("NumeroExame"))
            .SetAsInteger(pClientDataSetExames.FieldByName(QStringLiteral("NumeroExame")).AsInteger());
    };
    pClientDataSetEscores.OnNewRecord = [this](TClientDataSet &d) {
        d.FieldByName(QStringLiteral("NumeroExame"))
            .SetAsInteger(pClientDataSetExames.FieldByName(QStringLiteral("NumeroExame")).AsInteger());
        d.FieldByName(QStringLiteral("Angina")).SetAsInteger(0);
        d.FieldByName(QStringLiteral("InsuficienciaCardiaca")).SetAsInteger(0);
    };
    pClientDataSetErgometrias.OnNewRecord = [this](TClientDataSet &d) { NovoErgometria(d); };

    // Phrases.
    pClientDataSetFrases.BeforeInsert = [this](TClientDataSet &d) { AntesDeInserirFrase(d); };
    pClientDataSetFrases.AfterInsert = [this](TClientDataSet &d) { DepoisDeInserirFrase(d); };
    pClientDataSetFrases.BeforeDelete = [](TClientDataSet &d) {
        if (d.FieldByName(QStringLiteral("SuperGrupo")).AsString() != QLatin1String("Laudo") &&
            !Pergunta(StrId(49895), StrId(49941)))
            platform::Abort();
    };
    pClientDataSetFrases.OnReconcileError = [](TClientDataSet &, const std::exception &erro, TUpdateKind) {
        if (!ConflitoDeChave(erro))
            return TReconcileAction::raAbort;
        MessageBox(StrId(49894), StrId(49941), MessageIcon::None, MessageButtons::Ok);
        return TReconcileAction::raCancel;
    };
    compartilhada(pClientDataSetFrases);

    // Name catalogues.
    LigaCatalogoDeNomes(pClientDataSetResponsaveis, pClientDataSetResponsaveis, QStringLiteral("NOME"),
                        StrId(49879), StrId(49893), StrId(49892));
    LigaCatalogoDeNomes(pClientDataSetSolicitantes, pClientDataSetSolicitantes, QStringLiteral("NOME"),
                        StrId(49879), StrId(49893), StrId(49891));
    LigaCatalogoDeNomes(pClientDataSetConvenios, pClientDataSetConvenios, QStringLiteral("NOME"),
                        StrId(49879), StrId(49890), StrId(49889));
    LigaCatalogoDeNomes(pClientDataSetTitulosDoRelatorio, pClientDataSetTitulosDoRelatorio, QStringLiteral("TITULO"),
                        StrId(49769), StrId(49770), StrId(49768));
    // Andamento carries the insurers' rules; nothing posts or deletes its rows.
    LigaCatalogoDeNomes(pClientDataSetAndamento, pClientDataSetConvenios, QStringLiteral("NOME"),
                        StrId(49879), StrId(49890), StrId(49889));
    for (TClientDataSet *d : {&pClientDataSetResponsaveis, &pClientDataSetSolicitantes, &pClientDataSetConvenios,
                              &pClientDataSetTitulosDoRelatorio, &pClientDataSetAndamento, &pClientDataSetUsuarios,
                              &pClientDataSetPadroesPrescricao, &pClientDataSetZonas})
        compartilhada(*d);

    // Physicians are numbered before their name is checked.
    auto verificaNome = pClientDataSetResponsaveis.BeforePost;
    // The name check set by LigaCatalogoDeNomes is copied before the event is replaced, and called
    // last; reading the event inside the lambda would make it call itself without end. If the name
    // is refused, the ID already drawn stays on the row being edited, so the next try finds it
    // nonzero and draws no second number.
    pClientDataSetResponsaveis.BeforePost = [this, verificaNome](TClientDataSet &d) {
        TField &id = d.FieldByName(QStringLiteral("ID"));
        if (id.AsInteger() == 0) {
            // GEN_ID steps the generator by 1 and returns the new value. Generators stand outside
            // transactions, so two workstations posting together get different numbers, and a
            // rollback gives none back. RDB$DATABASE holds exactly one row, which makes the select
            // return one value.
            const auto linhas = inTransaction(pDatabaseKinvex, [](Transaction &t) {
                return Statement(t, QStringLiteral(
                                        "SELECT GEN_ID(GEN_RESPONSAVEIS_ID, 1) AS PROXIMO_ID_NRO FROM RDB$DATABASE"))
                    .fetchAll();
            });
            const Value &v = linhas.at(0).at(0);
            id.SetAsInteger(int(std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v)
                                                                        : std::get<std::int32_t>(v)));
        }
        verificaNome(d);
    };

    // The shared apply is bound after the protocol rules, so on these two datasets its AfterPost
    // and AfterDelete are the ones left standing.
    LigaRegrasDosProtocolos();
    compartilhada(pClientDataSetProtocolos);
    compartilhada(pClientDataSetEstagios);
}

void TpDataModuleKinvexFirebird::LigaCatalogoDeNomes(TClientDataSet &dataSet, TClientDataSet &verificado,
                                                     const QString &campo, StrId mensagemVazio, StrId perguntaExclusao,
                                                     StrId mensagemDuplicado)
{
    TClientDataSet *conferido = &verificado;
    // The handler ignores the dataset being posted and reads the current row of conferido. The
    // field name and message are captured by value, because the arguments are gone by the time the
    // event fires.
    dataSet.BeforePost = [conferido, campo, mensagemVazio](TClientDataSet &) {
        // A blank is a name; the empty text is not.
        if (conferido->FieldByName(campo).AsString().isEmpty()) {
            MessageBox(mensagemVazio, StrId(49941), MessageIcon::None, MessageButtons::Ok);
            platform::Abort();
        }
    };
    dataSet.BeforeDelete = [perguntaExclusao](TClientDataSet &) {
        if (!Pergunta(perguntaExclusao, QStringLiteral("Kinvex")))
            platform::Abort();
    };
    dataSet.OnReconcileError = [mensagemDuplicado](TClientDataSet &, const std::exception &erro, TUpdateKind) {
        if (!ConflitoDeChave(erro))
            return TReconcileAction::raAbort;
        MessageBox(mensagemDuplicado, StrId(49941), MessageIcon::None, MessageButtons::Ok);
        return TReconcileAction::raCancel;
    };
}

void TpDataModuleKinvexFirebird::RegraExclusaoPaciente(TClientDataSet &pacientes)
{
    // The types are read straight from the table because pClientDataSetExames is filtered to
    // exercise tests and hides the others. One exam of another type is enough to refuse: with
    // ERGOMETRIA, ERGOMETRIA and a null, the third row stops the delete before anything has been
    // removed.
    const int numero = pacientes.FieldByName(QStringLiteral("Numero")).AsInteger();
    const auto tipos = inTransaction(
        pDatabaseKinvex,
        [&](Transaction &t) {
            Statement s(t, QStringLiteral("SELECT TIPOEXAME FROM EXAMES WHERE NUMEROPACIENTE = :NUMERO"));
            s.setParam(QStringLiteral("NUMERO"), std::int32_t(numero));
            return s.fetchAll();
        },
        Transaction::Access::ReadOnly);
    for (const Row &linha : tipos) {
        const auto *tipo = std::get_if<QString>(&linha.front());
        if (!tipo || *tipo != Ergometria) {
            MessageBox(LoadStr(49943) + LoadStr(49942), StrId(49941), MessageIcon::Warning);
            platform::Abort();
        }
    }

    try {
        // Every exercise test of the patient, with all its rows.
        if (!pClientDataSetExames.Active()) {
            // The exam's detail tables are opened too, since ExcluiTudo passes over a closed
            // dataset and would leave their rows behind.
            pClientDataSetExames.Open();
            AbreTabelasDoExame();
        }
        if (!pClientDataSetExames.IsEmpty()) {
            if (!Pergunta(LoadStr(49938) + LoadStr(49937) + LoadStr(49936), StrId(49941), MessageIcon::Question,
                          platform::ui::mrNo))
                platform::Abort();
            if (!Servicos.ExcluiExame)
                throw std::logic_error("No exam delete was registered at start-up (RegistraExclusaoDeExames)");
            // The user has already agreed to lose all the exams, so the question
            // RegraExclusaoExame asks for each one is switched off. The flag must return to true
            // on every way out, exceptions included; left false, a later delete of a single exam
            // would run without asking.
            ConfirmaExclusao = false;
            try {
                // The registered service must delete the current exam or throw: the loop has no
                // other exit. The dataset shows the current patient's exercise tests alone, so
                // empty means this patient is done.
                pClientDataSetExames.First();
                while (!pClientDataSetExames.IsEmpty())
                    Servicos.ExcluiExame();
            } catch (...) {
                ConfirmaExclusao = true;
                throw;
            }
            ConfirmaExclusao = true;
        }
    } catch (const platform::EAbort &) {
        throw;
    } catch (...) {
        // The patient stays; say why, then cancel the delete.
        platform::ui::ShowException(nullptr, std::current_exception());
        platform::Abort();
    }
}

// Runs before the exam row is deleted, while it is still the current row of the master, so the
// detail datasets still show exactly this exam's rows. Once the exam is gone they could not be
// reached through the link.
void TpDataModuleKinvexFirebird::RegraExclusaoExame(TClientDataSet &exames)
{
    if (ConfirmaExclusao &&
        !Pergunta(LoadStr(49934) + exames.FieldByName(QStringLiteral("Numero")).AsString() + u'?', StrId(49941),
                  MessageIcon::Question, platform::ui::mrNo))
        platform::Abort();

    // A database error in one table is shown and the cascade goes on with the next table, then
    // with the exam itself. An abort or any other exception stops it all.
    auto exclui = [this](TClientDataSet &dataSet, int linha, const std::function<void()> &aCadaLinha = {}) {
        try {
            ExcluiTudo(dataSet, aCadaLinha);
        } catch (const EDatabaseError &erro) {
            MostraErroBaseDeDados(erro, dataSet, Unidade, linha);
        }
    };
    if (pClientDataSetRitmo.Active() && !pClientDataSetRitmo.IsEmpty()) {
        IProgresso *progresso = Servicos.Progresso;
        if (progresso) {
            progresso->AlteraProgresso(0, LoadStr(49933));
            progresso->SetMaximo(pClientDataSetRitmo.RecordCount());
            progresso->Mostra();
        }
        exclui(pClientDataSetRitmo, 1065, [progresso] {
            if (progresso)
                progresso->Avanca();
        });
        // Reached after a database error as well, because exclui has already handled it, so the
        // window does not stay open.
        if (progresso) {
            progresso->Fecha();
            progresso->SetMaximo(100);
        }
    }
    exclui(pClientDataSetRegistros, 1080);
    exclui(pClientDataSetRegistrosPressao, 1091);
    exclui(pClientDataSetVentilometria, 1103);
    // The zones hang on Ergometrias, not on the exam, so they must be emptied before that dataset
    // loses its row.
    exclui(pClientDataSetZonasErgometria, 1115);
    exclui(pClientDataSetErgometrias, 1125);
    // The unique index on NumeroExame allows one score row per exam, so a single Delete is enough.
    try {
        if (pClientDataSetEscores.Active() && !pClientDataSetEscores.IsEmpty())
            pClientDataSetEscores.Delete();
    } catch (const EDatabaseError &erro) {
        MostraErroBaseDeDados(erro, pClientDataSetEscores, Unidade, 1135);
    }
    exclui(pClientDataSetRegRitmo, 1146);
}

void TpDataModuleKinvexFirebird::NovoErgometria(TClientDataSet &d)
{
    auto campo = [&d](const char *nome) -> TField & { return d.FieldByName(QString::fromLatin1(nome)); };
    campo("NumeroExame").SetAsInteger(pClientDataSetExames.FieldByName(QStringLiteral("NumeroExame")).AsInteger());
    campo("NumeroDerivacoes").SetAsInteger(NumeroDerivacoesPadrao);
    campo("Ergometro").SetAsString(ErgometroPadrao);

    // With no service registered the type is 0, and every type other than 1 takes the treadmill's
    // protocol: 0 or 2 gives ProtocoloPadraoEsteira, 1 gives ProtocoloPadraoBicicleta.
    const int tipoErgometro = Servicos.TipoErgometro ? Servicos.TipoErgometro() : 0;
    const int protocolo = tipoErgometro == 1 ? ProtocoloPadraoBicicleta : ProtocoloPadraoEsteira;
    // Locate also moves the protocol library to the default protocol, and the stages follow it. If
    // the library is closed or lacks that number, both protocol fields are left null.
    if (pClientDataSetProtocolos.Active() && pClientDataSetProtocolos.Locate(QStringLiteral("Numero"), protocolo)) {
        campo("Protocolo").SetAsString(pClientDataSetProtocolos.FieldByName(QStringLiteral("Nome")).AsString());
        campo("TipoProtocolo").SetAsString(pClientDataSetProtocolos.FieldByName(QStringLiteral("Tipo")).AsString());
    } else {
        campo("Protocolo").Clear();
        campo("TipoProtocolo").Clear();
    }
    if (pClientDataSetEstagios.Active())
        pClientDataSetEstagios.First();

    campo("BandeiraInicio").SetAsInteger(-1);
    campo("BandeiraFim").SetAsInteger(-1);
    campo("Condicionamento").SetAsString(QString::fromUtf8("Sedentário"));
    campo("Assintomatico").SetAsString(QStringLiteral("Sim"));
    const QString nao = QString::fromUtf8("Não");
    for (const char *nome : {"Revascularizacao", "Infarto", "Valvopatia"})
        campo(nome).SetAsString(nao);
    campo("Precordialgia").SetAsString(QStringLiteral("Nenhuma"));
    for (const char *nome :
         {"Cinecoronariografia", "Diabetes", "Hipertensao", "Obesidade", "Tabagismo", "Dislipdemia", "Estresse"})
        campo(nome).SetAsString(nao);
    campo("DuracaoDaProva").SetAsString(QStringLiteral("00:00:00"));
    for (const char *nome : {"FCMaxAval", "FCPreEsf", "PSMax", "PSPreEsf", "PDMax", "PDPreEsf"})
        campo(nome).SetAsInteger(0);
    for (const char *nome : {"DistanciaPercorrida", "VelocMax", "InclMax"})
        campo(nome).SetAsFloat(0.0);
    campo("AptidaoCardiorespiratoria").Clear();
    campo("GrupoFuncional").Clear();
    campo("NroRegistroLA").SetAsInteger(-1);
    campo("NroRegistroLAII").SetAsInteger(-1);
}

// Before an edited record is posted, carries its changed rate to the pressure and ventilometry
// rows of the same exam, phase and second. It stands back while one of those two datasets is
// itself being edited or inserted into.
void TpDataModuleKinvexFirebird::RegraFCDoRegistro(TClientDataSet &registros)
{
    auto editando = [](const TClientDataSet &d) {
        return d.State() == TDataSetState::dsEdit || d.State() == TDataSetState::dsInsert;
    };
    if (registros.State() != TDataSetState::dsEdit || editando(pClientDataSetRegistrosPressao) ||
        editando(pClientDataSetVentilometria))
        return;
    // Against the value the row had when this edit began, not as read from the database: a
    // rate edited and edited back must reach the other rows too.
    TField &fc = registros.FieldByName(QStringLiteral("Fc"));
    // Say the database holds 120 and the row is edited to 125 and posted: 125 goes out. Editing it
    // back to 120 compares with 125 and goes out again; a comparison with the stored 120 would see
    // no change and leave 125 in the other rows.
    if (fc.AsVariant() == FCAntesDaEdicao_)
        return;
    AtualizaFCDosRegistros(registros.FieldByName(QStringLiteral("NumeroExame")).AsInteger(),
                           registros.FieldByName(QStringLiteral("Fase")).AsInteger(),
                           registros.FieldByName(QStringLiteral("SegundosTotal")).AsInteger(), fc.AsInteger());
}

void TpDataModuleKinvexFirebird::AtualizaFCDosRegistros(int numeroExame, int fase, int segundosTotal, int frequencia)
{
    for (TClientDataSet *dataSet : {&pClientDataSetRegistrosPressao, &pClientDataSetVentilometria}) {
        if (!dataSet->Active() || dataSet->IsEmpty())
            continue;
        // A second cursor on the same cached rows: the change is saved with the exam, and no
        // rule of the dataset runs for it.
        TClientDataSet clone;
        clone.CloneCursor(*dataSet, true);
        clone.SetIndexFieldNames(QStringLiteral("NumeroExame;Fase;SegundosTotal"));
        // All three fields must match. Finding nothing is no error, and if several rows share the
        // key only the one found is changed.
        if (clone.FindKey({std::int32_t(numeroExame), std::int32_t(fase), std::int32_t(segundosTotal)})) {
            clone.Edit();
            clone.FieldByName(QStringLiteral("FC")).SetAsInteger(frequencia);
            clone.Post();
        }
    }
}

void TpDataModuleKinvexFirebird::AntesDeInserirFrase(TClientDataSet &frases)
{
    // Indexed by the dataset's Tag. Each text must equal the second column of the table in
    // DepoisDeInserirFrase, since the search for a free mnemonic uses the group the new row will
    // be given.
    static const char *const grupos[] = {"Indicação", "Avaliação", "Medicamentos", "Risco Familiar", "Resposta PA"};
    const int tag = frases.Tag();
    if (tag < 0 || tag > 4)
        return;
    const QString grupo = QString::fromUtf8(grupos[tag]);
    QString mnemonico = grupo + u' ';
    // The count is only a starting point. With 2 phrases n becomes 3 and the first try for tag 0
    // is "Indicação 3"; if that is taken, n is 4 and the next try is "Indicação 34". From 10 on
    // letters follow: with 11 phrases n is 12 and the character is C.
    int n = frases.RecordCount();
    // One character more per attempt, until the mnemonic is free in the group: among every
    // phrase held, not only those the window's filter shows (the mnemonic is unique).
    TClientDataSet todas;
    todas.CloneCursor(frases, true);
    do {
        ++n;
        mnemonico += n <= 9 ? QChar(u'0' + n) : QChar(u'A' + (n - 10));
    } while (todas.Locate(QStringLiteral("Grupo;Mnemonico"), std::vector<Value>{grupo, mnemonico}));
    // Handed to DepoisDeInserirFrase through this member, because the new row does not exist yet
    // during BeforeInsert.
    MnemonicoNovaFrase = mnemonico;
}

void TpDataModuleKinvexFirebird::DepoisDeInserirFrase(TClientDataSet &frases)
{
    static const char *const grupos[][2] = {{"Indicação", "Indicação"},
                                            {"Avaliação", "Avaliação"},
                                            {"Medicamen", "Medicamentos"},
                                            {"RiscoFam", "Risco Familiar"},
                                            {"RespPA", "Resposta PA"}};
    const int tag = frases.Tag();
    if (tag == 5) {
        frases.FieldByName(QStringLiteral("SuperGrupo")).SetAsString(QStringLiteral("Laudo"));
        return;
    }
    if (tag < 0 || tag > 4)
        return;
    frases.FieldByName(QStringLiteral("SuperGrupo")).SetAsString(QString::fromUtf8(grupos[tag][0]));
    frases.FieldByName(QStringLiteral("Grupo")).SetAsString(QString::fromUtf8(grupos[tag][1]));
    frases.FieldByName(QStringLiteral("Mnemonico")).SetAsString(MnemonicoNovaFrase);
}
