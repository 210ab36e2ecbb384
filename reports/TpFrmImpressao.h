#pragma once
// TpFrmImpressao: the print selection dialog. The caller sets CalculosDisponiveis, calls
// CarregaOpcoes, shows it modally and reads the section check boxes on OK (mrOk). Checking
// "Exame completo" checks every enabled section; clearing it loads the sections again. The
// sections' stored defaults are not read yet: CarregaOpcoes only applies CalculosDisponiveis.
//
// Window thread only. Long-lived: the program entry creates it into pFrmImpressao; the main
// window owns it.

#include "platform/ui/ModalDialog.h"

#include <vector>

class QCheckBox;
class QPushButton;

class TpFrmImpressao : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmImpressao(QWidget *owner);

    // When CalculosDisponiveis is false the three calculation sections are disabled and unchecked.
    void CarregaOpcoes();
    void pCheckBoxExameCompletoClick();

    bool CalculosDisponiveis = true;

    QCheckBox *pCheckBoxDados, *pCheckBoxAnamnese, *pCheckBoxCalculosBasicos, *pCheckBoxResPrevistosXAvaliados,
        *pCheckBoxCalculosEstendidos, *pCheckBoxLaudo, *pCheckBoxRegistros, *pCheckBoxTabelaRegistros,
        *pCheckBoxTabelaPressao, *pCheckBoxGraficos, *pCheckBoxCondicionamento, *pCheckBoxRegistrosRitmo,
        *pCheckBoxTodaDerivacaoRitmo, *pCheckBoxTrechoDerivacaoRitmo, *pCheckBoxVentilometria,
        *pCheckBoxVentilometriaGraficos, *pCheckBoxVentilometriaDadosTabulares, *pCheckBoxExameCompleto;
    QPushButton *pBotaoOk;
    QPushButton *pBotaoCancelar;

private:
    std::vector<QCheckBox *> secoes_;
};

extern TpFrmImpressao *pFrmImpressao;
