#include "devices/TTango.h"

#include "platform/serial/TVaComm.h"

#include <QCoreApplication>

#include <exception>
#include <vector>

using platform::serial::TVaComm;
using platform::serial::TVaParity;

namespace {

// Every command is four letters followed by LF and CR.
std::string Comando(const char *letras)
{
    return std::string(letras) + "\x0A\x0D";
}

} // namespace

TTango::TTango(QObject *owner) : QObject(owner), Port(std::make_unique<TVaComm>())
{
    Port->SetPortNum(PortaSerial_);
    Port->SetBaudrate(2400);
    Port->SetParity(TVaParity::Even);
    Port->SetDatabits(8);
    Port->SetStopbits(1);
    Port->SetBufferSizes(128, 128);
    Port->SetTimeouts(100, 100);
    Port->SetDtrControl(false);
    Port->SetRtsControl(false);
    Port->SetOnRxChar([this](TVaComm *, int count) { RecebeDaPorta(count); });
    Recepcao.Pronto = [this] {
        if (TangoPronto)
            TangoPronto(this);
    };
    Recepcao.Medida = [this](int pas, int pad, int fc, char sPas, char sPad, char sFc) {
        if (MedidaPronta)
            MedidaPronta(this, pas, pad, fc, sPas, sPad, sFc);
    };
}

TTango::~TTango()
{
    Fechar();
    Port->SetOnRxChar(nullptr);
}

void TTango::AlteraPorta(int porta)
{
    if (Recepcao.Status() != TTangoStatus::Parado) {
        Port->SetDTR(false);
        Port->SetRTS(false);
    }
    Port->Close();
    PortaSerial_ = porta;
    Port->SetPortNum(porta);
}

int TTango::Abrir()
{
    Recepcao.Define(TTangoStatus::Parado, TTangoRecepcao::EtapaParado);
    try {
        Port->Open();
    } catch (const std::exception &) {
        return ErroAbertura;
    }
    if (!Port->Active())
        return ErroAbertura;
    Port->SetDTR(true);
    Port->SetRTS(true);
    Recepcao.Define(TTangoStatus::Aguardando_Initr, TTangoRecepcao::EtapaAguardandoInitr);
    return 0;
}

void TTango::Fechar()
{
    Recepcao.Define(TTangoStatus::Parado, TTangoRecepcao::EtapaParado);
    if (Port->Active()) {
        Port->SetDTR(false);
        Port->SetRTS(false);
        Port->Close();
    }
}

void TTango::IniciarTeste()
{
    Recepcao.Define(TTangoStatus::Aguardando_Initr, TTangoRecepcao::EtapaAguardandoInitr);
    Enviar(Comando("INIT"));
}

void TTango::FinalizarTeste()
{
    Recepcao.Define(TTangoStatus::Parado, TTangoRecepcao::EtapaParado);
    Enviar(Comando("ENDD"));
}

void TTango::IniciarMedida()
{
    Recepcao.Define(TTangoStatus::Em_Teste, TTangoRecepcao::EtapaMedindo);
    Enviar(Comando("STRT"));
}

void TTango::UltimaMedida()
{
    Recepcao.Define(TTangoStatus::Em_Teste, TTangoRecepcao::EtapaMedindo);
    Enviar(Comando("DATA"));
}

void TTango::PararMedida()
{
    Recepcao.Define(TTangoStatus::Em_Teste, TTangoRecepcao::EtapaMedindo);
    Enviar(Comando("STOP"));
}

void TTango::Limpar()
{
    Recepcao.Define(TTangoStatus::Pronto, TTangoRecepcao::EtapaPronto);
    Enviar(Comando("CLRR"));
}

void TTango::Enviar(const std::string &texto)
{
    Port->WriteBuf(texto.data(), int(texto.size()));
    QCoreApplication::processEvents();
}

void TTango::RecebeDaPorta(int count)
{
    if (count <= 0)
        return;
    std::vector<char> dados(std::size_t(count), 0);
    const int lidos = Port->ReadBuf(dados.data(), count);
    if (lidos <= 0)
        return;
    Pendentes.append(dados.data(), std::size_t(lidos));
    // A command sent from an event handler lets events run (Enviar), so a further delivery can
    // arrive while this one is being taken: it is queued behind it, never interleaved.
    if (Recebendo)
        return;
    Recebendo = true;
    struct Fim {
        bool &r;
        ~Fim() { r = false; }
    } fim{Recebendo};
    while (!Pendentes.empty()) {
        const std::string lote = std::move(Pendentes);
        Pendentes.clear();
        Recepcao.Recebe(lote);
    }
}
