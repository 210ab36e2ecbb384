#pragma once
// Codecs of the sample and measure blobs stored in the exam tables: strip records (REGISTROS),
// rhythm strips (REGISTROSRITMO), the recorded rhythm (RITMO) and the exam trends
// (ERGOMETRIAS). Every blob is little-endian with no header, length field or padding; its
// layout follows from the row's other columns and from N (AmostrasPorBloco) and M
// (AmostrasPorMedia). Samples are signed 16-bit device counts, measures IEEE 754 single floats.
//
// Any thread; pure functions. Results are new values owned by the caller. A blob whose length
// does not match its layout, or a layout argument out of range, throws EBlobInvalido and yields
// nothing: a stored blob is never read partly.

#include <QByteArray>

#include <array>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace records {

// Channels of the acquisition, numbered 0 to 12.
inline constexpr int NumeroCanais = 13;

// A blob does not have the length its layout asks for, or the layout cannot be built.
class EBlobInvalido : public std::exception {
public:
    // message: 8-bit (Windows-1252) text.
    explicit EBlobInvalido(std::string message) : Mensagem(std::move(message)) {}
    // The message; owned by the exception.
    const char *what() const noexcept override { return Mensagem.c_str(); }

private:
    std::string Mensagem;
};

// One channel's run of samples in time order, oldest first.
using TAmostras = std::vector<std::int16_t>;
// One run per channel, indexed by channel; a channel a record does not hold stays empty.
using TAmostrasCanais = std::array<TAmostras, NumeroCanais>;
// One measure (R amplitude, J-point level, ST level or ST slope) of each channel.
using TMedidasCanais = std::array<float, NumeroCanais>;
// The sensitivity of each channel in mm/mV (5, 10 or 20).
using TSensibilidadesCanais = std::array<std::uint8_t, NumeroCanais>;
// The paper trace colour of each channel, Windows colour values 0x00BBGGRR.
using TCoresCanais = std::array<std::int32_t, NumeroCanais>;

// The averaged beats of a strip record (column Medias).
struct TMediasRegistro {
    // The beat of each channel the record holds, indexed by channel.
    TAmostrasCanais Canal;
    // 12-channel records only: the beat of the monitor's ST-trend channel, stored after the
    // twelve channels. Empty otherwise, and ignored when coding other records.
    TAmostras CanalTendenciaST;
};

// --- REGISTROS ---------------------------------------------------------------------------

// The channels a strip record of `numeroCanais` channels holds, in the order of its blobs:
// 13 → 0 to 12, 12 → 0 to 11, 3 → 0, 1 and 6. Throws EBlobInvalido for any other count.
std::span<const int> CanaisDoRegistro(int numeroCanais);

// Bytes of the Amostras blob: C runs of N samples.
qsizetype TamanhoAmostrasRegistro(int numeroCanais, int amostrasPorBloco);
// Bytes of the Medias blob: 13 beats of M samples (C = 13 or 12), 3 beats (C = 3).
qsizetype TamanhoMediasRegistro(int numeroCanais, int amostrasPorMedia);

// Amostras: the runs of the channels the record holds, one after the other. Every held
// channel must have exactly N samples; other channels are ignored.
QByteArray CodificaAmostrasRegistro(const TAmostrasCanais &amostras, int numeroCanais,
                                    int amostrasPorBloco);
TAmostrasCanais DecodificaAmostrasRegistro(const QByteArray &blob, int numeroCanais,
                                           int amostrasPorBloco);

// Medias: the beats of the channels the record holds, plus the ST-trend channel's beat for a
// 12-channel record. Every beat must have exactly M samples.
QByteArray CodificaMediasRegistro(const TMediasRegistro &medias, int numeroCanais,
                                  int amostrasPorMedia);
TMediasRegistro DecodificaMediasRegistro(const QByteArray &blob, int numeroCanais,
                                         int amostrasPorMedia);

// AmplR, NivelPTJ, NivelST, InclST: 13 float32, channels 0 to 12 (52 bytes), whatever C is.
QByteArray CodificaMedidas(const TMedidasCanais &medidas);
TMedidasCanais DecodificaMedidas(const QByteArray &blob);

// Sensibilidade: 13 unsigned bytes, channels 0 to 12.
QByteArray CodificaSensibilidades(const TSensibilidadesCanais &sensibilidades);
TSensibilidadesCanais DecodificaSensibilidades(const QByteArray &blob);

// Cores: 13 int32, channels 0 to 12 (52 bytes).
QByteArray CodificaCores(const TCoresCanais &cores);
TCoresCanais DecodificaCores(const QByteArray &blob);

// --- REGISTROSRITMO and RITMO ---------------------------------------------------------------

// One channel's run of exactly `amostras` int16 samples, oldest first: REGISTROSRITMO.Amostra
// and RITMO.Ritmo_1 to Ritmo_13 (N samples), RITMO.Media_1 to Media_13 (M samples).
QByteArray CodificaCorrida(const TAmostras &corrida, int amostras);
TAmostras DecodificaCorrida(const QByteArray &blob, int amostras);

// --- ERGOMETRIAS trends ---------------------------------------------------------------------

// AmostrasFC: int32 heart rates, one per 15 s of exercise and recovery. Any multiple of 4
// bytes; an empty (or null) blob is an empty trend.
QByteArray CodificaTendenciaFC(const std::vector<std::int32_t> &fc);
std::vector<std::int32_t> DecodificaTendenciaFC(const QByteArray &blob);

// AmostrasST: float32 ST levels in mV, one per 15 s; the same rules as AmostrasFC.
QByteArray CodificaTendenciaST(const std::vector<float> &st);
std::vector<float> DecodificaTendenciaST(const QByteArray &blob);

} // namespace records
