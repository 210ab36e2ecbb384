#include "devices/TWatchDog.h"

#include "devices/IJanelaWatchDog.h"
#include "devices/TEletro.h"
#include "devices/TEletroBluetooth.h"
#include "platform/canvas/Colors.h"
#include "platform/text/StringTable.h"
#include "platform/timer/Clock.h"
#include "platform/timer/ClockWait.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <chrono>

namespace {

QEvent::Type TipoVerificacao()
{
    static const auto tipo = static_cast<QEvent::Type>(QEvent::registerEventType());
    return tipo;
}

} // namespace

// The window-thread end of the thread's posts. Qt drops what was posted to it once it is
// deleted. When the watchdog goes away while a check runs inside this receiver's delivery, the
// receiver is left without an owner and deletes itself once that delivery has returned.
class TWatchDog::Receptor : public QObject {
public:
    explicit Receptor(TWatchDog &dono) : Dono(&dono) {}

    bool event(QEvent *e) override
    {
        if (e->type() != TipoVerificacao())
            return QObject::event(e);
        if (Dono) {
            ++Entregando;
            Dono->VerificacaoEntregue();
            --Entregando;
        }
        if (Orfao && Entregando == 0)
            deleteLater();
        return true;
    }

    TWatchDog *Dono;
    int Entregando = 0; // deliveries under way (one: the thread posts one check at a time)
    bool Orfao = false;
};

TWatchDog::TWatchDog(IJanelaWatchDog &janela, platform::timer::Clock *relogio)
    : Janela(janela), Relogio(relogio ? *relogio : platform::timer::Clock::steady()),
      Destino(new Receptor(*this))
{
    Thread = std::thread([this] { Execute(); });
}

TWatchDog::~TWatchDog()
{
    *Vivo = false;
    {
        std::lock_guard<std::mutex> trava(Controle);
        Terminar = true;
    }
    Sinal.notify_all();
    if (Thread.joinable())
        Thread.join();
    if (Destino->Entregando > 0) {
        Destino->Dono = nullptr;
        Destino->Orfao = true;
    } else {
        delete Destino;
    }
}

void TWatchDog::Ativa()
{
    Parado = false;
    AvisoBateria = false;
    {
        std::lock_guard<std::mutex> trava(Controle);
        PausaPedida = false;
    }
    Sinal.notify_all();
}

void TWatchDog::Suspende()
{
    std::unique_lock<std::mutex> trava(Controle);
    PausaPedida = true;
    Sinal.notify_all();
    // The thread either waits for the pause to end or for a check it posted: either way it
    // posts nothing more (a queued check finds the pause and does nothing).
    Sinal.wait(trava, [this] { return Parada || Pendente || Terminar; });
}

bool TWatchDog::Suspenso() const
{
    std::lock_guard<std::mutex> trava(Controle);
    return PausaPedida;
}

bool TWatchDog::VerificacaoPendente() const
{
    std::lock_guard<std::mutex> trava(Controle);
    return Pendente;
}

void TWatchDog::Execute()
{
    std::unique_lock<std::mutex> trava(Controle);
    while (!Terminar) {
        if (PausaPedida) {
            Parada = true;
            Sinal.notify_all();
            Sinal.wait(trava, [this] { return Terminar || !PausaPedida; });
            Parada = false;
            continue;
        }
        trava.unlock();
        const bool interrompido = platform::timer::waitOnClock(
            Relogio, std::chrono::milliseconds(PeriodoMs), [this](std::chrono::nanoseconds bloqueio) {
                std::unique_lock<std::mutex> t(Controle);
                if (Terminar || PausaPedida)
                    return true;
                if (bloqueio > std::chrono::nanoseconds::zero())
                    Sinal.wait_for(t, bloqueio);
                return Terminar || PausaPedida;
            });
        trava.lock();
        if (interrompido || Terminar || PausaPedida)
            continue;
        Pendente = true;
        QCoreApplication::postEvent(Destino, new QEvent(TipoVerificacao()));
        Sinal.wait(trava, [this] { return Terminar || !Pendente; });
    }
}

void TWatchDog::VerificacaoEntregue()
{
    bool executa;
    {
        std::lock_guard<std::mutex> trava(Controle);
        executa = !PausaPedida && !Terminar;
    }
    const auto vivo = Vivo;
    if (executa)
        Verifica();
    if (!*vivo)
        return;
    {
        std::lock_guard<std::mutex> trava(Controle);
        Pendente = false;
    }
    Sinal.notify_all();
}

void TWatchDog::Verifica()
{
    using platform::text::StrId;
    using platform::ui::MessageBox;
    using platform::ui::MessageButtons;
    using platform::ui::MessageIcon;

    TEletro *u = Janela.Eletro();
    if (!u)
        return;
    // Whatever runs window messages below may end the watchdog: then nothing more is done.
    const auto vivo = Vivo;

    if (u->Erro.load() == TEletro::ErroLigacaoPerdida && !Parado) {
        Janela.DadosInterrompidos();
        VerificaLigacao(*u, vivo);
        return;
    }

    // Activity: an open exam or patient dialog keeps the stamp fresh.
    if (Janela.FichaPacienteAberta() || !SemExame)
        u->MinutoAtividade.store(Janela.MinutosDoDia());

    // Inactivity stop. The stamp is minutes since midnight: one taken before midnight no longer
    // triggers the stop after it; a new stamp does.
    if (u->MinutoAtividade.load() + MinutosInatividade < Janela.MinutosDoDia() && !Parado
        && Janela.PararAposInatividade()) {
        Parado = true;
        Janela.PararAquisicao();
        if (!*vivo)
            return;
        MessageBox(StrId(43864), StrId(48345), MessageIcon::None, MessageButtons::Ok);
        if (!*vivo)
            return;
        Suspende();
    }

    // Battery fault of the Bluetooth units (serial port and radio dongle), once per activation.
    const int tipo = u->TipoEletro.load();
    if (tipo == 3 || tipo == 4) {
        const auto *bluetooth = dynamic_cast<const TEletroBluetooth *>(u);
        if (bluetooth && bluetooth->BateriaDefeituosa.load() && !AvisoBateria) {
            AvisoBateria = true;
            MessageBox(StrId(43863), StrId(48345), MessageIcon::None, MessageButtons::Ok);
            if (!*vivo)
                return;
        }
    }

    // Link quality: sample sets between two event frames, plus resend requests.
    const int qualidade = u->ContadorQualidade.load();
    Janela.CorQualidadeSinal(qualidade >= QualidadeMinima && qualidade <= QualidadeMaxima
                                 ? platform::canvas::clGreen
                                 : platform::canvas::clRed);
}

void TWatchDog::VerificaLigacao(TEletro &u, const std::shared_ptr<bool> &vivo)
{
    using platform::text::StrId;
    Parado = true;
    for (int tentativa = 0; tentativa < TentativasReconexao; ++tentativa) {
        u.Erro.store(TEletro::ErroNenhum);
        u.Comando(130);
        if (!*vivo)
            return;
        // A failed reopen or hand-shake leaves 70: only 0 is a reconnected unit.
        if (u.Erro.load() == TEletro::ErroNenhum)
            break;
    }
    if (u.Erro.load() != TEletro::ErroNenhum) {
        Suspende();
        platform::ui::MessageBox(StrId(43865), StrId(47322), platform::ui::MessageIcon::None,
                                 platform::ui::MessageButtons::Ok);
        if (!*vivo)
            return;
        Janela.SoltaBotaoMonitor();
    }
    Parado = false;
}
