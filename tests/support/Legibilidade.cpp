#include "tests/support/Legibilidade.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QRegion>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

double Canal(int c)
{
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

QString Nome(const QWidget &w)
{
    return QString::fromLatin1(w.metaObject()->className()) + u' ' + w.objectName();
}

// The colour most pixels of `area` show.
QColor CorMaisFrequente(const QImage &imagem, const QRect &area)
{
    QHash<QRgb, int> contagem;
    const QRect r = area.intersected(imagem.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++contagem[imagem.pixel(x, y) & 0xFFFFFF];
    QRgb melhor = 0;
    int vezes = -1;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        if (it.value() > vezes)
            melhor = it.key(), vezes = it.value();
    return QColor::fromRgb(melhor);
}

// The part of `w` the window shows, in the window's coordinates (empty when nothing shows).
QRect AreaVisivel(const QWidget &janela, const QWidget &w, const QRect &local)
{
    const QRect visivel = w.visibleRegion().boundingRect().intersected(local);
    if (visivel.isEmpty())
        return {};
    return QRect(w.mapTo(&janela, visivel.topLeft()), visivel.size());
}

} // namespace

double Luminancia(const QColor &cor)
{
    return 0.2126 * Canal(cor.red()) + 0.7152 * Canal(cor.green()) + 0.0722 * Canal(cor.blue());
}

double Contraste(const QColor &a, const QColor &b)
{
    const double la = Luminancia(a), lb = Luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<TextoNaTela> TextosNaTela(QWidget &janela)
{
    const QImage imagem = janela.grab().toImage();
    std::vector<TextoNaTela> textos;
    const auto mede = [&](const QWidget &w, const QString &texto, QPalette::ColorRole papel, const QRect &local) {
        if (texto.trimmed().isEmpty() || !w.isVisible() || !w.isEnabled())
            return;
        const QRect area = AreaVisivel(janela, w, local);
        if (area.isEmpty())
            return;
        const QColor cor = w.palette().color(QPalette::Active, papel);
        const QColor fundo = CorMaisFrequente(imagem, area);
        textos.push_back({Nome(w), texto, cor, fundo, Contraste(cor, fundo)});
    };
    for (QLabel *l : janela.findChildren<QLabel *>())
        mede(*l, l->text(), l->foregroundRole(), l->contentsRect());
    for (QAbstractButton *b : janela.findChildren<QAbstractButton *>())
        mede(*b, b->text(), b->foregroundRole(), b->rect().adjusted(2, 2, -2, -2));
    for (QGroupBox *g : janela.findChildren<QGroupBox *>())
        mede(*g, g->title(), QPalette::WindowText, QRect(0, 0, g->width(), g->fontMetrics().height()));
    return textos;
}

QString TextosPoucoLegiveis(QWidget &janela, double minimo)
{
    QString r;
    for (const TextoNaTela &t : TextosNaTela(janela))
        if (t.razao < minimo)
            r += QStringLiteral("%1 \"%2\": %3 on %4, %5:1\n")
                     .arg(t.controle, t.texto, t.cor.name(), t.fundo.name())
                     .arg(t.razao, 0, 'f', 2);
    return r;
}

QString BotoesCortados(QWidget &janela)
{
    QString r;
    for (QAbstractButton *b : janela.findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        // The room the text needs: its width and height in the button's font, and the check box's
        // or radio button's indicator beside it.
        const QFontMetrics fm(b->font());
        QString texto = b->text();
        texto.remove(u'&');
        int largura = fm.horizontalAdvance(texto) + 4;
        if (qobject_cast<QCheckBox *>(b) != nullptr || qobject_cast<QRadioButton *>(b) != nullptr)
            largura += b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                       b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
        const int altura = fm.tightBoundingRect(texto).height() + 2;
        const QRegion visivel = b->visibleRegion();
        if (b->width() < largura || b->height() < altura)
            r += QStringLiteral("%1 \"%2\": %3x%4, its text needs %5x%6\n")
                     .arg(Nome(*b), b->text())
                     .arg(b->width())
                     .arg(b->height())
                     .arg(largura)
                     .arg(altura);
        else if (visivel.boundingRect() != b->rect())
            r += QStringLiteral("%1 \"%2\": shows %3 of %4x%5\n")
                     .arg(Nome(*b), b->text())
                     .arg(visivel.isEmpty() ? QStringLiteral("nothing")
                                            : QStringLiteral("%1x%2")
                                                  .arg(visivel.boundingRect().width())
                                                  .arg(visivel.boundingRect().height()))
                     .arg(b->width())
                     .arg(b->height());
    }
    return r;
}

QString CortadosADireita(QWidget &janela)
{
    QString r;
    for (QWidget *w : janela.findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow() || w->width() <= 0)
            continue;
        const int direita = w->mapTo(&janela, QPoint(w->width(), 0)).x();
        if (direita > janela.width())
            r += QStringLiteral("%1 ends at x = %2 (the window is %3 wide)\n").arg(Nome(*w)).arg(direita).arg(janela.width());
    }
    return r;
}

} // namespace testsupport
