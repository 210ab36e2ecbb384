#pragma once
// TpFrmCalibracaoMonitor: the monitor calibration dialog ("Calibração Monitor"). It shows the
// test figure whose yellow rectangle the user measures with a ruler, lets them choose automatic
// or manual calibration and type the measured width and height in mm, and applies them to the
// calibrator it was given, which holds every value. Window thread only.

#include "platform/ui/ModalDialog.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TNAXCalibradorMonitor;

namespace platform::canvas {
class TCanvas;
class TCanvasPanel;
} // namespace platform::canvas

class TpFrmCalibracaoMonitor : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    // Window thread. A dialog over `calibrador`, which must outlive it (the caller keeps it).
    explicit TpFrmCalibracaoMonitor(TNAXCalibradorMonitor &calibrador, QWidget *parent = nullptr);
    ~TpFrmCalibracaoMonitor() override;

    // Window thread. Shows the dialog modally over `calibrador` and returns its modal result;
    // on OK the calibration type and the sizes typed are put into the settings and the
    // configuration is marked modified.
    static int IniciaCalibracao(TNAXCalibradorMonitor &calibrador, QWidget *parent = nullptr);

    // Draws the test figure of `calibrador`, W x H pixels, on `canvas`. Window thread.
    static void DesenhaFigura(platform::canvas::TCanvas &canvas, int W, int H,
                              const TNAXCalibradorMonitor &calibrador);

    // The controls; owned by the dialog.
    QFrame *pPanelPrincipal;
    QComboBox *pComboBoxTipoCalibracao;
    QLabel *pLabelLargura;
    QLineEdit *pEditLargura;
    QLabel *pLabelAltura;
    QLineEdit *pEditAltura;
    QPushButton *pBotaoAplicar;
    QPushButton *pBotaoOK;
    QPushButton *pBotaoCancelar;
    platform::canvas::TCanvasPanel *ImagemTeste;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pComboBoxTipoCalibracaoChange(int indice);
    void pBotaoAplicarClick();
    void HabilitaEdicoes(bool habilita);
    void AjustaLayout();

    TNAXCalibradorMonitor &Calibrador;
};
