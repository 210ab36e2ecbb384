#pragma once
// TBlocoRitmo: one block of the recorded rhythm, as the rhythm temporary file RITKVX.TMP and
// the RITMO rows hold it: N samples of each of the 13 channels, the averaged beat of each
// channel (M samples) when the block ended, and the block's context. The file is little-endian
// without padding: a 4-byte exam number, then blocks of TamanhoBloco(N, M) bytes:
//   0            13 x N int16   samples, channel 0 first, each channel oldest first
//   26N          13 x M int16   averaged beats, channel 0 first
//   S = 26N+26M  13 float32 AmpR, 13 PTJ, 13 NivelST, 13 InclST
//   S + 208      int32 Fase, int32 NumeroEstagio, float32 Velocidade, float32 Elevacao
//   S + 224      13 int32 Sensibilidade
//   S + 276      int32 Minutos, Segundos, SegundosTotal, FC
//   S + 292      uint8 Filtro60Hz, uint8 FiltroMuscular, int32 CanalRitmo   (S + 298: end)
//
// Any thread; a plain value owned by whoever holds it.

#include "records/BlobsAmostras.h"

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <vector>

struct TBlocoRitmo {
    // Makes the buffers for N samples per channel and M samples per beat, every value 0.
    TBlocoRitmo(int amostrasPorBloco = 0, int amostrasPorMedia = 0);

    int N = 0; // samples per channel
    int M = 0; // samples per averaged beat
    std::vector<std::int16_t> Ritmo; // 13 x N, channel c from c x N
    std::vector<std::int16_t> Media; // 13 x M, channel c from c x M
    records::TMedidasCanais AmpR{}, PTJ{}, NivelST{}, InclST{};
    std::int32_t Fase = 0;
    std::int32_t NumeroEstagio = 0;
    float Velocidade = 0;
    float Elevacao = 0;
    std::array<std::int32_t, records::NumeroCanais> Sensibilidade{};
    std::int32_t Minutos = 0;
    std::int32_t Segundos = 0;
    std::int32_t SegundosTotal = 0;
    std::int32_t FC = 0;
    bool Filtro60Hz = false;
    bool FiltroMuscular = false;
    std::int32_t CanalRitmo = 0;

    std::int16_t *Canal(int canal) { return Ritmo.data() + qsizetype(canal) * N; }
    const std::int16_t *Canal(int canal) const { return Ritmo.data() + qsizetype(canal) * N; }
    std::int16_t *MediaCanal(int canal) { return Media.data() + qsizetype(canal) * M; }
    const std::int16_t *MediaCanal(int canal) const { return Media.data() + qsizetype(canal) * M; }

    // Bytes of one block in the file: 26N + 26M + 298.
    static qsizetype TamanhoBloco(int amostrasPorBloco, int amostrasPorMedia);
    // Writes the block's TamanhoBloco(N, M) bytes at `destino`.
    void Codifica(char *destino) const;
    // Reads the block from TamanhoBloco(N, M) bytes at `origem` (N and M as made).
    void Decodifica(const char *origem);
};

// File offset of block k: 4 + k x TamanhoBloco.
inline qint64 PosicaoBloco(qint64 bloco, int amostrasPorBloco, int amostrasPorMedia)
{
    return 4 + bloco * TBlocoRitmo::TamanhoBloco(amostrasPorBloco, amostrasPorMedia);
}
