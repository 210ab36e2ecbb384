#include "devices/TBeep.h"

#include <QLibrary>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The system's sound device through the ALSA library, loaded when the program first beeps.
// Without the library or a playback device the tone is silent.
class TSaidaTomAlsa final : public ISaidaTom {
public:
    void Toca(int frequencia, int duracaoMs) override
    {
        if (!Carrega())
            return;
        void *pcm = nullptr;
        if (open_(&pcm, "default", 0 /* playback */, 0) < 0 || !pcm)
            return;
        constexpr unsigned taxa = 8000;
        // format 2 = signed 16-bit little-endian, access 3 = read/write interleaved.
        if (setParams_(pcm, 2, 3, 1, taxa, 1, unsigned(duracaoMs) * 1000u) >= 0) {
            std::vector<std::int16_t> onda(std::size_t(taxa) * unsigned(duracaoMs) / 1000u);
            for (std::size_t i = 0; i < onda.size(); ++i)
                onda[i] = std::int16_t(8000 * std::sin(2 * std::numbers::pi * frequencia * double(i) / taxa));
            writei_(pcm, onda.data(), (unsigned long)onda.size());
            drain_(pcm);
        }
        close_(pcm);
    }

private:
    bool Carrega()
    {
        if (tentou_)
            return open_ != nullptr;
        tentou_ = true;
        biblioteca_.setFileNameAndVersion(QStringLiteral("asound"), 2);
        if (!biblioteca_.load())
            return false;
        open_ = reinterpret_cast<decltype(open_)>(biblioteca_.resolve("snd_pcm_open"));
        setParams_ = reinterpret_cast<decltype(setParams_)>(biblioteca_.resolve("snd_pcm_set_params"));
        writei_ = reinterpret_cast<decltype(writei_)>(biblioteca_.resolve("snd_pcm_writei"));
        drain_ = reinterpret_cast<decltype(drain_)>(biblioteca_.resolve("snd_pcm_drain"));
        close_ = reinterpret_cast<decltype(close_)>(biblioteca_.resolve("snd_pcm_close"));
        if (!open_ || !setParams_ || !writei_ || !drain_ || !close_)
            open_ = nullptr;
        return open_ != nullptr;
    }

    QLibrary biblioteca_;
    bool tentou_ = false;
    int (*open_)(void **, const char *, int, int) = nullptr;
    int (*setParams_)(void *, int, int, unsigned, unsigned, int, unsigned) = nullptr;
    long (*writei_)(void *, const void *, unsigned long) = nullptr;
    int (*drain_)(void *) = nullptr;
    int (*close_)(void *) = nullptr;
};

} // namespace

std::unique_ptr<ISaidaTom> CriaSaidaTomPadrao() { return std::make_unique<TSaidaTomAlsa>(); }

TBeep::TBeep(int modo, std::uint16_t frequencia, std::unique_ptr<ISaidaTom> saida)
    : Modo(modo), Frequencia(frequencia), Saida(saida ? std::move(saida) : CriaSaidaTomPadrao())
{
    Thread = std::thread([this] { Execute(); });
}

TBeep::~TBeep()
{
    {
        std::lock_guard<std::mutex> trava(Trava);
        Terminar = true;
    }
    Saida->Interrompe();
    Sinal.notify_all();
    Thread.join();
}

void TBeep::Toca(int duracaoMs)
{
    {
        std::lock_guard<std::mutex> trava(Trava);
        if (EmTom)
            return; // the running tone covers this beat
        Duracao = duracaoMs;
        Pedido = true;
    }
    Sinal.notify_one();
}

bool TBeep::Tocando() const
{
    std::lock_guard<std::mutex> trava(Trava);
    return EmTom;
}

void TBeep::Execute()
{
    std::unique_lock<std::mutex> trava(Trava);
    for (;;) {
        Sinal.wait(trava, [this] { return Pedido || Terminar; });
        if (Terminar)
            return;
        Pedido = false;
        EmTom = true;
        const int duracao = Duracao;
        trava.unlock();
        Saida->Toca(Frequencia, duracao);
        trava.lock();
        EmTom = false;
    }
}
