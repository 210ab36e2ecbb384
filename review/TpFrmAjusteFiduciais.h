#pragma once
// TpFrmAjusteFiduciais: the fiducial points of an averaged beat. The caller sets the caption,
// FrequenciaCardiaca and the three points (sample offsets into the beat), gives the beat with
// SetBatimentoMedio and the ST rule with SetModoST, shows it modally and, on OK (mrOk), reads
// the three points and GetModoST back. This form keeps the values it is given; the beat's
// drawing and the dragging of the points are not built yet.
//
// Window thread only. Long-lived: the program entry creates it into pFrmAjusteFiduciais; the
// main window owns it.

#include "platform/ui/ModalDialog.h"

#include <cstdint>
#include <vector>

class QComboBox;
class QPushButton;

class TpFrmAjusteFiduciais : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    enum ModoST { ModoRR16 = 0, ModoRR8 = 1, Modo80ms = 2 };

    explicit TpFrmAjusteFiduciais(QWidget *owner);

    // Copies the beat (count samples; none when amostras is null or count <= 0).
    void SetBatimentoMedio(const int16_t *amostras, int count);
    const std::vector<int16_t> &BatimentoMedio() const { return batimento_; }
    // 0 R-R/16, 1 R-R/8, 2 80 ms; any other value is taken as 0.
    void SetModoST(int modo);
    int GetModoST() const;

    int FrequenciaCardiaca = 0;
    int PontoIsoeletrico = 0;
    int PontoJ = 0;
    int PontoST = 0;

    QComboBox *pComboBoxModoST;
    QPushButton *pBotaoOk;
    QPushButton *pBotaoCancelar;

private:
    std::vector<int16_t> batimento_;
};

extern TpFrmAjusteFiduciais *pFrmAjusteFiduciais;
