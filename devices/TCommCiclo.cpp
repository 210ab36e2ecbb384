#include "devices/TCommCiclo.h"

#include "platform/ui/MessageNumbers.h"
#include "platform/ui/WindowMessage.h"

#include <chrono>

// Private to the ergometer's own receiver, which takes no other message.
const unsigned TCommCiclo::MensagemCadencia = platform::ui::WM_APP + 710;

namespace {

// Run identities, unique in the process so that no reader's cadence passes for another's.
std::atomic<quintptr> UltimaIdentidade{0};

// How often a wait for the thread wakes its read again: a purge that came just before the
// thread entered its read is lost, and the read's own time-out may run on a clock that stands.
constexpr auto IntervaloDespertar = std::chrono::milliseconds(5);
// How long the thread waits before reading again from a line whose device went away.
constexpr auto EsperaLinhaPerdida = std::chrono::milliseconds(15);

} // namespace

TCommCiclo::TCommCiclo(std::unique_ptr<TPortaCiclo> porta, QObject *destino)
    : Porta(std::move(porta)), Destino(destino)
{
    Thread = std::thread([this] { Execute(); });
}

TCommCiclo::~TCommCiclo()
{
    {
        std::unique_lock<std::mutex> trava(Trava);
        Parar = true;
        Estado_.store(0);
        Identidade_.store(0);
        Parado = false; // now it means: the thread has ended
        Sinal.notify_all();
        EsperaConfirmacao(trava);
    }
    Thread.join();
    Porta->Fecha();
}

bool TCommCiclo::Abre(int numero)
{
    Pausa();
    Porta->Fecha();
    return Porta->Abre(numero);
}

void TCommCiclo::Fecha()
{
    Pausa();
    Porta->Fecha();
}

bool TCommCiclo::Escreve(const std::uint8_t *dados, int quantidade)
{
    return Porta->Escreve(dados, quantidade);
}

void TCommCiclo::Pausa()
{
    std::unique_lock<std::mutex> trava(Trava);
    if (Estado_.load() == 0)
        return;
    Estado_.store(0);
    Identidade_.store(0);
    Sinal.notify_all();
    EsperaConfirmacao(trava);
}

void TCommCiclo::Inicia()
{
    std::lock_guard<std::mutex> trava(Trava);
    if (Estado_.load() != 0)
        return;
    Porta->PurgaEntrada();
    Leitor.Reinicia();
    Estado_.store(Leitor.Estado());
    Identidade_.store(++UltimaIdentidade);
    Sinal.notify_all();
}

void TCommCiclo::EsperaConfirmacao(std::unique_lock<std::mutex> &trava)
{
    while (!Parado) {
        trava.unlock();
        Porta->Purga();
        trava.lock();
        Confirmacao.wait_for(trava, IntervaloDespertar, [this] { return Parado; });
    }
}

void TCommCiclo::Execute()
{
    std::unique_lock<std::mutex> trava(Trava);
    while (!Parar) {
        if (Estado_.load() == 0) {
            Parado = true;
            Confirmacao.notify_all();
            Sinal.wait(trava, [this] { return Parar || Estado_.load() != 0; });
            if (!Parar)
                Parado = false;
            continue;
        }
        trava.unlock();
        std::uint8_t byte = 0;
        const int lidos = Porta->Le(&byte, 1);
        if (lidos == 0 && !Porta->Utilizavel()) {
            // An unplugged line ends every read at once: wait as a timed-out read would, so the
            // thread does not spin until the reset or close that follows.
            trava.lock();
            Sinal.wait_for(trava, EsperaLinhaPerdida, [this] { return Parar || Estado_.load() == 0; });
            continue;
        }
        trava.lock();
        // A byte that arrives while a pause is asked for belongs to no run.
        if (Parar || Estado_.load() == 0 || lidos != 1)
            continue;
        const auto cadencia = Leitor.Recebe(byte);
        Estado_.store(Leitor.Estado());
        if (cadencia) {
            UltimaCadencia_.store(*cadencia);
            platform::ui::PostMessage(Destino, MensagemCadencia, Identidade_.load(), *cadencia);
        }
    }
    Parado = true;
    Confirmacao.notify_all();
}
