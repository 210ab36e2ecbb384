#pragma once
// What the exam import asks of the patient conflict dialog, which lives above the records: the
// dialog shown modally for the imported patient's name, and the user's answer. The program
// registers the real dialog at start-up; with none registered a conflict is answered "cancel".
//
// Window thread only. The registry does not own the dialog, which must outlive its
// registration.

#include <QString>

struct TRespostaConflitoDePaciente {
    int ResultadoModal = 0; // platform::ui::mrOk or mrCancel
    int Opcao = 0;          // 0: integrate into the existing patient; 1: rename the imported one
    QString NovoNome;       // the name typed for the imported patient
};

class IResolucaoDeConflitoDePaciente {
public:
    virtual ~IResolucaoDeConflitoDePaciente() = default;
    // Shows the dialog for the imported patient's name and returns when it closes.
    virtual TRespostaConflitoDePaciente Mostra(const QString &nomeImportado) = 0;
};

// Installs the dialog (null: none) and returns the one it replaces.
IResolucaoDeConflitoDePaciente *RegistraResolucaoDeConflitoDePaciente(IResolucaoDeConflitoDePaciente *dialogo);
IResolucaoDeConflitoDePaciente *ResolucaoDeConflitoDePaciente();
