#include "components/MetricasDaTela.h"

#include <QGuiApplication>
#include <QScreen>

namespace kinvex {

namespace {

class MetricasQScreen : public MetricasDaTela {
public:
    DadosDaTela Le() const override
    {
        DadosDaTela d;
        const QScreen *tela = QGuiApplication::primaryScreen();
        if (!tela)
            return d;
        // Drawing happens in logical pixels, so the scale is counted in them too.
        d.larguraPx = tela->geometry().width();
        d.alturaPx = tela->geometry().height();
        d.larguraMm = tela->physicalSize().width();
        d.alturaMm = tela->physicalSize().height();
        d.dpiLogicoX = tela->logicalDotsPerInchX();
        d.dpiLogicoY = tela->logicalDotsPerInchY();
        d.areaTrabalhoLargura = tela->availableGeometry().width();
        d.areaTrabalhoAltura = tela->availableGeometry().height();
        return d;
    }
};

} // namespace

std::shared_ptr<MetricasDaTela> MetricasDaTelaPrincipal() { return std::make_shared<MetricasQScreen>(); }

} // namespace kinvex
