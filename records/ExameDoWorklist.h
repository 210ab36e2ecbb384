#pragma once
// The two changes the worklist window makes to a stored exam's rows: tying an exam started
// without an order to a worklist order, and taking an exam off the list of DICOM exams in
// progress. Each runs in one transaction on the data module's connection: all of it is stored,
// or (the error raised to the caller) nothing.
//
// Window thread only (the data module's connection). Values only.

#include <QDate>
#include <QString>

class TpDataModuleKinvexFirebird;

// The order and the patient an exam is tied to.
struct TOrdemDoExame {
    int NumeroPaciente = 0;
    QDate DataNascimento;    // the patient's; the age is counted from it
    QString StudyUID;        // as received
    QString AccessionNumber;
    QString NomeDicom;       // the name as received, with its '^' separators
    QString Procedimento;
};

// The exam (EXAMES.NUMEROEXAME) takes the order's patient, study UID, accession number, DICOM
// name and procedure; its exercise-test row the patient's age on the exam date
// (TErgometria::IdadeEmAnos) and the predicted maximum heart rate 220 - age. Raises
// EDatabaseError when a statement fails or the exam (or its date, or the birth date) cannot
// be read; then nothing is changed.
void AssociaExameAoWorklist(TpDataModuleKinvexFirebird &modulo, int numeroExame, const TOrdemDoExame &ordem);

// The exam leaves the list of DICOM exams in progress: DCM_STATUSEXAME and DCM_EXAMEDICOM 0.
// Raises EDatabaseError when the statement fails.
void RetiraExameDoAndamento(TpDataModuleKinvexFirebird &modulo, int numeroExame);
