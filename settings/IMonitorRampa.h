#pragma once
// What the ramp dialogs (TpFrmProtocoloRampa, TpFrmAjusteDaRampa) use of the exam monitor
// window and of its ergometer objects: the predicted VO2max, the stage clock's start value,
// the held chronometer and its two timers, the treadmill's set-points, the cycle ergometer's
// limits and steps, and the window's cycle set-points. The exam monitor window registers its
// implementation at start-up (RegistraMonitorRampa); until one is registered the dialogs take
// a predicted VO2 of 0, set-points of 0 and the settings store's limits, and touch no clock.
//
// Window thread only. One instance at a time; the registry does not own it.

#include <optional>

// The treadmill driver's set-points, km/h and %.
struct TEsteiraRampa {
    float VelocidadeAlvo = 0;  // the target speed last commanded
    float VelocidadeAtual = 0; // the speed commanded now, while the target is approached
    float InclinacaoAlvo = 0;  // the target grade last commanded
};

// The cycle ergometer model's limits and steps.
struct TCicloergometroRampa {
    int PotenciaMaxima = 0;   // W
    int PassoPotencia = 0;    // W, one step of a power ramp
    float TorqueMaximo = 0;   // kgfm
    float PassoTorque = 0;    // kgfm, one step of a torque ramp
};

class IMonitorRampa {
public:
    virtual ~IMonitorRampa() = default;

    // Computes the patient's predicted VO2max from the current exam; VO2MaxPrevisto reads it
    // (ml/kg/min).
    virtual void CalculaVO2MaxPrevisto() = 0;
    virtual float VO2MaxPrevisto() const = 0;
    // Seconds loaded into the stage clock.
    virtual void SetTempoCronoEstagios(int segundos) = 0;
    // The chronometer and stage clock held while exercise starts with a ramp.
    virtual bool GetCronometroPausado() const = 0;
    virtual void SetCronometroPausado(bool pausado) = 0;
    // The chronometer timer (TimerCronometro) and the stage-clock timer (pTimerCronoEstagios).
    virtual bool TimerCronometroHabilitado() const = 0;
    virtual void HabilitaTimerCronometro() = 0;
    virtual bool TimerCronoEstagiosHabilitado() const = 0;
    virtual void HabilitaTimerCronoEstagios() = 0;
    // The ergometer objects, which exist only when the window created them (automatic
    // control); nullopt when there is none.
    virtual std::optional<TEsteiraRampa> Esteira() const = 0;
    virtual std::optional<TCicloergometroRampa> Cicloergometro() const = 0;
    // The cycle ergometer's set-points: load (W or kgfm by UnidadeDeCarga: 0 W, 1 kgfm) and
    // cadence (rpm).
    virtual float VelocidadeOuCarga() const = 0;
    virtual float Cadencia() const = 0;
    virtual int UnidadeDeCarga() const = 0;
};

// Registers the window's implementation (null unregisters). Window thread only.
void RegistraMonitorRampa(IMonitorRampa *monitor);
// The registered implementation, or null. Window thread only; not owned by the caller.
IMonitorRampa *MonitorRampa();
