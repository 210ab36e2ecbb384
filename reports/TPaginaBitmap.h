#pragma once
// TPaginaBitmap: one composed page as a bitmap. Swapping a page out to a temporary file is not
// built yet: every page stays in memory.
//
// Window thread only; the page composer owns its pages.

#include <QImage>

class TPaginaBitmap {
public:
    explicit TPaginaBitmap(QImage imagem) : imagem_(std::move(imagem)) {}

    const QImage &GetBitmap() const { return imagem_; }
    int GetLargura() const { return imagem_.width(); }
    int GetAltura() const { return imagem_.height(); }

private:
    QImage imagem_;
};
