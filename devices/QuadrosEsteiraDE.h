#pragma once
// The frames of the queued treadmill families, byte by byte: what the driver writes and what
// the simulator decodes and answers. Any thread; pure functions, results owned by the caller.
// No widgets.
//   D (model 8): 0x33, address, command, length n, n data bytes, XOR of every byte before.
//   E (model 9): ';' '2', command, payload, two checksum digits, ':' (the driver adds one 0x00
//   after each frame it writes; replies have none).

#include "devices/QuadrosEsteira.h"

#include <array>
#include <cstdint>
#include <string>

namespace esteira {

inline constexpr std::uint8_t InicioD = 0x33;
inline constexpr std::uint8_t EnderecoEsteiraD = 0x02; // the treadmill's address
inline constexpr std::uint8_t EnderecoRespostaD = 0x01; // the address of its replies
inline constexpr std::uint8_t VelocidadeInclinacaoD = 0x70;
inline constexpr std::uint8_t ParadaD = 0x80;
inline constexpr std::uint8_t ResetD = 0x10;
inline constexpr std::uint8_t AckD = 0x06;
inline constexpr std::uint8_t NakD = 0x15;
inline constexpr int TamanhoAckD = 7;
inline constexpr int TamanhoNakD = 6;

// The XOR of `n` bytes.
std::uint8_t XorD(const std::uint8_t *bytes, std::size_t n);
// A whole frame: start, address, command, length, data, XOR.
TQuadro QuadroD(std::uint8_t endereco, std::uint8_t comando, const TQuadro &dados);
// Speed code: 0 for 0 km/h, else truncation of ((min(v, 25.5) - 1.5) x 10 + 1), taken from the
// value in tenths (floor(v x 10 + 0.0001)) so 2.3 km/h gives 9, not the 8 of its binary float.
std::uint8_t CodigoVelocidadeD(float kmh);
// Grade code: whole percent (with the same tolerance), within 0..25.
std::uint8_t CodigoInclinacaoD(float grau);

inline constexpr std::uint8_t InicioE = ';';
inline constexpr std::uint8_t EnderecoE = '2';
inline constexpr std::uint8_t FimE = ':';
inline constexpr std::uint8_t VelocidadeE = 'V';
inline constexpr std::uint8_t InclinacaoE = 'E';

// The two checksum digits of the bytes [first, last): their sum modulo 256 as three digits,
// of which the last two.
std::array<std::uint8_t, 2> ChecksumE(const std::uint8_t *first, const std::uint8_t *last);
// ';' '2' + command and payload + checksum + ':' (no trailing 0x00).
TQuadro QuadroE(const std::string &comandoEPayload);
// The four digits of FormatFloat("000.0", v) without its decimal separator (12.5 -> "0125");
// the value is kept within 0..999.9.
std::string DigitosE(float valor);
// The frames the driver writes, each followed by one 0x00: start "GO", stop "ST", speed 'V'
// and grade 'E' with DigitosE.
TQuadro QuadroPartidaE();
TQuadro QuadroParadaE();
TQuadro QuadroVelocidadeE(float kmh);
TQuadro QuadroInclinacaoE(float grau);
// A whole reply is valid: ';' first, ':' last, and the two bytes before ':' the checksum of
// the bytes from the second to the fourth-last.
bool RespostaValidaE(const std::uint8_t *bytes, std::size_t n);

} // namespace esteira
