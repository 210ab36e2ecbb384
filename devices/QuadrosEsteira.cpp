#include "devices/QuadrosEsteira.h"

#include <algorithm>
#include <cmath>

namespace esteira {

int UnidadesPorKmhA(int modelo) { return modelo >= 0 && modelo <= 2 ? 15 : 10; }

std::uint8_t ByteInclinacaoA(float grau)
{
    const double b = std::trunc(double(grau) * 2 + 0.5);
    return std::uint8_t(std::clamp(b, 0.0, 255.0));
}

TQuadro QuadroA(int modelo, int codigoVelocidade, std::uint8_t byteInclinacao)
{
    const auto codigo = std::uint16_t(std::int16_t(codigoVelocidade));
    if (modelo == 4)
        return {CabecalhoA, std::uint8_t(codigo >> 8), std::uint8_t(codigo & 0xFF), byteInclinacao};
    return {CabecalhoA, std::uint8_t(codigo & 0xFF), byteInclinacao};
}

int DecimosMphB5(float kmh) { return int(std::trunc(double(kmh) * 10 * 0.62137119 + 0.5)); }

int DecimosB5(float grau) { return int(std::trunc(double(grau) * 10 + 0.5)); }

std::array<std::uint8_t, 4> QuatroDigitos(int valor)
{
    valor = std::clamp(valor, 0, 9999);
    return {std::uint8_t('0' + valor / 1000), std::uint8_t('0' + valor / 100 % 10),
            std::uint8_t('0' + valor / 10 % 10), std::uint8_t('0' + valor % 10)};
}

int ValorDigitos(const std::uint8_t *digitos)
{
    int valor = 0;
    for (int i = 0; i < 4; ++i) {
        if (digitos[i] < '0' || digitos[i] > '9')
            return -1;
        valor = valor * 10 + (digitos[i] - '0');
    }
    return valor;
}

namespace {

TQuadro ComDigitos(std::uint8_t comando, const std::array<std::uint8_t, 4> &d)
{
    return {comando, d[0], d[1], d[2], d[3]};
}

} // namespace

TQuadro QuadroVelocidadeB5(float kmh) { return ComDigitos(VelocidadeB, QuatroDigitos(DecimosMphB5(kmh))); }

TQuadro QuadroInclinacaoB5(float grau) { return ComDigitos(InclinacaoB, QuatroDigitos(DecimosB5(grau))); }

std::array<std::uint8_t, 4> DigitosCortados(float valor)
{
    // Cut in tenths from the value itself: the small margin keeps a value such as 8.2, held
    // in binary as 8.1999998, from losing its last tenth.
    const double decimos = std::floor(double(valor) * 10 + 1e-4);
    const int n = int(std::clamp(decimos, 0.0, 999.0));
    return {'0', std::uint8_t('0' + n / 100), std::uint8_t('0' + n / 10 % 10), std::uint8_t('0' + n % 10)};
}

TQuadro QuadroB6(std::uint8_t comando, float valor) { return ComDigitos(comando, DigitosCortados(valor)); }

int CodigoVelocidadeC3(float kmh)
{
    if (kmh == 0)
        return 0;
    const double v = std::min(double(kmh), 21.0);
    return std::clamp(int(std::trunc((v - 1.5) * 10 + 1 + 0.5)), 0, 255);
}

int CodigoInclinacaoC3(float grau)
{
    const double g = std::clamp(double(grau), 0.0, 26.0);
    const int n = int(std::trunc(g));
    const double fracao = g - n;
    if (g <= 25)
        return fracao <= 0.49 ? n : 26 + n;
    return fracao > 0.49 ? 51 : 52;
}

double InclinacaoDoCodigoC3(int codigo)
{
    if (codigo < 0 || codigo > 52)
        return -1;
    if (codigo <= 25)
        return codigo;
    if (codigo == 52)
        return 26;
    return codigo - 26 + 0.5;
}

TQuadro QuadroC3(std::uint8_t letra, std::uint8_t valor) { return {InicioC, letra, valor}; }

int ValorC4(float valor) { return std::clamp(int(std::trunc(double(valor) * 10 + 0.5)), 0, 0xFFFF); }

TQuadro QuadroC4(std::uint8_t letra, int valor)
{
    return {InicioC, letra, std::uint8_t(valor >> 8 & 0xFF), std::uint8_t(valor & 0xFF)};
}

} // namespace esteira
