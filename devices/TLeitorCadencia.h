#pragma once
// TLeitorCadencia: the cycle ergometer's cadence frames, byte by byte. A frame is 'B', the
// cadence in rpm as three ASCII digits and three bytes that carry nothing. Bytes before a 'B'
// are skipped; a frame whose cadence bytes are not all digits is dropped whole and reading
// resumes at the next 'B'.
//
// Threads: used by one thread at a time (the ergometer's reader); returns values.

#include <array>
#include <cstdint>
#include <optional>

class TLeitorCadencia {
public:
    // Reading states.
    static constexpr int EsperaInicio = 10; // waiting for the 'B'
    static constexpr int Coletando = 20;    // collecting the frame
    static constexpr int TamanhoQuadro = 7;

    // Takes one byte; returns the cadence (0..999 rpm) when the byte completes a good frame.
    std::optional<int> Recebe(std::uint8_t byte);
    // Drops a frame begun and waits for the next 'B'.
    void Reinicia();
    int Estado() const { return Estado_; }

private:
    int Estado_ = EsperaInicio;
    int Posicao = 0;
    std::array<std::uint8_t, TamanhoQuadro> Quadro{};
};
