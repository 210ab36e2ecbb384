/*
 * Writes a worklist order's data into an exam's EXAMES and ERGOMETRIAS rows, and clears the exam's
 * DICOM status columns. Each public function does its work in a lambda given to inTransaction, and
 * the statements share that transaction. When tying an order, the exam's stored date is read back
 * between the two updates, because the age depends on it; an error there also undoes the first
 * update.
 */
#include "records/ExameDoWorklist.h"

#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"

#include <variant>

using namespace platform::db;

namespace {

// The exam date as stored; an exam that is not there or has no date cannot give an age.
QDate DataDoExame(Transaction &t, int numeroExame)
{
    Statement s(t, QStringLiteral("SELECT DATA FROM EXAMES WHERE NUMEROEXAME=:ID"));
    s.setParam(QStringLiteral("ID"), numeroExame);
    const auto linhas = s.fetchAll();
    if (linhas.empty())
        throw EDatabaseError("Exame " + std::to_string(numeroExame) + " não encontrado.");
    // The column may arrive as a date or as a date with time. Any other alternative, such as a
    // null, leaves the default QDate, which is invalid and raises below.
    const Value &v = linhas.front().front();
    QDate data;
    if (const auto *d = std::get_if<QDate>(&v))
        data = *d;
    else if (const auto *dt = std::get_if<QDateTime>(&v))
        data = dt->date();
    if (!data.isValid())
        throw EDatabaseError("A data do exame " + std::to_string(numeroExame) + " não pode ser lida.");
    return data;
}

} // namespace

void AssociaExameAoWorklist(TpDataModuleKinvexFirebird &modulo, int numeroExame, const TOrdemDoExame &ordem)
{
    // Checked before the transaction opens, so a bad birth date touches no row and the age is
    // computed from two valid dates.
    if (!ordem.DataNascimento.isValid())
        throw EDatabaseError("A data de nascimento do paciente não pode ser lida.");
    inTransaction(modulo.pDatabaseKinvex, [&](Transaction &t) {
        Statement exame(t, QStringLiteral("UPDATE EXAMES SET NUMEROPACIENTE=:IDPacienteWL, DCM_STUDYINSTANCEUID=:Study, "
                                          "DCM_ACCESSIONNUMBER=:AccessionNumber, DCM_PATIENTNAME=:NomePaciente, "
                                          "PROCEDIMENTO=:Procedimento WHERE NUMEROEXAME=:ID"));
        exame.setParam(QStringLiteral("ID"), numeroExame);
        exame.setParam(QStringLiteral("IDPacienteWL"), ordem.NumeroPaciente);
        exame.setParam(QStringLiteral("Study"), ordem.StudyUID);
        exame.setParam(QStringLiteral("AccessionNumber"), ordem.AccessionNumber);
        exame.setParam(QStringLiteral("NomePaciente"), ordem.NomeDicom);
        exame.setParam(QStringLiteral("Procedimento"), ordem.Procedimento);
        exame.execute();

        // This read also catches an unknown exam number: an UPDATE that matches no row is not an
        // SQL error, so the statement above would not reveal it.
        const int idade = TErgometria::IdadeEmAnos(ordem.DataNascimento, DataDoExame(t, numeroExame));
        Statement ergometria(t, QStringLiteral("UPDATE ERGOMETRIAS SET IDADE=:Idade, FCMAXPREV=:FCmax WHERE NUMEROEXAME=:ID"));
        ergometria.setParam(QStringLiteral("ID"), numeroExame);
        ergometria.setParam(QStringLiteral("Idade"), idade);
        // For example, an age of 50 stores 170.
        ergometria.setParam(QStringLiteral("FCmax"), 220 - idade);
        ergometria.execute();
    });
}

void RetiraExameDoAndamento(TpDataModuleKinvexFirebird &modulo, int numeroExame)
{
    // No row is read back here, so a number that matches no exam changes nothing.
    inTransaction(modulo.pDatabaseKinvex, [&](Transaction &t) {
        Statement s(t, QStringLiteral("UPDATE EXAMES SET DCM_STATUSEXAME=:StatusExame, DCM_EXAMEDICOM=:ExameDicom "
                                      "WHERE NUMEROEXAME=:ID"));
        s.setParam(QStringLiteral("ID"), numeroExame);
        s.setParam(QStringLiteral("StatusExame"), 0);
        s.setParam(QStringLiteral("ExameDicom"), 0);
        s.execute();
    });
}
