#pragma once
// TCicloergometro: a cycle ergometer on a serial port. It sets the load as a power in W or a
// torque in kgfm, steps it up and down, and converts between the two with the pedalling cadence
// the ergometer reports once a second (W = kgfm × rpm × 61.617 / 60). The models only set their
// limits: TCicloergometroCG04 (400 W, 4.0 kgfm) and TCicloergometroCG08 (800 W, 8.0 kgfm).
//
// The reader thread (TCommCiclo) starts with the first good load write and is paused by every
// reset; each cadence it reads is posted to this object on the window thread, so a cadence
// read before a reset, a close or the destructor never reaches the object or OnCadencia.
//
// Threads: everything, OnCadencia included, on the window thread, which creates the object and
// must run its event loop for cadences to arrive. Results are values; the object owns its
// reader and line.

#include "devices/TPortaCiclo.h"

#include <functional>
#include <memory>

class QObject;
class TCommCiclo;

class TCicloergometro {
public:
    // Sender, cadence in rpm.
    using TEventoCadencia = std::function<void(TCicloergometro *Sender, int rpm)>;

    // Load types of AjustaCarga.
    static constexpr int CargaPotencia = 0;
    static constexpr int CargaTorque = 1;

    // Window thread. Closed, loads 0, the reader paused. `porta` is the ergometer's line (null:
    // the serial port of the port catalog, in real time). The limits are the model's.
    explicit TCicloergometro(std::unique_ptr<TPortaCiclo> porta = nullptr);
    // Window thread. Fechar when open, then ends the reader; no cadence is delivered afterwards.
    virtual ~TCicloergometro();
    TCicloergometro(const TCicloergometro &) = delete;
    TCicloergometro &operator=(const TCicloergometro &) = delete;

    // Opens port `porta` ("\\.\COM" + porta) and resets the ergometer; 0 when the port cannot be
    // opened or set up, else the reset's result (1 success). Aberto when the reset succeeded.
    int Abrir(int porta);
    // Pauses the reader, sets Torque, Potencia and Cadencia to 0 and sends the reset; 1 when it
    // was written, else 0.
    int Reseta();
    // Sets the load: `tipo` 0 power in W, 1 or more torque in kgfm. Returns 1, 10 when the value
    // was above the model's maximum (the maximum is sent), 0 when closed (nothing sent) or the
    // write failed. A negative value sends 0. A good write starts the reader.
    int AjustaCarga(double valor, int tipo);
    // One step up or down in the mode of the last load.
    int IncrementaCarga();
    int DecrementaCarga();
    // When open: closed and reset. The line is closed in any case.
    void Fechar();

    TEventoCadencia OnCadencia;

    int PotenciaMaxima = 0;    // W
    int Potencia = 0;          // W, last commanded or derived
    int PassoPotencia = 1;     // W
    int Cadencia = 0;          // rpm, last reported
    double Torque = 0.0;       // kgfm, last commanded or derived
    double TorqueMaximo = 0.0; // kgfm
    double PassoTorque = 0.01; // kgfm
    bool Aberto = false;       // opened and reset
    bool ModoPotencia = false; // the last load was a power

    // The reader, for inspection (states, identity).
    const TCommCiclo &Leitor() const { return *Comm; }

private:
    class Receptor;
    friend class Receptor;
    // A cadence posted by run `identidade` of the reader.
    void TrataCadencia(unsigned long long identidade, int rpm);

    std::unique_ptr<QObject> Destino; // declared before the reader: outlives it
    std::unique_ptr<TCommCiclo> Comm;
};

class TCicloergometroCG04 : public TCicloergometro {
public:
    // Window thread. 400 W, 4.0 kgfm, steps 1 W and 0.01 kgfm.
    explicit TCicloergometroCG04(std::unique_ptr<TPortaCiclo> porta = nullptr);
};

class TCicloergometroCG08 : public TCicloergometro {
public:
    // Window thread. 800 W, 8.0 kgfm, steps 1 W and 0.01 kgfm.
    explicit TCicloergometroCG08(std::unique_ptr<TPortaCiclo> porta = nullptr);
};
