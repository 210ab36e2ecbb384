// The cycle ergometer: its cadence frames, its loads and its reader.
#include "devices/CargaCiclo.h"
#include "devices/TCicloergometro.h"
#include "devices/TCommCiclo.h"
#include "devices/TLeitorCadencia.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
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

// A line in memory: what the ergometer wrote, and bytes for it to read.
class LinhaMemoria final : public TPortaCiclo {
public:
    bool Abre(int) override { std::lock_guard l(m); aberta = true; return true; }
    void Fecha() override { std::lock_guard l(m); aberta = false; }
    bool Aberta() const override { std::lock_guard l(m); return aberta; }
    int Le(std::uint8_t *d, int n) override
    {
        std::unique_lock l(m);
        acordada = false;
        sinal.wait_for(l, std::chrono::milliseconds(15), [&] { return !entrada.empty() || acordada; });
        int k = 0;
        while (k < n && !entrada.empty()) {
            d[k++] = entrada.front();
            entrada.pop_front();
        }
        return k;
    }
    bool Escreve(const std::uint8_t *d, int n) override
    {
        std::lock_guard l(m);
        if (!aberta || xoff)
            return false;
        saida.insert(saida.end(), d, d + n);
        return true;
    }
    void Purga() override { std::lock_guard l(m); entrada.clear(); acordada = true; sinal.notify_all(); }
    void PurgaEntrada() override { std::lock_guard l(m); entrada.clear(); }

    void Envia(const std::string &bytes) { std::lock_guard l(m); entrada.insert(entrada.end(), bytes.begin(), bytes.end()); sinal.notify_all(); }
    std::string Escritos() { std::lock_guard l(m); std::string r(saida.begin(), saida.end()); saida.clear(); return r; }
    void Xoff(bool ligado) { std::lock_guard l(m); xoff = ligado; }

private:
    mutable std::mutex m;
    std::condition_variable sinal;
    std::deque<std::uint8_t> entrada;
    std::vector<std::uint8_t> saida;
    bool aberta = false, acordada = false, xoff = false;
};

std::string Carga(char tipo, const char *digitos) { return std::string("\xA0") + tipo + digitos; }

class Ciclo : public ::testing::Test {
protected:
    template <class Modelo = TCicloergometroCG04>
    std::unique_ptr<TCicloergometro> Cria()
    {
        auto linha = std::make_unique<LinhaMemoria>();
        Linha = linha.get();
        auto c = std::make_unique<Modelo>(std::move(linha));
        c->OnCadencia = [this](TCicloergometro *, int rpm) { Recebidas.push_back(rpm); };
        return c;
    }
    // Sends a cadence frame and waits until the reader has read it (not delivered yet).
    void CadenciaLida(const TCicloergometro &c, int rpm)
    {
        char quadro[8];
        std::snprintf(quadro, sizeof quadro, "B%03d000", rpm);
        Linha->Envia(quadro);
        while (c.Leitor().UltimaCadencia() != rpm)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Entrega() { QCoreApplication::processEvents(); }

    LinhaMemoria *Linha = nullptr;
    std::vector<int> Recebidas;
};

TEST_F(Ciclo, LoadsSentAndResults)
{
    struct Caso {
        double valor;
        int tipo;
        std::string quadro;
        int resultado;
        int potencia;
        double torque;
    } casos[] = {
        {450, 0, Carga('0', "400"), 10, 400, 0.0},
        {-5, 0, Carga('0', "000"), 1, 0, 0.0},
        {149.5, 0, Carga('0', "150"), 1, 150, 0.0},
        {2.35, 1, Carga('1', "235"), 1, 0, 2.35},
        {4.5, 1, Carga('1', "400"), 10, 0, 4.0},
        {-0.2, 2, Carga('1', "000"), 1, 0, 0.0},
    };
    for (const auto &caso : casos) {
        auto c = Cria();
        ASSERT_EQ(c->Abrir(5), 1);
        EXPECT_EQ(Linha->Escritos(), "\xAA");
        EXPECT_EQ(c->AjustaCarga(caso.valor, caso.tipo), caso.resultado) << caso.valor;
        EXPECT_EQ(Linha->Escritos(), caso.quadro) << caso.valor;
        EXPECT_EQ(c->Potencia, caso.potencia) << caso.valor; // cadence still 0
        EXPECT_DOUBLE_EQ(c->Torque, caso.torque) << caso.valor;
        EXPECT_EQ(c->ModoPotencia, caso.tipo == 0);
    }
}

TEST_F(Ciclo, CadenceConvertsTheOtherUnit)
{
    auto c = Cria();
    ASSERT_EQ(c->Abrir(5), 1);
    ASSERT_EQ(c->AjustaCarga(2.35, 1), 1);
    CadenciaLida(*c, 60);
    Entrega();
    EXPECT_EQ(Recebidas, std::vector<int>{60});
    EXPECT_EQ(c->Cadencia, 60);
    EXPECT_EQ(c->Potencia, 145); // 2.35 kgfm at 60 rpm

    ASSERT_EQ(c->AjustaCarga(150, 0), 1);
    EXPECT_NEAR(c->Torque, 2.434, 0.0005); // 150 W at 60 rpm
    ASSERT_EQ(c->AjustaCarga(100, 0), 1);
    CadenciaLida(*c, 75);
    Entrega();
    EXPECT_NEAR(c->Torque, 1.298, 0.0005); // 100 W at 75 rpm
    EXPECT_EQ(c->Potencia, 100);
}

} // namespace
