// The cycle ergometer: its cadence frames, its loads and its reader.
#include "devices/CargaCiclo.h"
#include "devices/TLeitorCadencia.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> Cadencias(const std::string &bytes)
{
    TLeitorCadencia leitor;
    std::vector<int> lidas;
    for (unsigned char b : bytes)
        if (auto c = leitor.Recebe(b))
            lidas.push_back(*c);
    return lidas;
}

TEST(LeitorCadencia, FramesInAStream)
{
    struct Caso {
        const char *nome;
        std::string bytes;
        std::vector<int> cadencias;
    } casos[] = {
        {"unused bytes carry nothing", "B075xxx", {75}},
        {"two frames", "B060000B120000", {60, 120}},
        {"garbage before the start is skipped", std::string("\x13zz9\0", 5) + "B075000", {75}},
        {"a garbled digit drops the frame", "B0?5000B080000", {80}},
        {"a frame cut short is not reported", "B07", {}},
        {"zero and the largest", "B000000B999000", {0, 999}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(Cadencias(c.bytes), c.cadencias) << c.nome;
}

TEST(LeitorCadencia, StatesAndRestart)
{
    TLeitorCadencia leitor;
    EXPECT_EQ(leitor.Estado(), TLeitorCadencia::EsperaInicio);
    leitor.Recebe('B');
    leitor.Recebe('0');
    EXPECT_EQ(leitor.Estado(), TLeitorCadencia::Coletando);
    leitor.Reinicia(); // a frame begun before a pause is not finished by bytes after it
    EXPECT_EQ(leitor.Estado(), TLeitorCadencia::EsperaInicio);
    for (unsigned char b : std::string("75000"))
        EXPECT_FALSE(leitor.Recebe(b));
}

TEST(CargaCiclo, FramesAndRounding)
{
    using ciclo::QuadroCarga;
    EXPECT_EQ(QuadroCarga(false, 150), (std::array<std::uint8_t, 5>{0xA0, '0', '1', '5', '0'}));
    EXPECT_EQ(QuadroCarga(true, 235), (std::array<std::uint8_t, 5>{0xA0, '1', '2', '3', '5'}));
    // Hundredths that binary fractions put just below the half still round to the intended code.
    EXPECT_EQ(ciclo::CodigoTorque(2.35, 4.0).Codigo, 235);
    EXPECT_EQ(ciclo::CodigoTorque(2.36 - 0.01, 4.0).Codigo, 235);
    EXPECT_EQ(ciclo::CodigoPotencia(0.0 / 0.0, 400).Codigo, 0);
}

} // namespace
