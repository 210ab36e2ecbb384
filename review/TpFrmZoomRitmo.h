#pragma once
// TpFrmZoomRitmo: "Zoom", the rhythm review's selection enlarged: one block of rhythm on one
// line at 25 mm/s and the calibrated gain, each piece from its own block's rhythm channel. It is
// a remote control of the review window: its navigation presses the review's one-lead buttons
// and draws again, its "Nota" edits the review's note and its "Registro" makes the one-lead
// rhythm strip record. Everything but the sample buffer and the trace lives in the review.
//
// Window thread only. The review window creates it (as owner), shows it modally and frees it;
// the review must outlive it. The buffer and the trace exist between FormShow and FormHide.

#include "platform/canvas/Geometry.h"
#include "review/FormularioDaRevisao.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QToolButton;
class TCanalRitmo;
class TpFrmRitmo;
namespace platform::canvas {
class TCanvasPanel;
}

class TpFrmZoomRitmo : public FormularioDaRevisao<TpFrmZoomRitmo> {
    Q_OBJECT
public:
    static constexpr int LarguraCliente = 730;
    static constexpr int AlturaCliente = 279;

    explicit TpFrmZoomRitmo(TpFrmRitmo &revisao);
    ~TpFrmZoomRitmo() override;

    // Opening (the strip rectangle, the buffer and the trace, then the drawing) and closing.
    void FormShow() override;
    void FormHide() override;
    // Reads the selection's pieces and draws them joined, left-aligned in the strip; a block
    // that cannot be read leaves the strip blank.
    void DesenhaZoom();
    void AtualizaStatus();
    void pPaintBoxRitmoPaint();

    // Navigation, each under the review's guard, then drawn again.
    void pToolbarButtonAnteriorClick();
    void pToolbarButtonPagAnteriorClick();
    void pToolbarButtonProximoClick();
    void pToolbarButtonProxPaginaClick();
    void pToolbarButtonEsquerdaClick();
    void pToolbarButtonDireitaClick();
    void pToolbarButtonNotaClick();
    void pToolbarButtonRegistroClick();
    // True when the key was taken: Left "Anterior" (with Shift the left "Desloca"), Up "Acima",
    // Right "Próximo" (with Shift the right "Desloca"), Down "Abaixo", each under its guard.
    bool FormKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

    // The strip: the block at 25 mm/s, centred in the trace panel.
    platform::canvas::TRect RetanguloFaixa() const { return faixa_; }
    const std::vector<std::int16_t> &Amostras() const { return amostras_; }
    TCanalRitmo *Canal() const { return canal_.get(); }

    QToolButton *pToolbarButtonAnterior, *pToolbarButtonPagAnterior, *pToolbarButtonProximo,
        *pToolbarButtonProxPagina, *pToolbarButtonRegistro, *pToolbarButtonDireita, *pToolbarButtonEsquerda,
        *pToolbarButtonSair, *pToolbarButtonNota;
    QLabel *pPanelCrono;
    QWidget *pPanelTracado;
    platform::canvas::TCanvasPanel *pPaintBoxRitmo;
    QWidget *pStatusBarRitmo;
    std::array<QLabel *, 6> PaineisStatus{};

protected:

private:
    class Teclas;
    // Presses one of the review's one-lead buttons (when its guard lets it) and draws again.
    void Pressiona(bool bloqueado, QToolButton *botao);

    TpFrmRitmo &revisao_;
    Teclas *teclas_;
    platform::canvas::TRect faixa_{};
    std::vector<std::int16_t> amostras_;
    std::unique_ptr<TCanalRitmo> canal_;
};
