#pragma once
// TRegistrosRitmo: a rhythm strip the rhythm review makes from the recorded rhythm (one
// channel, N samples, a note), stored as a new row of the rhythm-strip dataset (REGISTROSRITMO).
//
// Window thread only. The record owns its sample buffer; the data module must outlive it.

#include <QByteArray>
#include <cstdint>
#include <vector>

class TpDataModuleKinvexFirebird;

class TRegistrosRitmo {
public:
    // N samples (AmostrasPorBloco), all 0; the note empty.
    explicit TRegistrosRitmo(TpDataModuleKinvexFirebird &modulo);

    int FC = 0;
    int CanalRitmo = 0;    // 0 to 12
    int Sensibilidade = 0; // mm/mV
    int Minutos = 0;
    int Segundos = 0;
    int Fase = 0;
    QByteArray Nota; // 8-bit (Windows-1252); cut to 60 characters by Salva
    bool Filtro60Hz = false;
    bool FiltroMuscular = false;
    std::vector<std::int16_t> Amostras; // N samples, oldest first

    // Appends the strip as a new row (NumeroRegistro = the last row's + 1, 1 for the first),
    // posted and cached until the exam is applied. The dataset's current row is kept.
    void Salva();

private:
    TpDataModuleKinvexFirebird &modulo_;
};

// The rhythm review's record while that window is shown; null otherwise. Window thread.
extern TRegistrosRitmo *pRegistrosRitmo;
