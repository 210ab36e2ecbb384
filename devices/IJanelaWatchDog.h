#pragma once
// IJanelaWatchDog: what the acquisition watchdog reaches of the main window. The main window
// implements it and gives itself to the watchdog it creates; tests give a small window of their
// own. Every member is called on the window thread, from inside the watchdog's check, and may
// run window messages (PararAquisicao may show boxes and wait).

#include "platform/canvas/Colors.h"

class TEletro;

class IJanelaWatchDog {
public:
    virtual ~IJanelaWatchDog() = default;

    // The current acquisition unit (pEletro), or null when there is none. Owned by the window.
    virtual TEletro *Eletro() const = 0;
    // Minutes since local midnight, 0..1439 (TpJanelaMonitorECG::MinutosDoDia).
    virtual int MinutosDoDia() const = 0;
    // Whether the patient dialog exists (pFrmPaciente2 not null): an open patient dialog counts
    // as user activity.
    virtual bool FichaPacienteAberta() const = 0;
    // Whether the settings check box pCheckBoxPararInativo ("Parar após tempo de inatividade")
    // is ticked.
    virtual bool PararAposInatividade() const = 0;
    // Stops acquisition (TpJanelaMonitorECG::PararAquisicao).
    virtual void PararAquisicao() = 0;
    // Releases the monitoring button pSpeedButtonMonitor when it is down, without running its
    // click action.
    virtual void SoltaBotaoMonitor() = 0;
    // Colours both link-quality panels, pPanelQualidadeSinalBarraLateral and
    // pPanelQualidadeSinalBarraSuperior (clGreen or clRed).
    virtual void CorQualidadeSinal(platform::canvas::TColor cor) = 0;
    // The unit's data stopped (lost link, before the reconnection): what the screen shows as
    // live (heart rate, its gauges, the measures) goes blank until the unit's next measurement.
    virtual void DadosInterrompidos() {}
};
