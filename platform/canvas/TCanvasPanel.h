#pragma once
// TCanvasPanel: a window area whose picture lives in a back-buffer image with a canvas on it,
// the stand-in for drawing on a panel's window device context. Its owner draws on Canvas() at
// any time, not only while the window paints; what it draws reaches the screen at the next
// paint, which is requested at once for the area drawn. A plain expose of the window only
// copies the back-buffer to the screen and never asks the owner to draw. When the size
// changes (and on Invalidate or Repaint) the back-buffer is cleared to Color and the owner's
// OnPaint hook draws the picture again.
//
// Window thread only.

#include "platform/canvas/TCanvas.h"

#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>

namespace platform::canvas {

class TCanvasPanel : public QWidget {
public:
    explicit TCanvasPanel(QWidget *parent = nullptr);
    ~TCanvasPanel() override;

    // The canvas on the back-buffer; owned by the panel and valid as long as it lives. The
    // back-buffer always has the panel's size when this returns.
    TCanvas &Canvas();

    // The colour the back-buffer is cleared to (clBtnFace at first). Changing it clears the
    // panel and calls OnPaint, as Invalidate does.
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // The owner's drawing of the whole picture, called with the back-buffer just cleared.
    std::function<void()> OnPaint;

    // Clears and redraws (OnPaint) when control next returns to the event loop; several
    // calls before then redraw once.
    void Invalidate();
    // Clears and redraws (OnPaint) now.
    void Repaint();

    // The back-buffer as it is now (for tests and printing the screen). Owned by the panel.
    const QImage &BackBuffer() const { return buffer_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool fitBuffer();
    void redraw();
    void areaChanged(const TRect &r);

    QImage buffer_;
    TCanvas canvas_;
    TColor color_ = clBtnFace;
    QRect pendingUpdate_;
    bool invalidatePending_ = false;
};

} // namespace platform::canvas
