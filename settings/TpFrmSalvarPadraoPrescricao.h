#pragma once
// TpFrmSalvarPadraoPrescricao: "Salvar Padrão de Prescrição", where a training prescription is
// saved: over a pattern chosen from the list ("Atualizar Padrão de Prescrição") or as a new
// pattern with the name typed ("Novo Padrão de Prescrição"). The list holds every pattern of
// the settings dialog's pmemtbPadroesPrescricao, each item carrying its IdPadraoPrescricao.
// The caller preselects the current pattern, shows the dialog modally and on OK reads
// radAtualizar, IdSelecionado() and edtNovo; it then updates or adds the pattern itself.
//
// Window thread only. Created for one modal use and freed by the caller; it owns its controls.
// Building it reads the patterns table of pFrmDialogoConfigGerais (none listed when there is no
// settings dialog) and leaves that table on the record it was on.

#include "platform/ui/ModalDialog.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class TpFrmSalvarPadraoPrescricao : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmSalvarPadraoPrescricao(QWidget *owner = nullptr);
    ~TpFrmSalvarPadraoPrescricao() override;

    // Lists the patterns and sets the choices (see the class comment); run by the constructor.
    void FormCreate();
    // The focus to the list when updating is possible, otherwise to the name.
    void FormShow();
    void lstAtualizarClick();
    void edtNovoChange();
    // Updating asks 19553 (Yes closes with OK, No keeps the dialog open); a new pattern closes
    // with OK only when a name was typed.
    void btnOKClick();

    // The IdPadraoPrescricao of the list's selected item; 0 when none is selected.
    int IdSelecionado() const;

    // ---- Controls (owned by the dialog) ----
    QListWidget *lstAtualizar;
    QRadioButton *radAtualizar, *radNovo;
    QLineEdit *edtNovo;
    QPushButton *btnOK, *btnCancelar;

protected:
    void showEvent(QShowEvent *event) override;
};

// The dialog while the results window shows it; null otherwise. Window thread only.
extern TpFrmSalvarPadraoPrescricao *pFrmSalvarPadraoPrescricao;
