#pragma once
// What a person can read on a shown window: the contrast of each text against the pixels the
// window draws beneath it, and the buttons cut off by their parents or the window's edge.
// Window thread only.

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

class QWidget;

namespace testsupport {

// WCAG 2 relative luminance (0 black to 1 white) and the contrast ratio of two colours
// (1 to 21, the lighter over the darker, each plus 0.05).
double Luminancia(const QColor &cor);
double Contraste(const QColor &a, const QColor &b);

struct TextoNaTela {
    QString controle; // class and object name
    QString texto;
    QColor cor;   // the text's colour (the control's palette, its foreground role)
    QColor fundo; // the colour most of the text's area shows in the rendered window
    double razao;
};

// Every visible, enabled QLabel, button and group box title of `janela` with a text, measured on
// `janela` rendered as it stands. Disabled controls are left out (their dimmed text is the
// platform's own sign of "not available now").
std::vector<TextoNaTela> TextosNaTela(QWidget &janela);

// Those of TextosNaTela below `minimo`, one line each, for a failure message.
QString TextosPoucoLegiveis(QWidget &janela, double minimo = 3.0);

// The visible buttons of `janela` too small for their text (with a check box's indicator) or
// partly hidden by a parent (the window's edge included), one line each.
QString BotoesCortados(QWidget &janela);

// The visible widgets of `janela` that stand partly outside it to the right, one line each.
QString CortadosADireita(QWidget &janela);

} // namespace testsupport
