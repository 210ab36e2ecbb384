#pragma once
// TpFrmRevisaoCalculos ("Revisão de Cálculos"): a short cut for revising, before the report is
// written, the exam values many calculations depend on: the fitness class and its table, the
// peak heart rate and pressures, and the blood-pressure response phrases. While it lives it
// owns a hidden results window (pFrmCalculos) that classifies on opening and recomputes on
// "Confirmar"; "Fechar" recomputes nothing. Whether the report window opens it by itself is the
// setting [Geral] RevisaoCalculos of WinKVX.ini, written false on first use and at once when
// its box changes. The phrase dataset's filter and tag are set to the blood-pressure phrases
// whenever the dialog becomes active and given back, as they were before it, when it closes.
//
// Window thread only. The caller creates it for one modal showing and owns it. Needs
// pDataModuleKinvexFirebird and the settings store, neither owned.

#include "platform/ui/ModalDialog.h"

#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TConfiguracoesGerais;
class TpFrmCalculos;

class TpFrmRevisaoCalculos : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmRevisaoCalculos(QWidget *owner);
    TpFrmRevisaoCalculos(QWidget *owner, TConfiguracoesGerais *configuracoes);
    ~TpFrmRevisaoCalculos() override;

    // FormShow, the modal showing, FormClose; the modal result.
    int ShowModal();

    void FormShow();
    void FormActivate();
    void FormClose();
    void checkboxApresentarClick();
    void pBotaoRespostaPASClick();
    void pBotaoRespostaPADClick();
    void pBotaoGrupoFuncionalClick();
    void btnConfirmarClick();

    // The hidden results window (null before FormShow and after "Confirmar" or the close).
    TpFrmCalculos *Calculos() const { return calculos_.get(); }

    QComboBox *pDBComboBoxAptidao, *DBComboBoxTabela;
    QPushButton *pBotaoGrupoFuncional;
    QLineEdit *pDBEditFCMaxEditavel, *pDBEditPSMaxEditavel, *pDBEditPDMaxEditavel;
    QPushButton *pBotaoRespostaPAS, *pBotaoRespostaPAD;
    QComboBox *pDBLookupComboBoxRespPAS, *pDBLookupComboBoxRespPAD;
    QLineEdit *pDBEditRespPAS, *pDBEditRespPAD;
    QCheckBox *checkboxApresentar;
    QPushButton *btnConfirmar, *btnFechar;

protected:
    bool event(QEvent *evento) override;

private:
    void AbreBiblioteca();

    TConfiguracoesGerais *configuracoes_;
    std::unique_ptr<TpFrmCalculos> calculos_;
    // The phrase dataset's filter and tag as the first activation found them.
    QString filtroSalvo_;
    bool filtradoSalvo_ = false;
    int tagSalvo_ = 0;
    bool ativado_ = false;
};

// The review dialog while one is showing (null otherwise). Not owned.
extern TpFrmRevisaoCalculos *pFrmRevisaoCalculos;
