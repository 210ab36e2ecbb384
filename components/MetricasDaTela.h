#pragma once
// The desktop's size in pixels and in millimetres as the display reports it, the work area
// and the logical resolution; the monitor calibrator reads them through this interface so that
// tests can give any screen. No widgets here.

#include <memory>

namespace kinvex {

// A value; any thread.
struct DadosDaTela {
    int larguraPx = 0;             // horizontal resolution
    int alturaPx = 0;              // vertical resolution
    double larguraMm = 0;          // reported physical width; 0 when unknown
    double alturaMm = 0;           // reported physical height; 0 when unknown
    double dpiLogicoX = 96;        // logical dots per inch
    double dpiLogicoY = 96;
    int areaTrabalhoLargura = 0;   // desktop without the task bars
    int areaTrabalhoAltura = 0;
};

class MetricasDaTela {
public:
    virtual ~MetricasDaTela() = default;
    // Window thread. The screen as it is now.
    virtual DadosDaTela Le() const = 0;
};

// Window thread. The primary screen of the running application (QScreen); a new object owned
// by the caller.
std::shared_ptr<MetricasDaTela> MetricasDaTelaPrincipal();

} // namespace kinvex
