#pragma once
// The mains filters of the ECG channels: a comb on taps spaced one mains period apart that
// removes the mains fundamental, its harmonics and the baseline, in integer arithmetic. Each
// call takes one sample, writes the unfiltered sample delayed by D into the second output and
// the filtered sample, with the same delay, into the input variable.
//
// Threads: one filter belongs to one channel of the acquisition thread; Reinicia may also be
// called by the window thread while acquisition is paused. No allocation after construction.

#include <cstdint>

class TFiltro {
public:
    virtual ~TFiltro() = default;
    // Indices back to their start values and the ring zeroed. The base does nothing.
    virtual void Reinicia() {}
    // One sample in place: *amostra becomes the filtered sample, *atrasada the unfiltered one,
    // both delayed. The base does nothing.
    virtual void Processa(std::int16_t *amostra, std::int16_t *atrasada)
    {
        (void)amostra;
        (void)atrasada;
    }
    // Samples between a sample's arrival and its appearance at the outputs; 0 for the base.
    virtual int Atraso() const { return 0; }
};

namespace devices::detalhe {

// The comb shared by the four mains filters. Products and sums are 64-bit (a 16-bit sample
// times the centre coefficient does not fit 32 bits); the result saturates to 16 bits.
// `N` ring size (power of two), `D` delay, `P` tap spacing, `K` tap pairs, `Coef` c0..cK,
// `Rede300` true for the 300 Hz result rule ((sum >> 16) / 16) instead of sum >> 20.
template <int N, int D, int P, int K, const std::int64_t *Coef, bool Rede300>
class TFiltroPente : public TFiltro {
    static_assert((N & (N - 1)) == 0, "ring size must be a power of two");
    static_assert(D + K * P <= 2 * D, "taps must not reach past the newest sample");

public:
    TFiltroPente() { Reinicia(); }
    void Reinicia() override;
    void Processa(std::int16_t *amostra, std::int16_t *atrasada) override;
    int Atraso() const override { return D; }

private:
    static constexpr unsigned Mascara = N - 1;
    std::int16_t Anel[N];
    unsigned IndiceEscrita = 2 * D;
    unsigned IndiceAtraso = D;
    unsigned IndiceBase = 0;
};

extern const std::int64_t Coeficientes50Hz[25];
extern const std::int64_t Coeficientes60Hz[26];

} // namespace devices::detalhe

// 600 Hz, 50 Hz mains: 1024-sample ring, delay 300 (0.5 s).
class TFiltro50Hz600Hz final
    : public devices::detalhe::TFiltroPente<1024, 300, 12, 24, devices::detalhe::Coeficientes50Hz, false> {};
// 600 Hz, 60 Hz mains: 512-sample ring, delay 250 (0.417 s).
class TFiltro60Hz600Hz final
    : public devices::detalhe::TFiltroPente<512, 250, 10, 25, devices::detalhe::Coeficientes60Hz, false> {};
// 300 Hz, 50 Hz mains: 512-sample ring, delay 150.
class TFiltro50Hz final
    : public devices::detalhe::TFiltroPente<512, 150, 6, 24, devices::detalhe::Coeficientes50Hz, true> {};
// 300 Hz, 60 Hz mains: 256-sample ring, delay 125.
class TFiltro60Hz final
    : public devices::detalhe::TFiltroPente<256, 125, 5, 25, devices::detalhe::Coeficientes60Hz, true> {};
