#pragma once
// The frames of the treadmill families A, B and C, byte by byte: what the driver writes and what
// the simulator decodes. Any thread; pure functions, results owned by the caller. No widgets.

#include <array>
#include <cstdint>
#include <vector>

namespace esteira {

using TQuadro = std::vector<std::uint8_t>;

inline constexpr std::uint8_t CabecalhoA = 0xA0;
inline constexpr std::uint8_t ResetKT = 0xAA;       // reset of models 0 to 4 and 6
inline constexpr std::uint8_t VelocidadeB = 0xA3;   // family B speed frame
inline constexpr std::uint8_t InclinacaoB = 0xA4;   // family B grade frame
inline constexpr std::uint8_t ResetEG700X = 0xA1;   // model 5 reset
inline constexpr std::uint8_t ConsultaTM = 0xC0;    // model 6 status query
inline constexpr std::uint8_t PartidaTM = 0xA1;     // model 6 start belt
inline constexpr std::uint8_t ParadaTM = 0xA2;      // model 6 stop belt
inline constexpr std::uint8_t RespostaPartidaTM = 0xB1;
inline constexpr std::uint8_t RespostaParadaTM = 0xB2;
inline constexpr std::uint8_t ProntaTM = '1';       // status: stopped and ready
inline constexpr std::uint8_t AndandoTM = '3';      // status: belt moving

// Family A speed code units per km/h: 15 for models 0 to 2, 10 for models 3 to 5.
int UnidadesPorKmhA(int modelo);
// The grade byte in half-percent units: truncation of (grade x 2 + 0.5), kept within a byte.
std::uint8_t ByteInclinacaoA(float grau);
// The state frame: 0xA0, speed code (low 8 bits; model 4: high byte, low byte), grade byte.
TQuadro QuadroA(int modelo, int codigoVelocidade, std::uint8_t byteInclinacao);

// Model 5: 0xA3 + tenths of a mile per hour, 0xA4 + tenths of a percent, four digits each.
int DecimosMphB5(float kmh);
int DecimosB5(float grau);
TQuadro QuadroVelocidadeB5(float kmh);
TQuadro QuadroInclinacaoB5(float grau);

// Model 6 (and the queued families): '0', tens, units and tenths of a value cut (not rounded)
// in tenths, floor(v x 10 + 0.0001), so 8.2 gives "0082" and 12.56 gives "0125".
std::array<std::uint8_t, 4> DigitosCortados(float valor);
TQuadro QuadroB6(std::uint8_t comando, float valor);

// Four ASCII digits of 0..9999 (outside: clamped).
std::array<std::uint8_t, 4> QuatroDigitos(int valor);
// The value of four ASCII digits; -1 when one is not a digit.
int ValorDigitos(const std::uint8_t *digitos);

// Family C: STX, a letter, the value (model 7: one byte; model 10: two, big-endian).
inline constexpr std::uint8_t InicioC = 0x02;
inline constexpr std::uint8_t VelocidadeC = 'Q';
inline constexpr std::uint8_t InclinacaoC = 'R';
inline constexpr std::uint8_t ResetC = 'T';        // stop and reset; model 10: status request
inline constexpr std::uint8_t LubrificaC = 'L';    // model 10: start a lubrication cycle
inline constexpr std::uint8_t ReservatorioC = 'l'; // model 10: the silicone reservoir refilled
inline constexpr std::uint8_t AckC = 0x06;
inline constexpr std::uint8_t NakC = 0x15;
inline constexpr std::uint8_t SiliconeBaixoC = 0x10; // status bit of a 'T' reply
inline constexpr int TamanhoRespostaC4 = 5;          // a model-10 reply is complete here

// Model 7 speed code: 0 for 0 km/h, else truncation of ((min(v, 21) - 1.5) x 10 + 1.5), so
// 1.5 km/h is 1 and each unit 0.1 km/h.
int CodigoVelocidadeC3(float kmh);
// Model 7 grade code (grade limited to 0..26, n its whole part, f the fraction): up to 25 %,
// n when f <= 0.49, else 26 + n; above 25 %, 51 when f > 0.49, else 52.
int CodigoInclinacaoC3(float grau);
// The grade a model-7 code stands for (the treadmill's side): 0..25 whole, 26..51 the half
// above code - 26, 52 is 26 %; -1 outside.
double InclinacaoDoCodigoC3(int codigo);
TQuadro QuadroC3(std::uint8_t letra, std::uint8_t valor);
// Model 10 value: truncation of (v x 10 + 0.5), kept within 16 bits.
int ValorC4(float valor);
TQuadro QuadroC4(std::uint8_t letra, int valor);

} // namespace esteira
