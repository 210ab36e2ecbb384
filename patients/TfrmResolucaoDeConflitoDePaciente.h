#pragma once
// The patient conflict dialog of the exam import ("Resolução de Conflitos"): the patient of the
// file being imported already exists (same name and birth date); the user attaches the exam
// to that patient or gives the imported patient another name. OK ends with mrOk, "Cancelar"
// with mrCancel. TDialogoDeConflitoDePaciente is what the import calls through the records'
// interface; the program registers one at start-up.
//
// Window thread only. The caller creates the dialog for one showing and owns it.

#include "platform/ui/ModalDialog.h"
#include "records/ResolucaoDeConflitoDePaciente.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmResolucaoDeConflitoDePaciente : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    // Shows the imported name in the edit and selects the integrate option.
    TfrmResolucaoDeConflitoDePaciente(QWidget *owner, const QString &nomeImportado);

    // 0: integrate the exam into the existing patient; 1: rename the imported patient.
    int GetOpcao() const { return Opcao; }
    // The edit's text when "Ok" was pressed (whatever the option); empty before.
    const QString &GetNovoNome() const { return NovoNome; }

    QString NomeImportado;
    QString NovoNome;
    int Opcao = 0;

    QLabel *LabelMensagem;
    QGroupBox *GroupBoxOpcoes;
    QRadioButton *RadioButtonIntegrarAoPacienteExistente;
    QRadioButton *RadioButtonRenomearPacienteImportado;
    QLineEdit *EditNovoNomePaciente;
    QPushButton *Ok;
    QPushButton *Cancelar;

private:
    void SelecionaIntegrar();
    void SelecionaRenomear();
    void OkClick();
};

// The dialog behind the import's question, shown over the active window.
class TDialogoDeConflitoDePaciente : public IResolucaoDeConflitoDePaciente {
public:
    TRespostaConflitoDePaciente Mostra(const QString &nomeImportado) override;
};
