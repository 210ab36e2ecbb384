// The treadmill frames of families A and B byte by byte, and the model table.
#include "devices/ModelosEsteira.h"
#include "devices/QuadrosEsteira.h"

#include <gtest/gtest.h>

#include <cmath>

using esteira::TQuadro;

namespace {

TQuadro Digitos(std::uint8_t comando, const char *d)
{
    return {comando, std::uint8_t(d[0]), std::uint8_t(d[1]), std::uint8_t(d[2]), std::uint8_t(d[3])};
}

} // namespace

TEST(QuadrosEsteira, FamilyAStateFrames)
{
    struct Caso {
        int modelo;
        float kmh;
        float grau;
        TQuadro esperado;
    } casos[] = {
        {3, 12.3f, 0, {0xA0, 123, 0}},
        {4, 25.6f, 4, {0xA0, 0x01, 0x00, 8}},
        {0, 6.0f, 4, {0xA0, 90, 8}},
        {2, 16.0f, 26, {0xA0, 240, 52}},
        {1, 8.2f, 12.3f, {0xA0, 123, 25}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.modelo);
        const int codigo = int(std::trunc(double(c.kmh) * esteira::UnidadesPorKmhA(c.modelo) + 0.5));
        EXPECT_EQ(esteira::QuadroA(c.modelo, codigo, esteira::ByteInclinacaoA(c.grau)), c.esperado);
    }
}

TEST(QuadrosEsteira, FamilyBDigits)
{
    // Model 5 rounds miles per hour; model 6 cuts km/h in tenths, so 8.2 stays 8.2.
    EXPECT_EQ(esteira::QuadroVelocidadeB5(10), Digitos(0xA3, "0062"));
    EXPECT_EQ(esteira::QuadroInclinacaoB5(12.5f), Digitos(0xA4, "0125"));
    EXPECT_EQ(esteira::QuadroVelocidadeB5(16.04f), Digitos(0xA3, "0100"));
    EXPECT_EQ(esteira::QuadroVelocidadeB5(0), Digitos(0xA3, "0000"));
    struct Caso {
        float valor;
        const char *digitos;
    } casos[] = {{12.5f, "0125"}, {8.2f, "0082"}, {2.3f, "0023"}, {12.56f, "0125"},
                 {19.2f, "0192"}, {22.0f, "0220"}, {0, "0000"}, {2.4f, "0024"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(esteira::QuadroB6(0xA3, c.valor), Digitos(0xA3, c.digitos));
    }
}

TEST(QuadrosEsteira, ModelTableLimitsAndLines)
{
    EXPECT_EQ(esteira::Modelos.size(), 11u);
    EXPECT_STREQ(esteira::Modelos[5].Texto, "EG700X");
    EXPECT_FLOAT_EQ(esteira::Modelos[5].VelocidadeMaxima, 16.04f);
    EXPECT_EQ(esteira::Modelos[5].Baud, 4800);
    EXPECT_EQ(esteira::Modelos[7].Paridade, platform::serial::TVaParity::Even);
    EXPECT_FALSE(esteira::Modelos[10].DtrRts);
    EXPECT_EQ(esteira::Modelos[6].PeriodoComando, 0);
    EXPECT_FALSE(esteira::ModeloValido(11));
    EXPECT_FALSE(esteira::ModeloValido(-1));
}

