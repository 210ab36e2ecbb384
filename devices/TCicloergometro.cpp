#include "devices/TCicloergometro.h"

#include "devices/CargaCiclo.h"
#include "devices/TCommCiclo.h"
#include "devices/TPortaSerialCiclo.h"
#include "platform/ui/WindowMessage.h"

#include <QObject>

// The window-thread end of the reader's posts. Qt drops what was posted to it once it is
// deleted, and it is deleted only after the reader has ended.
class TCicloergometro::Receptor : public QObject {
public:
    explicit Receptor(TCicloergometro &dono) : Dono(dono) {}

    bool event(QEvent *e) override
    {
        if (e->type() != platform::ui::WindowMessageEvent::Type())
            return QObject::event(e);
        const auto *m = static_cast<platform::ui::WindowMessageEvent *>(e);
        if (m->Message() == TCommCiclo::MensagemCadencia)
            Dono.TrataCadencia(m->WParam(), static_cast<int>(m->LParam()));
        return true;
    }

private:
    TCicloergometro &Dono;
};

TCicloergometro::TCicloergometro(std::unique_ptr<TPortaCiclo> porta)
    : Destino(std::make_unique<Receptor>(*this))
{
    if (!porta)
        porta = CriaPortaSerialCiclo();
    Comm = std::make_unique<TCommCiclo>(std::move(porta), Destino.get());
}

TCicloergometro::~TCicloergometro()
{
    if (Aberto)
        Fechar();
    Comm.reset();
    Destino.reset();
}

int TCicloergometro::Abrir(int porta)
{
    Aberto = false; // the line open so far is closed first
    if (!Comm->Abre(porta))
        return 0;
    const int resultado = Reseta();
    Aberto = resultado == 1;
    return resultado;
}

int TCicloergometro::Reseta()
{
    Comm->Pausa();
    Torque = 0.0;
    Potencia = 0;
    Cadencia = 0;
    const std::uint8_t reset = ciclo::QuadroReset;
    return Comm->Escreve(&reset, 1) ? 1 : 0;
}

int TCicloergometro::AjustaCarga(double valor, int tipo)
{
    const bool torque = tipo >= CargaTorque;
    ciclo::CodigoCarga codigo;
    if (!torque) {
        codigo = ciclo::CodigoPotencia(valor, PotenciaMaxima);
        Potencia = codigo.Codigo;
        Torque = ciclo::TorqueDaPotencia(Potencia, Cadencia);
        ModoPotencia = true;
    } else {
        codigo = ciclo::CodigoTorque(valor, TorqueMaximo);
        Torque = codigo.Codigo * 0.01;
        Potencia = ciclo::PotenciaDoTorque(Torque, Cadencia);
        ModoPotencia = false;
    }
    if (!Aberto)
        return 0;
    const auto quadro = ciclo::QuadroCarga(torque, codigo.Codigo);
    if (!Comm->Escreve(quadro.data(), static_cast<int>(quadro.size())))
        return 0;
    Comm->Inicia();
    return codigo.Resultado;
}

int TCicloergometro::IncrementaCarga()
{
    if (ModoPotencia)
        return AjustaCarga(Potencia + PassoPotencia, CargaPotencia);
    return AjustaCarga(Torque + PassoTorque, CargaTorque);
}

int TCicloergometro::DecrementaCarga()
{
    if (ModoPotencia)
        return AjustaCarga(Potencia - PassoPotencia, CargaPotencia);
    return AjustaCarga(Torque - PassoTorque, CargaTorque);
}

void TCicloergometro::Fechar()
{
    if (Aberto) {
        Aberto = false;
        Reseta();
    }
    Comm->Fecha();
}

void TCicloergometro::TrataCadencia(unsigned long long identidade, int rpm)
{
    // Only the reader's current run counts: a cadence read before a reset or a close is stale.
    if (identidade == 0 || identidade != Comm->Identidade())
        return;
    Cadencia = rpm;
    if (ModoPotencia)
        Torque = ciclo::TorqueDaPotencia(Potencia, rpm);
    else
        Potencia = ciclo::PotenciaDoTorque(Torque, rpm);
    if (OnCadencia)
        OnCadencia(this, rpm);
}

TCicloergometroCG04::TCicloergometroCG04(std::unique_ptr<TPortaCiclo> porta) : TCicloergometro(std::move(porta))
{
    PotenciaMaxima = 400;
    PassoPotencia = 1;
    TorqueMaximo = 4.0;
    PassoTorque = 0.01;
}

TCicloergometroCG08::TCicloergometroCG08(std::unique_ptr<TPortaCiclo> porta) : TCicloergometro(std::move(porta))
{
    PotenciaMaxima = 800;
    PassoPotencia = 1;
    TorqueMaximo = 8.0;
    PassoTorque = 0.01;
}
