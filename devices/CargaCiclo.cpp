#include "devices/CargaCiclo.h"

#include <algorithm>
#include <cmath>

namespace ciclo {

int PotenciaDoTorque(double torque, int rpm)
{
    return static_cast<int>(std::floor(torque * rpm * FatorKgfm / 60.0 + 0.5));
}

double TorqueDaPotencia(int potencia, int rpm)
{
    if (rpm <= 0)
        return 0.0;
    return potencia / (rpm * FatorKgfm / 60.0);
}

namespace {

// Truncation of value + 0.5 for a value in range; negatives (and NaN) give 0.
int Arredonda(double valor)
{
    if (!(valor >= 0.0))
        return 0;
    return static_cast<int>(valor + 0.5);
}

} // namespace

CodigoCarga CodigoPotencia(double valor, int maxima)
{
    if (valor > maxima)
        return {maxima, 10};
    return {Arredonda(valor), 1};
}

CodigoCarga CodigoTorque(double valor, double maximo)
{
    if (valor > maximo)
        return {Arredonda(maximo * 100.0), 10};
    return {Arredonda(valor * 100.0), 1};
}

std::array<std::uint8_t, 5> QuadroCarga(bool torque, int codigo)
{
    const int c = std::clamp(codigo, 0, 999);
    return {InicioCarga, static_cast<std::uint8_t>(torque ? '1' : '0'), static_cast<std::uint8_t>('0' + c / 100),
            static_cast<std::uint8_t>('0' + c / 10 % 10), static_cast<std::uint8_t>('0' + c % 10)};
}

} // namespace ciclo
