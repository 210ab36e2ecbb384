#pragma once
// What a strip record's row (Registros) is made of: the exam window's part, written when the
// record is asked for, and the acquisition unit's snapshot, written into the same row when it
// comes. TExame::NovoRegistro and TExame::GravaSinalDoRegistro write them. Values; any thread.
// TSinalDoRegistro's blobs are views: whoever fills them keeps the bytes alive until written.

#include "records/BlobsAmostras.h"

#include <QDateTime>
#include <QString>
#include <QTime>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// What the window knows when a record is asked for.
struct TNovoRegistro {
    int Numero = 0;             // NumeroRegistro
    int Tipo = 0;               // TipoRegistro: 0 short, 1 long, 2 rest
    int Minutos = 0;            // the chronometer's minutes and seconds
    int Segundos = 0;
    QTime Tempo;                // the chronometer as hours, minutes and seconds
    int SegundosTotal = 0;
    int Fase = 0;
    float Velocidade = 0;       // VelocidadeErgometro: speed or load
    float Elevacao = 0;         // ElevacaoErgometro: grade or cadence
    int Estagio = 0;
    QString EstagioNome;
    QDateTime DataHora;
    std::optional<float> Vo2;   // in exercise only: Vo2, and Met from it
    int CanalRitmo = 0;
    QString Nota;
    std::array<int, records::NumeroCanais> Sensibilidade{};  // per channel; one byte each in the row
    std::array<std::uint32_t, records::NumeroCanais> Cores{}; // paper colours, four bytes each, low first
};

// The unit's snapshot of the record.
struct TSinalDoRegistro {
    int Fc = 0;
    bool FiltroMuscular = false;
    bool FiltroRede = false;
    records::TMedidasCanais InclST{}, NivelST{}, NivelPTJ{}, AmplR{};
    int CanalTendencia = 1;     // the channel whose measures fill the *Ritmo columns
    int Velocidade = 25;        // mm/s
    std::span<const std::uint8_t> Amostras; // the two blobs, as stored
    std::span<const std::uint8_t> Medias;
    int ComprimentoMedias = 0;
};
