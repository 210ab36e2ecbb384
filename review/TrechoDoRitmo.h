#pragma once
// What the rhythm review makes of its selection (one block length of rhythm, in up to three
// pieces of consecutive blocks): the samples gathered through the rhythm reader, the time of the
// selection's end, and the two records cut from it: the one-lead rhythm strip (a REGISTROSRITMO
// row through TRegistrosRitmo) and the ECG strip record (a REGISTROS row slotted into time
// order, laid out like the records the acquisition makes).
//
// Window thread only: the reader and the datasets belong to it. Results are values owned by the
// caller; the reader, the module and the settings are only used during the call.

#include "records/BlobsAmostras.h"

#include <QString>

#include <span>
#include <vector>

class TCalculoVO2;
class TConfiguracoesGerais;
class TRegistrosRitmo;
class TRitmoOffLine;
class TpDataModuleKinvexFirebird;

// One piece of the selection: the stretch of one block that a segment of the review highlights.
struct TPecaDoTrecho {
    int Bloco = 0;
    int Inicio = 0;              // the segment's first sample in its block
    int InicioDestaque = 0;      // the piece's first sample, counted from the segment's first
    int ComprimentoDestaque = 0; // the piece's samples
    // The context of its block as the segment shows it.
    int Fase = 0;
    int Minutos = 0;
    int Segundos = 0;
    int SegundosTotal = 0;
};

// The time of the selection's end, from its first and last pieces.
struct TTempoDoTrecho {
    int Fase = 0;
    int Minutos = 0;
    int Segundos = 0;
    int SegundosTotal = 0;
    // The phase clock restarted inside the last piece's block: phase and time come from the
    // first piece.
    bool Reiniciado = false;
};
TTempoDoTrecho TempoDoTrecho(const TPecaDoTrecho &primeira, const TPecaDoTrecho &ultima, int amostrasPorBloco,
                             int amostragem);

// The stage, speed (or load) and grade of the block each piece was read from.
struct TBlocoDaPeca {
    int NumeroEstagio = 0;
    float Velocidade = 0;
    float Elevacao = 0;
};

struct TAmostrasDoTrecho {
    // N samples per channel, the pieces one after the other, the rest 0. One lead: one run,
    // each piece from its own block's rhythm channel; all leads: the 13 channels.
    std::vector<records::TAmostras> Canais;
    std::vector<TBlocoDaPeca> Blocos; // one per piece, in order
};

// Reads each piece's block in order and appends its selected samples (a piece's range is kept
// inside its block and the whole inside N). False as soon as a block cannot be read; the
// reader then holds no usable block. After a success the reader holds the last piece's block.
bool LeTrecho(TRitmoOffLine &leitor, std::span<const TPecaDoTrecho> pecas, bool todosOsCanais,
              TAmostrasDoTrecho &trecho);

// The one-lead rhythm strip of the selection, filled into `registro` and appended through its
// Salva. False (nothing stored) when a block cannot be read.
bool GravaRegistroRitmo(TRitmoOffLine &leitor, TRegistrosRitmo &registro, std::span<const TPecaDoTrecho> pecas,
                        const QString &nota);

// The text of a record's stage: the rest manoeuvres and phases by name (-8 to -2); a stage of
// the treadmill as "4,2 mph  16,0 %" (speed unit 0) or "6,8 km/h  16,0 %"; on another ergometer
// the load as "100 W"; below -8 and -1 nothing.
QString NomeDoEstagio(int estagio, bool esteira, int unidadeVelocidade, float velocidade, float elevacao);

// Makes room for a record at `segundosTotal` in the exam's ECG records: walking back from the
// last, every record not earlier than it moves up one number (the last first, so no two rows
// ever share a number); the first record is examined too. Returns the new record's number.
int AbreLugarNoTempo(TpDataModuleKinvexFirebird &modulo, int segundosTotal);

// What an ECG record cut from the selection takes besides the rhythm.
struct TCorteDeRegistro {
    int Tipo = 0;             // 0 short, 1 long
    int NumeroDerivacoes = 0; // the exam's: 3, 12 or 13
    QString Nota;
    const TConfiguracoesGerais *Configuracoes = nullptr;
    const TCalculoVO2 *CalculoVO2 = nullptr; // none: Vo2 and Met stay null
};

// The ECG strip record of the selection appended to the exam's records in its place in time.
// False when nothing was stored: a lead count that gives no record layout (after telling the
// user) or a block that cannot be read. Database errors go to the error window.
bool GravaRegistroDoTrecho(TpDataModuleKinvexFirebird &modulo, TRitmoOffLine &leitor,
                           std::span<const TPecaDoTrecho> pecas, const TCorteDeRegistro &corte);
