// Numbers of new exams, patients and protocols, questions about the exams table, the current
// printer and the key filter of numeric edit boxes.
#include "records/DataModuleKinvexFirebird.h"

#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ini/TIniFile.h"
#include "platform/print/Impressoras.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"

#include <QLineEdit>
#include <QPrinter>

using namespace platform::db;

namespace {

// GEN_ID(sequencia, incremento) in a transaction of its own: the sequence's new value.
qint64 GenId(Connection &conexao, const char *sequencia, qint64 incremento)
{
    return inTransaction(conexao, [&](Transaction &t) {
        // The sequence name goes into the SQL text because an identifier cannot be a bound
        // parameter, so callers pass fixed names. RDB$DATABASE has exactly one row, so GEN_ID runs
        // once. Firebird does not roll a sequence back with its transaction, so a number once
        // drawn stays used.
        Statement s(t, QStringLiteral("SELECT GEN_ID(%1, CAST(:INCREMENTO AS BIGINT)) FROM RDB$DATABASE")
                           .arg(QLatin1String(sequencia)));
        s.setParam(QStringLiteral("INCREMENTO"), std::int64_t(incremento));
        const auto linhas = s.fetchAll();
        const Value &v = linhas.at(0).at(0);
        // The value may arrive as a 64-bit or a 32-bit integer; any other type, null included,
        // makes std::get throw instead of giving a wrong number.
        if (const auto *l = std::get_if<std::int64_t>(&v))
            return qint64(*l);
        return qint64(std::get<std::int32_t>(v));
    });
}

// Widens whichever integer type the column delivered. Null and non-integer values fall through to
// 0, which the callers below read as "none".
qint64 Inteiro(const Value &v)
{
    if (const auto *l = std::get_if<std::int64_t>(&v))
        return *l;
    if (const auto *i = std::get_if<std::int32_t>(&v))
        return *i;
    if (const auto *c = std::get_if<std::int16_t>(&v))
        return *c;
    return 0;
}

} // namespace

int TpDataModuleKinvexFirebird::ProximoNumeroExame()
{
    // With the counter at 120 and the sequence at 100, this draws 101; the branch then adds 19 and
    // gets 120. The increment there is positive, so the sequence moves forward only.
    qint64 n = GenId(pDatabaseKinvex, "NUMERO_PROXIMO_EXAME", 1);
    if (n < ContadorExames) {
        // The workstation's own numbering is ahead of the database: move the sequence up by the
        // difference and take the number that move gives. Alone it is the counter; when another
        // workstation drew meanwhile it is beyond it, and no two workstations get the same.
        n = GenId(pDatabaseKinvex, "NUMERO_PROXIMO_EXAME", ContadorExames - n);
    }
    // The last number given out becomes the floor for the next call, and the ini file keeps it
    // when one is open.
    ContadorExames = int(n);
    if (arquivoIni_)
        arquivoIni_->WriteInteger(QStringLiteral("Geral"), QStringLiteral("ExameNumeroSequencial"), ContadorExames);
    return int(n);
}

int TpDataModuleKinvexFirebird::ProximoNumeroPaciente()
{
    return int(GenId(pDatabaseKinvex, "NUMERO_PROXIMO_PACIENTE", 1));
}

int TpDataModuleKinvexFirebird::ProximoNumeroProtocolo()
{
    return int(GenId(pDatabaseKinvex, "NUMERO_PROXIMO_PROTOCOLO", 1));
}

// Raises the sequence to at least numero and never lowers it. From 100 with numero 150 it adds 50,
// so the next ProximoNumeroExame draws 151, which equals the counter set here and is returned
// without a second move.
void TpDataModuleKinvexFirebird::AjustaSequenciaExame(int numero)
{
    // An increment of 0 reads the sequence without using up a number.
    const qint64 atual = GenId(pDatabaseKinvex, "NUMERO_PROXIMO_EXAME", 0);
    if (atual >= numero)
        return;
    GenId(pDatabaseKinvex, "NUMERO_PROXIMO_EXAME", numero - atual);
    ContadorExames = numero + 1;
    if (arquivoIni_)
        arquivoIni_->WriteInteger(QStringLiteral("Geral"), QStringLiteral("ExameNumeroSequencial"), numero);
}

// True when no exam has the number at the time of the read; nothing is reserved.
bool TpDataModuleKinvexFirebird::NumeroExameDisponivel(int numero)
{
    return inTransaction(
        pDatabaseKinvex,
        [&](Transaction &t) {
            Statement s(t, QStringLiteral("SELECT NUMERO FROM EXAMES WHERE NUMERO = :NUMERO"));
            s.setParam(QStringLiteral("NUMERO"), std::int32_t(numero));
            return s.fetchAll().empty();
        },
        Transaction::Access::ReadOnly);
}

int TpDataModuleKinvexFirebird::BuscaExamePorStudyUID(const QString &uid)
{
    return inTransaction(
        pDatabaseKinvex,
        [&](Transaction &t) {
            Statement s(t, QStringLiteral("SELECT NUMERO FROM EXAMES WHERE DCM_STUDYINSTANCEUID = :uid"));
            s.setParam(QStringLiteral("uid"), uid);
            const auto linhas = s.fetchAll();
            // 0 stands for "no such exam"; when several rows match, the first one fetched counts.
            return linhas.empty() ? 0 : int(Inteiro(linhas.front().front()));
        },
        Transaction::Access::ReadOnly);
}

bool TpDataModuleKinvexFirebird::ExistemPacientes()
{
    try {
        return inTransaction(
            pDatabaseKinvex,
            [](Transaction &t) {
                // COUNT(NOME) skips rows whose NOME is null, so those patients do not count.
                const auto linhas = Statement(t, QStringLiteral("SELECT COUNT(NOME) AS QTD FROM PACIENTES")).fetchAll();
                return !linhas.empty() && Inteiro(linhas.front().front()) > 0;
            },
            Transaction::Access::ReadOnly);
    } catch (...) {
        // A failed query gives the same answer as an empty table, and no exception reaches the
        // caller.
        return false;
    }
}

// Creates the printer on first use. The module keeps ownership, so the pointer is valid only until
// the next CriaDCImpressora or LiberaDCImpressora, and it is null when no printer is installed.
QPrinter *TpDataModuleKinvexFirebird::GetDCImpressora()
{
    if (!DCImpressora)
        CriaDCImpressora();
    return DCImpressora.get();
}

void TpDataModuleKinvexFirebird::CriaDCImpressora()
{
    // Releasing first means that a printer removed since the last call does not linger when the
    // list is now empty.
    LiberaDCImpressora();
    if (!platform::print::Impressoras().isEmpty())
        DCImpressora = platform::print::CriaImpressoraAtual();
}

void TpDataModuleKinvexFirebird::LiberaDCImpressora()
{
    DCImpressora.reset();
}

void TpDataModuleKinvexFirebird::ValidaTeclaNoIntervalo(QLineEdit &edit, QChar &tecla, const int &minimo,
                                                         const int &maximo)
{
    using platform::text::StrId;
    // Backspace goes through untouched, with no range check on what it leaves.
    if (tecla == QChar(8))
        return;
    // isDigit also accepts digits of other scripts; the comparison with '9' keeps those out.
    if (!tecla.isDigit() || tecla.unicode() > '9') {
        tecla = QChar(0);
        return;
    }
    // The text as the keystroke would leave it: the digit at the caret, over the selection.
    const int inicio = edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
    QString texto = edit.text();
    if (edit.hasSelectedText())
        texto.remove(inicio, edit.selectedText().size());
    texto.insert(inicio, tecla);
    // The method writes the text itself, so the key is cleared whether the value is accepted or
    // not; otherwise the digit could be entered twice. Typing 5 at caret 1 of "12" gives 152, and
    // with a maximum of 100 the box keeps "12".
    tecla = QChar(0);
    const int valor = platform::text::StrToInt(texto);
    if (valor < minimo || valor > maximo) {
        platform::ui::MessageBox(platform::text::LoadStr(49948) + QString::number(minimo) +
                                     platform::text::LoadStr(49947) + QString::number(maximo) + u'.',
                                 StrId(49946), platform::ui::MessageIcon::None, platform::ui::MessageButtons::Ok);
        return;
    }
    // Writing the number back drops leading zeros: "05" becomes "5".
    edit.setText(QString::number(valor));
    edit.setCursorPosition(inicio + 1);
}
