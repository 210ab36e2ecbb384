#pragma once
// TTangoRecepcao: the exchange state of the blood-pressure monitor and the assembly of its
// four-line replies. The monitor ends every line with LF and one more byte (CR); the byte after
// an LF is skipped whichever delivery brings it, a line keeps at most 64 bytes, and after every
// fourth line the reply is judged: the start-of-test reply ("INITR", "00000", "00000", "00000")
// makes the monitor ready in any step; the measurement reply ("0000T" and three value lines)
// in steps 1 and 2 gives the measurement. TTango owns one and feeds it the bytes its port
// receives; tests feed it byte strings directly. No widgets, no port.
//
// Threads: the window thread (the thread of the owning TTango) only. The callbacks run inside
// Recebe, on that thread.

#include <cstddef>
#include <functional>
#include <string>

// The monitor's state as the window sees it.
enum class TTangoStatus { Parado = 0, Aguardando_Initr = 1, Pronto = 2, Em_Teste = 3 };

class TTangoRecepcao {
public:
    // The exchange steps.
    static constexpr int EtapaParado = 0;          // idle or closed
    static constexpr int EtapaAguardandoInitr = 1; // waiting for the start-of-test reply
    static constexpr int EtapaMedindo = 2;         // a measurement was asked for
    static constexpr int EtapaPronto = 3;          // ready
    // The longest line kept; further bytes of a line are dropped.
    static constexpr std::size_t TamanhoMaximoLinha = 64;

    // Called when the monitor is ready.
    std::function<void()> Pronto;
    // Called with a measurement: systolic, diastolic, heart rate, then their status characters.
    std::function<void(int pas, int pad, int fc, char statusPas, char statusPad, char statusFC)> Medida;

    // Takes `count` received bytes in order and fires the callbacks of every reply they
    // complete. Never throws (a callback's own exception passes through).
    void Recebe(const char *dados, std::size_t count);
    void Recebe(const std::string &dados) { Recebe(dados.data(), dados.size()); }

    TTangoStatus Status() const { return Status_; }
    int Etapa() const { return Etapa_; }
    // Sets the state a command puts the monitor in.
    void Define(TTangoStatus status, int etapa)
    {
        Status_ = status;
        Etapa_ = etapa;
    }

    // The lines of the last reply (8-bit text), the line being assembled and the count of lines
    // received of the current reply.
    const std::string &Linha1() const { return Linhas[0]; }
    const std::string &Linha2() const { return Linhas[1]; }
    const std::string &Linha3() const { return Linhas[2]; }
    const std::string &Linha4() const { return Linhas[3]; }
    const std::string &LinhaAtual() const { return LinhaAtual_; }
    int LinhasRecebidas() const { return LinhasRecebidas_; }

private:
    void FimDeLinha();
    void RespostaCompleta();

    TTangoStatus Status_ = TTangoStatus::Parado;
    int Etapa_ = EtapaParado;
    std::string Linhas[4];
    std::string LinhaAtual_;
    int LinhasRecebidas_ = 0;
    bool PularProximo = false; // the byte after an LF is still to come
};
