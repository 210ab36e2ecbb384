#pragma once
// A screen of a given size for the trace benchmarks, so the display scale is the same on every
// machine. Window thread.

#include "components/MetricasDaTela.h"

#include <memory>

namespace bench {

class TelaFixa : public kinvex::MetricasDaTela {
public:
    // px, py: resolution in pixels; mmx, mmy: physical size in mm; the work area is the
    // screen less a 40-pixel task bar.
    TelaFixa(int px, int py, double mmx, double mmy) : dados_{px, py, mmx, mmy, 96, 96, px, py - 40} {}
    kinvex::DadosDaTela Le() const override { return dados_; }

private:
    kinvex::DadosDaTela dados_;
};

} // namespace bench
