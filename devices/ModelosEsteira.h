#pragma once
// The supported treadmills: one row per model, the index being the model number everywhere
// (settings, driver, simulator). Each row holds the list text the settings dialog shows, the
// speed and grade limits, the line the port is set to and how the driver commands the belt.
// Any thread; constant data, no widgets.

#include "platform/serial/TVaComm.h"

#include <array>

namespace esteira {

// How the driver talks to a model; the frame layouts live with each family.
enum class TFamilia {
    Nenhuma, // no model selected yet: requests are stored, nothing is sent
    A,  // binary state frame sent periodically (models 0 to 4)
    B5, // ASCII digit frames with an acknowledgement (model 5)
    B6, // ASCII digit frames with a start/stop handshake (model 6)
    C3, // STX letter frames, 3 bytes (model 7)
    C4, // STX letter frames, 4 bytes, with status replies (model 10)
    D,  // queued frames (model 8)
    E,  // queued frames (model 9)
};

struct TModeloEsteira {
    const char *Texto; // list text, 8-bit
    float VelocidadeMaxima; // km/h
    float VelocidadeMinima;
    float InclinacaoMaxima; // %
    float InclinacaoMinima;
    int Baud;
    platform::serial::TVaParity Paridade;
    bool DtrRts;           // DTR and RTS enabled when the port opens
    bool TratadorRecepcao; // a receive handler is installed
    int PeriodoComando;    // command-timer period in ms; 0: no command timer
    int PeriodoResposta;   // reply-timer period in ms; 0: no reply timer
    TFamilia Familia;
};

inline constexpr int NumeroModelos = 11;

// The model the driver holds until one is selected.
inline constexpr int ModeloNenhum = -1;
inline constexpr float VelocidadeMaximaPadrao = 10.0f;
inline constexpr float InclinacaoMaximaPadrao = 26.0f;

using platform::serial::TVaParity;

inline constexpr std::array<TModeloEsteira, NumeroModelos> Modelos{{
    {"KT - 10 km/h", 10.0f, 1.5f, 26.0f, 0, 9600, TVaParity::None, true, false, 165, 0, TFamilia::A},
    {"KT - 12 km/h", 12.0f, 1.5f, 26.0f, 0, 9600, TVaParity::None, true, false, 165, 0, TFamilia::A},
    {"KT - 16 km/h", 16.0f, 1.5f, 26.0f, 0, 9600, TVaParity::None, true, false, 165, 0, TFamilia::A},
    {"KT - ATL", 24.0f, 1.5f, 26.0f, 0, 9600, TVaParity::None, true, false, 165, 0, TFamilia::A},
    {"KT - SATL", 30.0f, 1.5f, 26.0f, 0, 9600, TVaParity::None, true, false, 165, 0, TFamilia::A},
    {"EG700X", 16.04f, 0, 25.0f, 0, 4800, TVaParity::None, true, true, 500, 0, TFamilia::B5},
    {"Trackmaster", 19.2f, 2.4f, 22.0f, 0, 9600, TVaParity::None, true, true, 0, 0, TFamilia::B6},
    {"Palvera", 18.0f, 1.5f, 26.0f, 0, 9600, TVaParity::Even, true, true, 1000, 0, TFamilia::C3},
    {"RT300 Pro", 25.0f, 1.5f, 25.0f, 0, 4800, TVaParity::Even, true, true, 0, 1500, TFamilia::D},
    {"KR - 320", 20.0f, 0.5f, 20.0f, 0, 4800, TVaParity::None, true, true, 0, 1500, TFamilia::E},
    {"Palvera 300", 18.0f, 1.5f, 26.0f, 0, 9600, TVaParity::None, false, true, 1000, 0, TFamilia::C4},
}};

// A model number that indexes the table.
constexpr bool ModeloValido(int modelo) { return modelo >= 0 && modelo < NumeroModelos; }

} // namespace esteira
