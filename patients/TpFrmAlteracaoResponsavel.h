#pragma once
// TpFrmAlteracaoResponsavel ("Cadastro de Responsável"): edits the current row of the data
// module's physicians dataset: name, CRM and the signature picture the reports print (a BMP
// file's bytes, at most 400 x 100 pixels). Showing it puts the row in edit; "Ok" posts and
// closes; "Cancelar" and Escape anywhere in the form cancel and close; the close box does
// neither, leaving the row pending for the caller.
//
// Window thread only. Long-lived: the program entry creates it (application as owner) into
// pFrmAlteracaoResponsavel, where it stays until the process ends. The caller positions or
// appends the physicians' row and calls ShowModal. It needs pDataModuleKinvexFirebird at
// construction and does not own it.

#include "platform/ui/ModalDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::db {
class DBImageBinding;
class TClientDataSet;
}

class TpFrmAlteracaoResponsavel : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    static constexpr int LarguraMaximaAssinatura = 400;
    static constexpr int AlturaMaximaAssinatura = 100;

    explicit TpFrmAlteracaoResponsavel(QWidget *owner);
    ~TpFrmAlteracaoResponsavel() override;

    // The signature shown (null when none).
    const class QImage &Assinatura() const;

    QLabel *pLabelNome;
    QLineEdit *pDBEditNomeResponsavel;
    QLabel *pLabelCRM;
    QLineEdit *pDBEditCRMResponsavel;
    QGroupBox *pGroupBoxLogotipo;
    QLabel *pDBImageAssinaturaResponsavel;
    QPushButton *Button1; // "Ok"
    QPushButton *Button2; // "Cancelar"
    QPushButton *Button3; // "Alterar Assinatura"

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    platform::db::TClientDataSet &Responsaveis() const;
    void FormShow();
    void Button1Click();
    void CancelaEFecha();
    void Button3Click();

    platform::db::DBImageBinding *assinatura_;
    bool filtrando_ = false;
};

// The long-lived instance; null before the program entry creates it. Window thread only.
extern TpFrmAlteracaoResponsavel *pFrmAlteracaoResponsavel;
