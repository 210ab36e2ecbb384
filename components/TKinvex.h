#pragma once
// TKinvex: the display scale of every ECG trace and the writer of the application event log.
// It turns the monitor calibration and the open exam's counts per millivolt into samples per
// pixel (horizontal) and counts per pixel (vertical), so that 1 mV is drawn 1 cm high and
// 25 mm/s is 2.5 cm per second on the real screen. The program has one, pKinvex, created and
// deleted by the exam monitor window. No widgets here.
//
// Threads: the window thread for everything, except PegaEscalaDeDescarte (any thread: the
// acquisition thread reads it on every sample) and RegistraEvento (any thread: the timer
// handlers log too).

#include "components/MetricasDaTela.h"

#include <atomic>
#include <memory>
#include <string>

class TNAXCalibradorMonitor;

class TKinvex {
public:
    // Window thread. Creates the calibrator on `metricas` (the primary screen when null) at the
    // base rate of 300 Hz and loads the scale. The event numbers start at 1.
    explicit TKinvex(std::shared_ptr<kinvex::MetricasDaTela> metricas = nullptr);
    // Window thread. Deletes the calibrator.
    virtual ~TKinvex();
    TKinvex(const TKinvex &) = delete;
    TKinvex &operator=(const TKinvex &) = delete;

    // Window thread. Gives the calibrator the open exam's counts per mV (the settings' default
    // when there is no exam, it cannot be read or it is 0) and copies its scale values.
    void RecarregaCalibracao();

    // Any thread. Samples per pixel at the current paper speed.
    float PegaEscalaDeDescarte() const { return EscalaDeDescarte.load(std::memory_order_relaxed); }
    // Window thread. Samples per pixel at `velocidade` mm/s at the current sampling rate; changes
    // nothing. Throws TObjetoNaoInstanciado before the sampling constants exist.
    float CalculaEscalaDeDescarte(float velocidade) const;
    // Window thread. Reloads the calibration, then sets the samples per pixel for `velocidade`
    // mm/s. Throws TObjetoNaoInstanciado before the sampling constants exist.
    void AlteraVelocidade(float velocidade);

    // Window thread. The copies taken by the last RecarregaCalibracao.
    float PegaTaxaAmplitudeVideo_Amostra() const { return TaxaAmplitudeVideo_Amostra; }
    float PegaPxPorCm_Altura() const { return PxPorCm_Altura; }
    float PegaPxPorCm_Largura() const { return PxPorCm_Largura; }
    float PegaLinhaDeBase() const { return LinhaDeBase; }

    // Window thread. The simulator flag.
    void AlteraSimulador(bool valor) { Simulador = valor; }
    bool PegaSimulador() const { return Simulador; }

    // Any thread. One entry in the application event log with the next event number; `tipo` is
    // the event type (4 information, 1 error); `mensagem` is 8-bit (Windows-1252) text.
    // Failures of the log are not reported.
    void RegistraEvento(const std::string &mensagem, int tipo);

    // The monitor calibrator, owned by this object.
    TNAXCalibradorMonitor *pCalibradorMonitor = nullptr;

private:
    std::atomic<float> EscalaDeDescarte{0};
    float TaxaAmplitudeVideo_Amostra = 0;
    float LinhaDeBase = 0;
    float PxPorCm_Altura = 0;
    float PxPorCm_Largura = 0;
    bool Simulador = false;
    std::atomic<int> ContadorEventos{1};
};

// The program's display scale; set and cleared by the exam monitor window. Window thread.
extern TKinvex *pKinvex;
