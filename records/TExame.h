#pragma once
// TExame: the exam record as a facade over the current row of the data module's exams dataset,
// and the one writer of its strip records' rows; nothing is cached but the Novo flag (GetNovo)
// (true for an exam created in this run). Texts marked 8-bit are Windows-1252 bytes, converted to
// and from the field's text.
//
// Window thread only. The facade owns nothing; the data module must outlive it.

#include "records/RegistroDoExame.h"

#include <QByteArray>
#include <QDateTime>

class TpDataModuleKinvexFirebird;
namespace platform::db {
class TField;
}

class TExame {
public:
    explicit TExame(TpDataModuleKinvexFirebird &modulo) : modulo_(modulo) {}

    int GetNumeroExame() const;
    void SetNumeroExame(int numero);
    int GetNumero() const; // the number the user sees
    void SetNumero(int numero);
    void SetTipoExame(const QByteArray &tipo);
    void SetNumeroPaciente(int numero);
    QDateTime GetData() const;
    void SetData(const QDateTime &data);
    QDateTime GetHora() const;
    void SetHora(const QDateTime &hora);
    QByteArray GetSolicitante() const;
    void SetSolicitante(const QByteArray &texto);
    QByteArray GetProcedimento() const;
    void SetProcedimento(const QByteArray &texto);
    // True for an exam created in this run (the exam number may still be edited).
    bool GetNovo() const { return novo_; }
    void SetNovo(bool novo) { novo_ = novo; }
    QByteArray GetDcmAccessionNumber() const;
    void SetDcmAccessionNumber(const QByteArray &texto);
    QByteArray GetDcmStudyInstanceUID() const;
    void SetDcmStudyInstanceUID(const QByteArray &texto);
    int GetDcmExameDicom() const; // 1: on the list of DICOM exams in progress
    void SetDcmExameDicom(int valor);
    int GetDcmStatusExame() const; // 0 started, 1 reported, 2 taken off the list
    void SetDcmStatusExame(int valor);
    QByteArray GetDcmPatientName() const;
    void SetDcmPatientName(const QByteArray &texto);
    QByteArray GetDcmPatientSize() const;
    void SetDcmPatientSize(const QByteArray &texto);
    QByteArray GetDcmPatientWeight() const;
    void SetDcmPatientWeight(const QByteArray &texto);

    // The strip records (Registros). NovoRegistro appends the row of a record the window asks
    // for and writes the window's columns (NumeroExame: the exercise-test row's); the row stays
    // in insert for the signal. GravaSinalDoRegistro writes the unit's snapshot into the current
    // row, in insert or edit; the caller posts it. A database error goes to the caller, with the
    // columns before it written.
    void NovoRegistro(const TNovoRegistro &registro);
    void GravaSinalDoRegistro(const TSinalDoRegistro &sinal);

protected:
    platform::db::TField &Campo(const char *nome) const;
    QByteArray Texto(const char *nome) const;
    void SetTexto(const char *nome, const QByteArray &texto);

    TpDataModuleKinvexFirebird &modulo_;

private:
    bool novo_ = true;
};
