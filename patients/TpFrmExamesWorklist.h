#pragma once
// TpFrmExamesWorklist: the worklist window, shown modally. Modal result -3 asks the caller to
// open the exam already made for the chosen entry, whose patient and exam the hidden labels
// carry; the selected row of pStringGridWorklist holds the chosen entry (column 3 procedure,
// 8 accession number, 9 size, 10 weight, 11 requester, 12 study instance UID, 13 patient
// name). Querying the worklist server is not built yet: the grid stays empty.
//
// Window thread only. Long-lived: the program entry creates it into pFrmExamesWorklist; the
// main window owns it.

#include "platform/ui/ModalDialog.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TpFrmExamesWorklist : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    static constexpr int mrAbrirExame = -3;
    static constexpr int NumeroColunas = 14;

    explicit TpFrmExamesWorklist(QWidget *owner);

    bool EnviandoTodos = false; // set while "Enviar Todos" sends every exam in progress

    QTableWidget *pStringGridWorklist;
    QLabel *pLabelNomePaciente, *pLabelDataNascimento, *pLabelNumeroPaciente, *pLabelNumeroExame; // hidden
    QPushButton *pBotaoFechar;
};

extern TpFrmExamesWorklist *pFrmExamesWorklist;
