#include "devices/TPortaSerialCiclo.h"

#include "platform/serial/Port.h"

#include <QString>

#include <chrono>

namespace {

using std::chrono::milliseconds;

class TPortaSerialCiclo final : public TPortaCiclo {
public:
    explicit TPortaSerialCiclo(platform::timer::Clock *relogio) { Porta.SetClock(relogio); }

    bool Abre(int numero) override
    {
        platform::serial::LineSettings linha;
        linha.baud = 9600;
        linha.dataBits = 8;
        linha.parity = platform::serial::Parity::None;
        linha.stopBits = 1;
        linha.xonXoffOutput = true;
        return Porta.Open(QStringLiteral("\\\\.\\COM%1").arg(numero), linha, true, true);
    }
    void Fecha() override { Porta.Close(); }
    bool Aberta() const override { return Porta.IsOpen(); }
    bool Utilizavel() override { return Porta.Usable(); }
    int Le(std::uint8_t *destino, int quantidade) override
    {
        return Porta.ReadFull(destino, quantidade, milliseconds(5 * quantidade + 10));
    }
    bool Escreve(const std::uint8_t *dados, int quantidade) override
    {
        return Porta.Write(dados, quantidade, milliseconds(5 * quantidade + 50));
    }
    void Purga() override { Porta.Purge(true, true); }
    void PurgaEntrada() override { Porta.Purge(true, false); }

private:
    platform::serial::Port Porta;
};

} // namespace

std::unique_ptr<TPortaCiclo> CriaPortaSerialCiclo(platform::timer::Clock *relogio)
{
    return std::make_unique<TPortaSerialCiclo>(relogio);
}
