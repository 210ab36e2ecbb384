#pragma once
// The cycle ergometer's loads: power in watts and torque in kgfm, tied by the cadence as
// W = kgfm × rpm × 61.617 / 60 (61.617 = 2π × 9.80665), the load codes the ergometer takes
// and the frames that carry them. Plain functions, any thread; results are values.

#include <array>
#include <cstdint>

namespace ciclo {

// Watts per kgfm and rpm, times 60.
inline constexpr double FatorKgfm = 61.617;

// The reset frame (load 0).
inline constexpr std::uint8_t QuadroReset = 0xAA;
// The first byte of a load frame.
inline constexpr std::uint8_t InicioCarga = 0xA0;

// The power in W of `torque` kgfm at `rpm`, rounded to the nearest watt (halves up).
int PotenciaDoTorque(double torque, int rpm);
// The torque in kgfm that takes `potencia` W at `rpm`; 0 when `rpm` is not positive.
double TorqueDaPotencia(int potencia, int rpm);

// A load code and the result it gives: 1, or 10 when the value was above the maximum and the
// maximum is sent instead.
struct CodigoCarga {
    int Codigo = 0;
    int Resultado = 1;
};

// The code of a power of `valor` W: the nearest watt (halves up), 0 for a negative value (or
// one that is not a number), `maxima` with result 10 above it.
CodigoCarga CodigoPotencia(double valor, int maxima);
// The code of a torque of `valor` kgfm in hundredths, rounded the same way, 0 for a negative
// value, the maximum's hundredths with result 10 above `maximo`.
CodigoCarga CodigoTorque(double valor, double maximo);

// The load frame: 0xA0, '0' (power in W) or '1' (torque in hundredths of kgfm), the code as
// three digits ("000"); a code outside 0..999 is held to it.
std::array<std::uint8_t, 5> QuadroCarga(bool torque, int codigo);

} // namespace ciclo
