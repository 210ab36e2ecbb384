#include "devices/TAnimacao.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

const QString Catraca = QStringLiteral("CATRACA1");
constexpr int DentesCatraca = 12;
constexpr int QuadrosPorDente = 3;
constexpr int QuadrosCatraca = DentesCatraca * QuadrosPorDente;
constexpr int IntervaloQuadroMs = 80;

} // namespace

TAnimacao::TAnimacao(QWidget *parent) : QWidget(parent)
{
    timer_.setInterval(IntervaloQuadroMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        quadro_ = (quadro_ + 1) % NumeroQuadros();
        update();
    });
}

bool TAnimacao::CarregaRecurso(const QString &nome)
{
    SetAtivo(false);
    recurso_ = nome.compare(Catraca, Qt::CaseInsensitive) == 0 ? Catraca : QString();
    quadro_ = 0;
    update();
    return !recurso_.isEmpty();
}

int TAnimacao::NumeroQuadros() const
{
    return recurso_.isEmpty() ? 0 : QuadrosCatraca;
}

void TAnimacao::SetAtivo(bool ativo)
{
    if (ativo && !recurso_.isEmpty()) {
        timer_.start();
        return;
    }
    timer_.stop();
    quadro_ = 0;
    update();
}

void TAnimacao::paintEvent(QPaintEvent *)
{
    if (recurso_.isEmpty())
        return;
    QPainter p(this);
    const int lado = std::min(width(), height());
    const QImage imagem = QuadroCatraca(quadro_, {lado, lado});
    p.drawImage(QPoint((width() - lado) / 2, (height() - lado) / 2), imagem);
}

QImage TAnimacao::QuadroCatraca(int quadro, QSize tamanho)
{
    QImage imagem(tamanho, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::transparent);
    const double lado = std::min(tamanho.width(), tamanho.height());
    if (lado < 8)
        return imagem;
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centro(tamanho.width() / 2.0, tamanho.height() / 2.0);
    const double externo = lado * 0.40, interno = lado * 0.30, eixo = lado * 0.08;
    const double passo = 2 * std::numbers::pi / DentesCatraca;
    const int q = ((quadro % QuadrosCatraca) + QuadrosCatraca) % QuadrosCatraca;
    const double giro = passo * q / QuadrosPorDente;

    // The wheel: each tooth rises along its back and drops straight at its face.
    QPainterPath roda;
    for (int i = 0; i < DentesCatraca; ++i) {
        const double a = giro + i * passo;
        const QPointF baixo = centro + QPointF(std::cos(a) * interno, std::sin(a) * interno);
        const QPointF ponta = centro + QPointF(std::cos(a + passo) * externo, std::sin(a + passo) * externo);
        const QPointF volta = centro + QPointF(std::cos(a + passo) * interno, std::sin(a + passo) * interno);
        if (i == 0)
            roda.moveTo(baixo);
        roda.lineTo(ponta);
        roda.lineTo(volta);
    }
    roda.closeSubpath();
    roda.addEllipse(centro, eixo, eixo);
    roda.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(QColor(40, 40, 40), std::max(1.0, lado / 64)));
    p.setBrush(QColor(150, 160, 175));
    p.drawPath(roda);

    // The pawl, fixed above the wheel, resting on the teeth.
    const QPointF pino = centro + QPointF(lado * 0.30, -lado * 0.44);
    const QPointF bico = centro + QPointF(lado * 0.04, -externo + lado * 0.02);
    p.setPen(QPen(QColor(90, 60, 20), std::max(2.0, lado / 18), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(pino, bico);
    p.setBrush(QColor(90, 60, 20));
    p.setPen(Qt::NoPen);
    p.drawEllipse(pino, lado / 22, lado / 22);
    return imagem;
}
