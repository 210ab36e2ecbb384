#include "devices/QuadrosEsteiraDE.h"

#include "platform/text/RegionalSettings.h"

#include <algorithm>
#include <cmath>

namespace esteira {

namespace {

// The value in tenths, cut: floor(v x 10 + 0.0001).
double Decimos(float valor) { return std::floor(double(valor) * 10 + 1e-4); }

} // namespace

std::uint8_t XorD(const std::uint8_t *bytes, std::size_t n)
{
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i)
        x ^= bytes[i];
    return x;
}

TQuadro QuadroD(std::uint8_t endereco, std::uint8_t comando, const TQuadro &dados)
{
    TQuadro q;
    q.reserve(dados.size() + 5);
    q.push_back(InicioD);
    q.push_back(endereco);
    q.push_back(comando);
    q.push_back(std::uint8_t(dados.size()));
    for (const std::uint8_t b : dados)
        q.push_back(b);
    q.push_back(XorD(q.data(), q.size()));
    return q;
}

std::uint8_t CodigoVelocidadeD(float kmh)
{
    const double decimos = Decimos(kmh);
    if (decimos <= 0)
        return 0;
    const double codigo = std::min(decimos, 255.0) - 15 + 1;
    return std::uint8_t(std::clamp(codigo, 0.0, 241.0));
}

std::uint8_t CodigoInclinacaoD(float grau)
{
    const double inteiro = std::floor(double(grau) + 1e-4);
    return std::uint8_t(std::clamp(inteiro, 0.0, 25.0));
}

std::array<std::uint8_t, 2> ChecksumE(const std::uint8_t *first, const std::uint8_t *last)
{
    unsigned soma = 0;
    for (const std::uint8_t *p = first; p != last; ++p)
        soma += *p;
    soma %= 256;
    return {std::uint8_t('0' + soma / 10 % 10), std::uint8_t('0' + soma % 10)};
}

TQuadro QuadroE(const std::string &comandoEPayload)
{
    TQuadro q;
    q.reserve(comandoEPayload.size() + 6);
    q.push_back(InicioE);
    q.push_back(EnderecoE);
    for (const char c : comandoEPayload)
        q.push_back(std::uint8_t(c));
    const auto soma = ChecksumE(q.data() + 1, q.data() + q.size());
    q.push_back(soma[0]);
    q.push_back(soma[1]);
    q.push_back(FimE);
    return q;
}

std::string DigitosE(float valor)
{
    const double v = std::clamp(double(valor), 0.0, 999.9);
    const QString texto = platform::text::FormatFloat(QStringLiteral("000.0"), v);
    std::string digitos;
    for (const QChar c : texto)
        if (c.isDigit())
            digitos.push_back(char(c.unicode()));
    return digitos;
}

namespace {

TQuadro ComZero(TQuadro q)
{
    q.push_back(0x00);
    return q;
}

} // namespace

TQuadro QuadroPartidaE() { return ComZero(QuadroE("GO")); }
TQuadro QuadroParadaE() { return ComZero(QuadroE("ST")); }
TQuadro QuadroVelocidadeE(float kmh) { return ComZero(QuadroE("V" + DigitosE(kmh))); }
TQuadro QuadroInclinacaoE(float grau) { return ComZero(QuadroE("E" + DigitosE(grau))); }

bool RespostaValidaE(const std::uint8_t *bytes, std::size_t n)
{
    if (n < 5 || bytes[0] != InicioE || bytes[n - 1] != FimE)
        return false;
    const auto soma = ChecksumE(bytes + 1, bytes + n - 3);
    return bytes[n - 3] == soma[0] && bytes[n - 2] == soma[1];
}

} // namespace esteira
