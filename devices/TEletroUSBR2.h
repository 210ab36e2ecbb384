#pragma once
// TEletroUSBR2: the second-generation USB acquisition unit behind the USB bridge's device "0006"
// (unit type 2, 384 counts per mV). The unit calibrates itself and reports its calibration (nine
// zero levels and nine raw reference amplitudes) when asked. Each frame is 0x55 0xAA, a status
// word (bit 0 a pacemaker pulse, bits 1 to 11 the electrode contacts, 12 to 15 saturation) and
// one signed 16-bit sample of each of the nine channels sent (DI, DII, V1 to V6, CM5), all low
// byte first. Electrode reports come 1,200 frames after the object is made, then every 300.
// A silent link (more than 50 empty reads in a row) makes the parser reconnect the transport on
// the acquisition thread (command 130).
//
// Threads: as TEletro. The hand-shake and the commands run on the window thread; the parser on
// the acquisition thread. DetectarMarcapasso is written by the window, PulsoMarcapasso and
// ContadorMarcapasso by the parser, and the window's pacemaker timer reads the count.

#include "devices/TEletro.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class TEletroUSBR2 : public TEletro {
public:
    // Window thread. Looks for the unit of vendor id `idFabricante` on the USB bridge: Erro 100
    // when there is none. `relogio` as TEletro's (null: the process clock).
    explicit TEletroUSBR2(const std::string &idFabricante, int frequenciaRede = 60,
                          platform::timer::Clock *relogio = nullptr);
    // Window thread. The same unit over a transport of the caller's (owned from now on).
    TEletroUSBR2(std::unique_ptr<TCommEletro> transporte, int frequenciaRede, platform::timer::Clock *relogio);
    // Window thread. Stops the stream ("P", 1,000 ms) when a unit was found, stops the thread,
    // frees the transport.
    ~TEletroUSBR2() override;

    // Window thread. The hand-shake steps; Identifica and Calibra return at once when Erro is
    // non-zero. Identifica: "I" every 100 ms until "i" (else 60 after 1,500 ms), then "V" and
    // the firmware version (up to 10 bytes, up to the first zero; else 60 after 1,500 ms).
    // VerificaEco: "E" answered by "e", else 60 (also from a reconnection, on the acquisition
    // thread). Calibra: "T" and the unit's report of its calibration, each channel's gain making
    // its raw reference amplitude 328 counts; 90 with a message for bad data, 60 with a message
    // when no full report came within 20,000 ms.
    void Identifica() override;
    void VerificaEco() override;
    void Calibra() override;

    // Pacemaker indication wanted (window); a pulse reported by the unit (parser); sample sets
    // left to show the indication (parser; read by the window's timer).
    std::atomic<bool> DetectarMarcapasso{false};
    std::atomic<bool> PulsoMarcapasso{false};
    std::atomic<int> ContadorMarcapasso{0};

    static constexpr int LeiturasVaziasToleradas = 50;
    static constexpr int QuadrosAtePrimeiroRelatorio = 1200;
    static constexpr int QuadrosEntreRelatorios = 300;
    static constexpr int ConjuntosMarcapasso = 50;
    // The calibration: bytes in the unit's report, the gain numerator (328 × 2^16) and the
    // longest wait for the report.
    static constexpr int BytesCalibracao = 36;
    static constexpr int GanhoReferencia = 328 * 65536;
    static constexpr int LimiteCalibracaoMs = 20000;

protected:
    void ProcessaDados() override;
    void ComandoDaUnidade(int codigo) override;

private:
    void Status(std::uint16_t palavra);
    void Amostra(std::int16_t amostra);
    void PassoMarcapasso();
    // Calibration: one word of the report; false when it ended the calibration with an error.
    bool PalavraCalibracao(std::uint16_t palavra, int &posicao);
    void FalhaCalibracao(int erro, int texto);

    // Parser state: of this object, so a new unit object starts clean.
    struct TEstadoParser {
        std::uint8_t ByteBaixo = 0;
        int LeiturasVazias = 0;
        int ContagemRelatorio = QuadrosAtePrimeiroRelatorio;
        bool SaturacaoRelatada = false;
    } P;
};
