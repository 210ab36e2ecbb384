#pragma once
// TPaciente: the patient as the rest of the program sees it, a facade with no data of its own
// over the current row of the data module's patients dataset, with the operations that start,
// save, cancel, delete and find a patient.
//
// Window thread only. The facade owns nothing; the data module must outlive it.

#include "platform/db/TClientDataSet.h"

#include <QDateTime>
#include <QString>

class TpDataModuleKinvexFirebird;

class TPaciente {
public:
    explicit TPaciente(TpDataModuleKinvexFirebird &modulo) : modulo_(modulo) {}

    platform::db::TDataSetState GetEstado() const;
    int GetNumero() const;
    QString GetNome() const;
    void SetNome(const QString &nome);
    QDateTime GetDataNascimento() const;
    void SetDataNascimento(const QDateTime &data);
    QString GetSexo() const; // "Masculino" or "Feminino"
    void SetSexo(const QString &sexo);
    QString GetRegistroClinico() const;
    void SetRegistroClinico(const QString &registro);

    // Opens the dataset when closed and appends a row (the next number, Sexo "Masculino").
    void Insere();
    void Edita();
    // In edit or insert only: posts the row and applies the dataset with `tratador` as its
    // reconcile-error handler for this call (the dataset's own is put back, also on failure).
    // Failures go to the caller.
    void Grava(const platform::db::TReconcileErrorEvent &tratador);
    // Drops the pending row and every cached change of the patients dataset.
    void Cancela();
    // Deletes the current patient (the delete rule may refuse silently or delete the exams).
    void Exclui();
    // Positions on the patient with that name and birth date (short-date text); true when
    // found, otherwise the current row stays. A date text that is not a date raises
    // platform::EConvertError.
    bool Localiza(const QString &nome, const QString &dataNascimento);

private:
    platform::db::TClientDataSet &Dados() const;
    TpDataModuleKinvexFirebird &modulo_;
};

// The program's patient facade, made and freed by the exam monitor window. Window thread.
extern TPaciente *pPaciente;
