#pragma once
// TpFrmAjusteFiduciais: "Ajuste dos Pontos Fiduciais", the fiducial points of one lead's averaged
// beat. It draws the beat enlarged (zoom 2 to 5) with four cursors: the isoelectric point (cyan)
// and J (yellow) on the trace, the R peak (red) and Y (green); the user drags or steps the
// isoelectric and J cursors, chooses the J-to-Y rule, or takes the defaults back.
//
// The caller sets the caption, FrequenciaCardiaca and the three offsets (samples: the isoelectric
// point and J from the R peak, Y from J), gives the beat with SetBatimentoMedio and the rule with
// SetModoST, shows it modally and, on mrOk, reads the offsets and GetModoST back. The dialog only
// keeps the values in its members. A showing with an empty beat draws nothing and leaves the
// offsets as given.
//
// Window thread only. Long-lived: the program entry creates it into pFrmAjusteFiduciais, owned by
// the main window. Showing it needs pKinvex and the sampling constants.

#include "review/FormularioDaRevisao.h"

#include <cstdint>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class TCanalPanel;
class TRadioGroup;
namespace platform::canvas {
class TCanvasPanel;
}

class TpFrmAjusteFiduciais : public FormularioDaRevisao<TpFrmAjusteFiduciais> {
    Q_OBJECT
public:
    // The cursors of the channel, in the order they are added.
    enum Cursor { CursorIsoeletrico = 0, CursorR = 1, CursorJ = 2, CursorY = 3, NumeroCursores = 4 };

    explicit TpFrmAjusteFiduciais(QWidget *owner);
    ~TpFrmAjusteFiduciais() override;

    // Keeps a copy of `n` samples (none when `amostras` is null or n <= 0) until the dialog closes.
    void SetBatimentoMedio(const std::int16_t *amostras, int n);
    // 0 R-R/16, 1 R-R/8, 2 80 ms; any other value is ignored.
    void SetModoST(int modo);
    int GetModoST() const { return ModoST; }

    int PontoIsoeletrico = 0;
    int PontoJ = 0;
    int PontoST = 0;
    int FrequenciaCardiaca = 0;
    int ModoST = 2;
    std::vector<std::int16_t> BatimentoMedio;
    // Sample indices of the R peak and of the three points in the beat (-1 before a drawing).
    int PicoR = -1;
    int IndiceIsoeletrico = -1;
    int IndiceJ = -1;
    int IndiceY = -1;
    // The beat on pPaintBoxFiduciais while the dialog shows; null otherwise.
    std::unique_ptr<TCanalPanel> Canal;

    QScrollArea *pScrollBoxFiduciais;
    QWidget *pPanelFiduciais;
    platform::canvas::TCanvasPanel *pPaintBoxFiduciais;
    QLabel *pPanelPosicaoISP;
    QLabel *pPanelPosicaoPTJ;
    QLabel *pPanelPosicaoPTY;
    TRadioGroup *pRadioGroupPosPTY;
    QComboBox *pComboBoxZoom;
    QLineEdit *pEditNavegacaoGrafico;
    QPushButton *pBotaoDefault;
    QPushButton *pBotaoOk;
    QPushButton *pBotaoCancelar;

    // The handlers, as the controls call them.
    void FormShow() override;
    void FormClose();
    void MontaCanal(int zoom);
    void pPaintBoxFiduciaisMouseDown(int x, int y);
    void pPaintBoxFiduciaisDragOver(int x, int y);
    void pPaintBoxFiduciaisEndDrag();
    void pPaintBoxFiduciaisPaint();
    // True when the key was taken (every key but those that move the focus or close the dialog).
    bool pEditNavegacaoGraficoKeyDown(int tecla);
    void pRadioGroupPosPTYClick();
    void pBotaoDefaultClick();
    void pComboBoxZoomChange();

protected:
    // Hiding closes.
    void FormHide() override { FormClose(); }

private:
    class Eventos;

    int NumeroAmostras() const { return static_cast<int>(BatimentoMedio.size()); }
    // The beat's sample at `indice`, taken inside the beat.
    int Valor(int indice) const;
    // The indices from PicoR and the offsets, and every cursor at its sample.
    void PosicionaPontos();
    // The current cursor to column `x` (row `y`), as a drag moves it: only the isoelectric and J
    // cursors move, J only while Y stays inside the beat.
    void MoveCursorAtual(int x, int y);
    void EscrevePaineis();

    Eventos *eventos_;
    bool arrastando_ = false;
};

extern TpFrmAjusteFiduciais *pFrmAjusteFiduciais;
