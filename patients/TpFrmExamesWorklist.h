#pragma once
// TpFrmExamesWorklist ("Worklist Dicom"): the modal window of the DICOM worklist. It lists the
// worklist server's orders coloured by their state (to do, in progress, done), shows whether the
// server answers, starts an exam from an order through the patient dialog, lists the exams tied
// to DICOM sending and not yet done with it, opens one of them, ties an exam started without
// an order to an order, takes an exam off that list and sends them all.
//
// The caller reads the outcome after ShowModal: mrAbrirExame (-3) opens the in-progress exam the
// hidden labels carry (the exams dataset already filtered to it when it was closed); otherwise,
// when pFrmPaciente2 holds the patient dialog this window left there, its modal result tells
// what to start from the chosen order, whose cells Celula gives (3 procedure, 8 accession
// number, 9 size, 10 weight, 11 requester, 12 study UID, 13 the name as received).
//
// Window thread only. Long-lived: the program entry creates it into pFrmExamesWorklist; the
// main window owns it. It needs pDataModuleKinvexFirebird, pPaciente and
// pFrmDialogoConfigGerais, and reaches the main window through JanelaWorklist().

#include "patients/ListaWorklist.h"
#include "platform/ui/ModalDialog.h"

#include <QColor>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;
namespace platform::db {
class TDBGrid;
}

class TpFrmExamesWorklist : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    static constexpr int mrAbrirExame = -3;
    static constexpr int NumeroColunas = TModeloWorklist::NumeroColunas;
    // The study UID of an exam started without an order.
    static constexpr const char *ExameSemWorklist = "Exame sem Worklist";
    // The legend's colours.
    static inline const QColor CorPendente{255, 187, 170};
    static inline const QColor CorEmAndamento{Qt::yellow};
    static inline const QColor CorRealizado{201, 255, 147};

    explicit TpFrmExamesWorklist(QWidget *owner);
    ~TpFrmExamesWorklist() override;

    bool EnviandoTodos = false; // set while "Enviar Todos" sends every exam in progress

    // A cell (0..14) of the chosen order's row; empty when no row is chosen.
    QString Celula(int coluna) const;
    // The chosen order's row (-1 when none); choosing a row.
    int LinhaAtual() const;
    void SelecionaLinha(int linha);

    // The order list and its model.
    TModeloWorklist pModeloWorklist;
    QTableView *pStringGridWorklist;
    QLabel *pLabelOnWorklist, *pLabelOffWorklist;
    QLineEdit *pEditSearchName, *pEditSearchRegClinico, *pEditSearchStudyInstanceUID, *pEditSearchModality,
        *pEditSearchAccessionNumber;
    QDateEdit *pEditSearchStartDate;
    QCheckBox *pCheckBoxSearchStartDate; // the date picker's check box
    QPushButton *pButtonAtualizarWorklist;
    QWidget *panelColorPendente, *panelColorEmAndamento, *panelColorRealizado;
    // The exams in progress.
    platform::db::TDBGrid *pDBGridAndamento;
    QPushButton *pButtonDesmarcarExame, *pButtonAssociarWorklist, *pButtonEnviarTodos;
    QLabel *pLabelNomePaciente, *pLabelDataNascimento, *pLabelNumeroPaciente, *pLabelNumeroExame; // hidden
    QPushButton *pBotaoFechar;

    // The window's handlers and operations.
    void FormShow();
    void pButtonAtualizarWorklistClick();
    void CarregaWorklist();
    void VerificaServidorWorklist();
    bool ServidorEnvioInacessivel();
    void pStringGridWorklistDblClick();
    void pDBGridAndamentoCellClick();
    void pDBGridAndamentoDblClick();
    void pButtonAssociarWorklistClick();
    void pButtonDesmarcarExameClick();
    void pButtonEnviarTodosClick();

    // The row colour of an order by its state cell (column 14): in progress, to do or done.
    static QColor CorDoEstado(const QString &estado);

protected:
    void showEvent(QShowEvent *event) override;

private:
    class PintaEstado;
    void AtualizaAndamento();
    // The hidden labels take the current in-progress row.
    void GuardaExameEscolhido();
    // The exams dataset filtered to one exam and its tables opened, when it is closed.
    void AbreExameSeFechado(int numeroExame);
    // The exam the main window has open: refused with the message, true.
    bool ExameAbertoNaJanela(int numeroExame);
    // The patient of the chosen order: looked up when its birth date reads, and the patient
    // dialog made in pFrmPaciente2 and shown; returns its modal result.
    int MostraPacienteDaOrdem(bool permiteNovoExame);
    void LiberaDialogoPaciente();
    // A database failure of the window's own statements: shown under "Erro" and logged.
    void MostraFalha(const std::exception &erro, const QString &acao);
};

extern TpFrmExamesWorklist *pFrmExamesWorklist;
