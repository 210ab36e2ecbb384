#pragma once
// TpFrmAnamnese ("Anamnese"): completes the open exam. Body data, conditioning, the exam's
// administrative data (number, insurer, requester, responsible physician, accession number,
// report title), the clinical indication, the cardiac history and the risk factors, edited on
// the current Exames and Ergometrias rows through data-aware controls; the patient shown
// read-only. OK posts the rows (they reach the database with the exam's save), any other close
// cancels the pending edits. Opens the catalogue and phrase-library editors.
//
// Window thread only. The caller creates it for one modal showing and owns it. Needs
// pDataModuleKinvexFirebird and pErgometria with an exam current, owning neither.

#include "platform/ui/ModalDialog.h"

#include <QDateTime>
#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class TpFrmAnamnese : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    static constexpr int MaximoCaracteresMemo = 160;

    explicit TpFrmAnamnese(QWidget *owner);

    // The local date and time the accession number default is made of; empty: the system's.
    // Tests set it.
    static std::function<QDateTime()> &Agora();

    QTabWidget *pPageControl;
    QWidget *pTabSheetDadosDoPaciente; // "Dados do exame"
    QWidget *pTabSheetAntecedentes;

    QLineEdit *pDBEditNomePaciente, *pDBEditRegistroClinico, *pDBEditSexo, *pDBEditDataNascimento;
    QLineEdit *pDBEditIdade, *pDBEditPeso, *pDBEditEstatura, *pEditIMC;
    QComboBox *pDBComboBoxCondicionamento;
    QLineEdit *pDBEditFCMaxPrevista, *pEditFCSubmaxPrevista;
    QGroupBox *pGroupBoxVVM;
    QLineEdit *pDBEditVVM;
    QPushButton *pBotaoRecalcularVVM;

    QLineEdit *pEditNumeroExame, *pDBEditDataExame, *pEditHora;
    QComboBox *pDBLookupComboBoxConvenio;
    QLineEdit *pDBEditConvenio;
    QComboBox *pDBLookupComboBoxResponsavel;
    QLineEdit *pDBEditResponsavel, *pDBEditCRM;
    QComboBox *pDBLookupComboBoxSolicitante;
    QLineEdit *pDBEditSolicitantes, *pDBEditAccessionNumber;
    QPushButton *pBotaoConvenios, *pBotaoResponsaveis, *pBotaoSolicitantes;
    QComboBox *pDBLookupComboBoxIndicacao;
    QLineEdit *pDBEditIndicacao;
    QPushButton *pBotaoIndicacoes;
    QComboBox *pDBLookupComboBoxTituloDoRelatorio;
    QLineEdit *pDBEditTituloDoRelatorio;
    QPushButton *pBotaoTitulosDoRelatorio;

    QComboBox *pDBComboBoxAssintomatico, *pDBComboBoxRevascularizacao, *pDBComboBoxInfarto,
        *pDBComboBoxValvopatia, *pDBComboBoxCinecoronariografia, *pDBComboBoxPrecordialgia;
    QComboBox *pDBLookupComboBoxAvaliacao;
    QPlainTextEdit *pDBMemoAvaliacao;
    QPushButton *pBotaoAvaliacao;
    QComboBox *pDBLookupComboBoxMedicamentos;
    QPlainTextEdit *pDBMemoMedicamentos;
    QPushButton *pBotaoMedicamentos;
    QComboBox *pDBComboBoxDiabetes, *pDBComboBoxHipertensao, *pDBComboBoxDislipdemia, *pDBComboBoxEstresse,
        *pDBComboBoxObesidade, *pDBComboBoxTabagismo;
    QComboBox *pDBLookupComboBoxFatoresFamiliares;
    QPlainTextEdit *pDBMemoFatoresFamiliares;
    QPushButton *pBotaoRiscoFamiliar;

    QPushButton *pBotaoOk, *pBotaoCancelar;

    // ModalDialog: any end other than result 1 cancels the pending edits of the exam.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    bool ColocaEmEdicao(int linhaExames, int linhaErgometrias);
    void CorrigeResponsavel();
    void CopiaResponsavel();
    void MostraIMC();
    void RecalculaVVM();
    bool NumeroEditavel() const;
    void pBotaoOkClick();
    void AbreCatalogo(int pagina);
    void AbreFrases(int pagina);
    bool TeclaDecimal(QLineEdit *edit, class QKeyEvent *tecla);
    bool TeclaNumero(class QKeyEvent *tecla);
    bool mostrado_ = false;
};
