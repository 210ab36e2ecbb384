#include "devices/TLeitorCadencia.h"

std::optional<int> TLeitorCadencia::Recebe(std::uint8_t byte)
{
    if (Estado_ == EsperaInicio) {
        if (byte == 'B') {
            Quadro[0] = byte;
            Posicao = 1;
            Estado_ = Coletando;
        }
        return std::nullopt;
    }
    Quadro[Posicao++] = byte;
    if (Posicao < TamanhoQuadro)
        return std::nullopt;
    Estado_ = EsperaInicio;
    Posicao = 0;
    int cadencia = 0;
    for (int i = 1; i <= 3; ++i) {
        // A garbled digit would read as a cadence of thousands: the frame is not used.
        if (Quadro[i] < '0' || Quadro[i] > '9')
            return std::nullopt;
        cadencia = cadencia * 10 + (Quadro[i] - '0');
    }
    return cadencia;
}

void TLeitorCadencia::Reinicia()
{
    Estado_ = EsperaInicio;
    Posicao = 0;
}
