#pragma once
// TpFrmImpressaoRegistros: "Impressão de Registros", the record print dialog of the strip-record
// viewer. The user prints every record marked for printing, or only the record shown. Short
// records chosen one at a time are paired on one page: the first is held (RegistroGuardado) and
// printed with the next record chosen; a long or rest record (ImprimeSozinho) prints at once
// when nothing is held. The viewer calls ImprimeRegistrosMarcados when it closes, so that a held
// record is printed alone rather than lost.
//
// Before each showing the viewer sets RegistroAtual (the shown record's number) and
// ImprimeSozinho; OK and Cancel set RegistroAtual back to 0, and Cancel keeps a held record.
// The prints go through the printing centre pFrmCentralDeImpressao: while it is busy nothing
// is printed, the user is told so, and a held record stays held.
//
// Window thread only. The viewer creates it with itself as owner and frees it with itself.

#include "platform/ui/ModalDialog.h"

#include <functional>

class QGroupBox;
class QPushButton;
class QRadioButton;

class TpFrmImpressaoRegistros : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmImpressaoRegistros(QWidget *owner);

    // Shows the dialog modally and returns its modal result; with a script, the script answers
    // in the user's place (choosing in the radio group and clicking a button) and the dialog
    // is not shown.
    int ShowModal();
    static inline std::function<int(TpFrmImpressaoRegistros &)> Roteiro;

    // "&Ok": the choice is printed (or the short record held); RegistroAtual = 0.
    void pBotaoOkClick();
    // "&Cancelar" and Escape: RegistroAtual = 0; a held record stays held.
    void pBotaoCancelarClick();
    // Prints the held record together with RegistroAtual when that is set, or alone, as the
    // marked records of one run titled "Registros"; afterwards nothing is held.
    void ImprimeRegistrosMarcados();

    // QDialog: Escape and the close box are Cancel.
    void reject() override;

    int RegistroGuardado = 0; // the short record held for pairing; 0: none
    int RegistroAtual = 0;    // the record shown in the viewer; 0 after OK or Cancel
    bool ImprimeSozinho = false; // the shown record is long or rest: printed alone at once

    QGroupBox *pRadioGroupImprimir;     // "Deseja Imprimir"
    QRadioButton *pRadioButtonTodos;    // "Todos os registros" (the default)
    QRadioButton *pRadioButtonAtual;    // "Apenas o registro atual"
    QPushButton *pBotaoOk;
    QPushButton *pBotaoCancelar;

private:
    // A run of the centre with the flags the caller set after clearing the selection; false,
    // after telling the user, when another run is in progress.
    bool Imprime(int titulo, const std::function<void()> &selecao);
    // True, after telling the user, when the centre is busy with another run.
    bool CentralOcupada() const;
};
