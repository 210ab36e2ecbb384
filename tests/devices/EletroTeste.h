#pragma once
// A test acquisition unit: a transport fed by the test and a unit class whose parser reads
// sample sets of nine little-endian int16 (channels 0, 1 and 6 to 12). Tests either run the real
// thread over the transport or drive the per-sample work directly on the test thread.

#include "devices/IRitmoOnLine.h"
#include "devices/TCommEletro.h"
#include "devices/TEletro.h"
#include "platform/ui/MessageNumbers.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// Test-only access: drops the sampling constants so that each test chooses its own.
struct TValoresProporcionaisAAmostragemTestHook {
    static void Descarta()
    {
        using T = TValoresProporcionaisAAmostragem;
        const std::lock_guard<std::mutex> lock(T::fCriacao);
        delete T::fInstancia.exchange(nullptr);
    }
};

namespace testedevices {

inline constexpr int CanaisEnviados[9] = {0, 1, 6, 7, 8, 9, 10, 11, 12};

// Bytes queued by the test, read by the acquisition thread.
class TCommEletroTeste : public TCommEletro {
public:
    int Abre() override { Handle = 1; return resultadoAbre; }
    int Fecha() override { Handle = -1; return 0; }
    int LimpaBuffers(bool, bool) override { return 0; }
    int Purga() override { return 0; }
    int Le(void *buffer, unsigned quantidade, unsigned *lidos, void *) override
    {
        std::lock_guard<std::mutex> trava(mutex);
        unsigned n = 0;
        auto *destino = static_cast<std::uint8_t *>(buffer);
        while (n < quantidade && !bytes.empty()) {
            destino[n++] = bytes.front();
            bytes.pop_front();
        }
        *lidos = n;
        return 0;
    }
    int Escreve(const void *, unsigned quantidade, unsigned *escritos, void *) override
    {
        *escritos = quantidade;
        return 0;
    }
    int EnviaByte(char) override { return 0; }
    int Reconecta() override { return 0; }
    int BytesNaFila(unsigned *quantidade, unsigned *status) override
    {
        std::lock_guard<std::mutex> trava(mutex);
        *quantidade = unsigned(bytes.size());
        *status = 0;
        return 0;
    }
    // Test thread: one sample set.
    void Coloca(const std::array<std::int16_t, 9> &conjunto)
    {
        std::lock_guard<std::mutex> trava(mutex);
        for (std::int16_t v : conjunto) {
            bytes.push_back(std::uint8_t(v & 0xFF));
            bytes.push_back(std::uint8_t((v >> 8) & 0xFF));
        }
    }
    std::size_t Restantes()
    {
        std::lock_guard<std::mutex> trava(mutex);
        return bytes.size();
    }

    int resultadoAbre = 0;

private:
    std::mutex mutex;
    std::deque<std::uint8_t> bytes;
};

class TEletroTeste : public TEletro {
public:
    explicit TEletroTeste(bool comTransporte = false, int frequenciaRede = 60) : TEletro(frequenciaRede)
    {
        ContagensPorMV = 384;
        if (comTransporte) {
            auto transporte = std::make_unique<TCommEletroTeste>();
            Transporte = transporte.get();
            Comunicacao = std::move(transporte);
            Prepara();
        }
    }
    ~TEletroTeste() override { Termina(); }

    void Calibra() override {}
    void Identifica() override {}
    void VerificaEco() override {}

    // Test thread (thread not running): one sample set through the filters.
    void Injeta(const std::array<std::int16_t, 9> &conjunto)
    {
        for (int k = 0; k < 9; ++k)
            GravaCanal(CanaisEnviados[k], conjunto[std::size_t(k)]);
        ProcessaAmostra();
    }
    // Test thread: the detection channel's filtered value given directly, and channel values
    // written straight into the rings (raw, before the sensitivity).
    void InjetaDireto(int valorDeteccao, const std::array<std::int16_t, 13> *aneis = nullptr)
    {
        ValorAtual.fill(0);
        ValorAtual[1] = valorDeteccao;
        for (int c = 0; c < 13; ++c)
            AnelCanal(c)[IndiceAmostra] = aneis ? (*aneis)[std::size_t(c)] : 0;
        ProcessaAmostra();
    }
    void Entrega() { EntregaAmostrasTela(); }
    // The loop's snapshot step, as its next pass runs it.
    void Copia() { AtendeCaptura(); }
    using TEletro::AtendeCaptura;
    using TEletro::LiberaCaptura;
    // Runs once, between the two snapshot flags, the next time the loop reads or the window
    // clears them.
    std::function<void()> AcaoEntreBandeiras;
    // The unit parts of the commands received, in order (the calling thread).
    std::vector<int> ComandosDaUnidade;
    // A status the unit part of the next command sets (0: none), as a failed hand-shake would.
    int ErroNaUnidade = 0;
    std::int16_t Anel(int canal, int indice) { return AnelCanal(canal)[indice]; }

    // Events in the order posted (any thread).
    std::vector<std::pair<int, qintptr>> Eventos()
    {
        std::lock_guard<std::mutex> trava(mutexEventos);
        return eventos;
    }
    std::vector<qintptr> Eventos(int codigo)
    {
        std::vector<qintptr> r;
        for (auto &[e, p] : Eventos())
            if (e == codigo)
                r.push_back(p);
        return r;
    }
    void LimpaEventos()
    {
        std::lock_guard<std::mutex> trava(mutexEventos);
        eventos.clear();
    }

    TCommEletroTeste *Transporte = nullptr;

protected:
    // Like a USB unit: a start blanks the display's first second again.
    void ComandoDaUnidade(int codigo) override
    {
        ComandosDaUnidade.push_back(codigo);
        if (codigo == 10)
            AmostrasIniciais = 0;
        if (ErroNaUnidade != 0)
            Erro.store(std::exchange(ErroNaUnidade, 0));
    }
    void EntreBandeirasCaptura() override
    {
        if (auto acao = std::exchange(AcaoEntreBandeiras, nullptr))
            acao();
    }
    void ProcessaDados() override
    {
        pendente.insert(pendente.end(), BufferLeitura.begin(), BufferLeitura.begin() + BytesLidos);
        std::size_t pos = 0;
        while (pendente.size() - pos >= 18) {
            for (int k = 0; k < 9; ++k) {
                const auto v = std::int16_t(pendente[pos] | (pendente[pos + 1] << 8));
                pos += 2;
                GravaCanal(CanaisEnviados[k], v);
            }
            ProcessaAmostra();
        }
        pendente.erase(pendente.begin(), pendente.begin() + std::ptrdiff_t(pos));
    }
    void PostaEvento(int evento, qintptr parametro) override
    {
        std::lock_guard<std::mutex> trava(mutexEventos);
        eventos.emplace_back(evento, parametro);
    }

private:
    std::vector<std::uint8_t> pendente;
    std::mutex mutexEventos;
    std::vector<std::pair<int, qintptr>> eventos;
};

// A rhythm store that completes a block every `amostrasPorBloco` samples while capturing.
class TRitmoFalso : public IRitmoOnLine {
public:
    explicit TRitmoFalso(int amostrasPorBloco) : porBloco(amostrasPorBloco) {}
    bool AdicionaAmostra(const std::int16_t *const *aneis, int indice) override
    {
        if (!capturando.load())
            return false;
        ultimaAmostraCanal0.store(aneis[0][indice]);
        amostras.fetch_add(1);
        return ++noBloco % porBloco == 0;
    }
    void DefineContextoBloco(const TContextoBlocoRitmo &c) override
    {
        std::lock_guard<std::mutex> trava(mutex);
        contextos.push_back({c.FC, c.CanalRitmo, c.Filtro60Hz, c.FiltroMuscular, c.Sensibilidade[6],
                             c.Medias[1][0], int(c.AmpR[1] * 1000)});
        blocos.fetch_add(1);
    }
    bool Capturando() const override { return capturando.load(); }
    int NumeroBlocos() const override { return blocos.load(); }

    struct Contexto {
        int fc, canalRitmo, filtro60Hz, filtroMuscular, sensibilidade6, media1, ampR1;
    };
    std::vector<Contexto> Contextos()
    {
        std::lock_guard<std::mutex> trava(mutex);
        return contextos;
    }

    std::atomic<bool> capturando{true};
    std::atomic<int> amostras{0}, blocos{0};
    std::atomic<int> ultimaAmostraCanal0{0};

private:
    int porBloco;
    int noBloco = 0;
    std::mutex mutex;
    std::vector<Contexto> contextos;
};

// Fixture: the sampling constants at 600 Hz for each test; no rhythm store registered.
class EletroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TValoresProporcionaisAAmostragemTestHook::Descarta();
        TValoresProporcionaisAAmostragem::CriaInstancia(600);
        IRitmoOnLine::Registra(nullptr);
    }
    void TearDown() override
    {
        IRitmoOnLine::Registra(nullptr);
        TValoresProporcionaisAAmostragemTestHook::Descarta();
    }
};

} // namespace testedevices
