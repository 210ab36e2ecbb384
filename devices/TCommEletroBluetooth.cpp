#include "devices/TCommEletroBluetooth.h"

#include "platform/serial/LineSettings.h"
#include "platform/timer/Clock.h"
#include "platform/timer/ClockWait.h"

#include <QString>

#include <algorithm>
#include <chrono>

namespace {

constexpr std::chrono::milliseconds TempoLimite{300};

} // namespace

TCommEletroBluetooth::TCommEletroBluetooth(std::string porta, platform::timer::Clock *relogio)
    : Porta(std::move(porta)), Relogio(relogio)
{
}

TCommEletroBluetooth::~TCommEletroBluetooth() { Fecha(); }

int TCommEletroBluetooth::Abre()
{
    Serial.Close();
    Handle = -1;
    platform::serial::LineSettings linha;
    linha.baud = 460800;
    linha.dataBits = 8;
    linha.parity = platform::serial::Parity::None;
    linha.stopBits = 1;
    linha.xonXoffOutput = false;
    Serial.SetClock(Relogio);
    if (!Serial.Open(QString::fromLocal8Bit(Porta.c_str()), linha, true, true))
        return ErroAbertura;
    Handle = Serial.Handle();
    return 0;
}

int TCommEletroBluetooth::Fecha()
{
    Serial.Close();
    Handle = -1;
    return 0;
}

int TCommEletroBluetooth::LimpaBuffers(bool, bool)
{
    if (!Serial.IsOpen())
        return 0;
    return Serial.Drain(TempoLimite) ? 0 : ErroEscrita;
}

int TCommEletroBluetooth::Purga()
{
    if (!Serial.IsOpen())
        return 0;
    return Serial.Purge(true, true) ? 0 : ErroEscrita;
}

int TCommEletroBluetooth::Le(void *buffer, unsigned quantidade, unsigned *lidos, void *)
{
    const int n = Serial.Read(buffer, int(std::min<unsigned>(quantidade, 0x7FFFFFFF)), TempoLimite);
    if (lidos)
        *lidos = unsigned(std::max(n, 0));
    return 0;
}

int TCommEletroBluetooth::Escreve(const void *buffer, unsigned quantidade, unsigned *escritos, void *)
{
    const bool ok = Serial.Write(buffer, int(std::min<unsigned>(quantidade, 0x7FFFFFFF)), TempoLimite);
    if (escritos)
        *escritos = ok ? quantidade : 0;
    return ok ? 0 : ErroEscrita;
}

int TCommEletroBluetooth::EnviaByte(char byte)
{
    unsigned escritos = 0;
    return Escreve(&byte, 1, &escritos, nullptr);
}

int TCommEletroBluetooth::Reconecta()
{
    Fecha();
    platform::timer::pauseOn(1000, Relogio ? *Relogio : platform::timer::Clock::steady());
    return Abre();
}

int TCommEletroBluetooth::BytesNaFila(unsigned *quantidade, unsigned *status)
{
    if (quantidade)
        *quantidade = unsigned(std::max(Serial.BytesWaiting(), 0));
    if (status)
        *status = 0;
    return 0;
}
