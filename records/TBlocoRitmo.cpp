/*
 * Turns a rhythm block into its fixed-size byte form and back. The constructor sizes Ritmo and
 * Media, and Codifica and Decodifica take their sample counts from those sizes, so a block must be
 * made with the same N and M as the bytes it reads. Both walk one pointer through the fields in
 * the same order: a field moved in one must move in the other, and a change of size must also
 * reach TamanhoBloco.
 */
#include "records/TBlocoRitmo.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr int C = records::NumeroCanais;

template <typename T> char *Poe(char *p, T valor)
{
    // The Qt conversion needs no alignment of p, which matters for CanalRitmo: it follows two
    // single bytes, at S + 294.
    qToLittleEndian<T>(valor, p);
    return p + sizeof(T);
}

template <typename T> const char *Tira(const char *p, T &valor)
{
    valor = qFromLittleEndian<T>(p);
    return p + sizeof(T);
}

template <typename T, std::size_t K> char *PoeArray(char *p, const std::array<T, K> &a)
{
    qToLittleEndian<T>(a.data(), qsizetype(K), p);
    return p + K * sizeof(T);
}

template <typename T, std::size_t K> const char *TiraArray(const char *p, std::array<T, K> &a)
{
    qFromLittleEndian<T>(p, qsizetype(K), a.data());
    return p + K * sizeof(T);
}

} // namespace

TBlocoRitmo::TBlocoRitmo(int amostrasPorBloco, int amostrasPorMedia)
    : N(amostrasPorBloco), M(amostrasPorMedia), Ritmo(std::size_t(C) * std::size_t(amostrasPorBloco)),
      Media(std::size_t(C) * std::size_t(amostrasPorMedia))
{
}

qsizetype TBlocoRitmo::TamanhoBloco(int amostrasPorBloco, int amostrasPorMedia)
{
    // 26 is 13 channels x 2 bytes; 298 is 208 + 16 + 52 + 16 + 2 + 4. With N = 100 and M = 10:
    // 2600 + 260 + 298 = 3158.
    return 26 * qsizetype(amostrasPorBloco) + 26 * qsizetype(amostrasPorMedia) + 298;
}

void TBlocoRitmo::Codifica(char *p) const
{
    qToLittleEndian<std::int16_t>(Ritmo.data(), qsizetype(Ritmo.size()), p);
    p += Ritmo.size() * 2;
    qToLittleEndian<std::int16_t>(Media.data(), qsizetype(Media.size()), p);
    p += Media.size() * 2;
    p = PoeArray(p, AmpR);
    p = PoeArray(p, PTJ);
    p = PoeArray(p, NivelST);
    p = PoeArray(p, InclST);
    p = Poe(p, Fase);
    p = Poe(p, NumeroEstagio);
    p = Poe(p, Velocidade);
    p = Poe(p, Elevacao);
    p = PoeArray(p, Sensibilidade);
    p = Poe(p, Minutos);
    p = Poe(p, Segundos);
    p = Poe(p, SegundosTotal);
    p = Poe(p, FC);
    *p++ = Filtro60Hz ? 1 : 0;
    *p++ = FiltroMuscular ? 1 : 0;
    Poe(p, CanalRitmo);
}

void TBlocoRitmo::Decodifica(const char *p)
{
    qFromLittleEndian<std::int16_t>(p, qsizetype(Ritmo.size()), Ritmo.data());
    p += Ritmo.size() * 2;
    qFromLittleEndian<std::int16_t>(p, qsizetype(Media.size()), Media.data());
    p += Media.size() * 2;
    p = TiraArray(p, AmpR);
    p = TiraArray(p, PTJ);
    p = TiraArray(p, NivelST);
    p = TiraArray(p, InclST);
    p = Tira(p, Fase);
    p = Tira(p, NumeroEstagio);
    p = Tira(p, Velocidade);
    p = Tira(p, Elevacao);
    p = TiraArray(p, Sensibilidade);
    p = Tira(p, Minutos);
    p = Tira(p, Segundos);
    p = Tira(p, SegundosTotal);
    p = Tira(p, FC);
    // Whatever is not zero reads as true, though Codifica writes just 0 or 1.
    Filtro60Hz = *p++ != 0;
    FiltroMuscular = *p++ != 0;
    Tira(p, CanalRitmo);
}
