#pragma once
// TTango: the automated stress-test blood-pressure monitor on a serial port. It sends the
// monitor's four-letter commands (each followed by LF CR), assembles its four-line replies
// (TTangoRecepcao) and reports them through two events: TangoPronto (the monitor is ready)
// and MedidaPronta (systolic and diastolic pressure and heart rate, each with its status
// character, passed through as received). Failures are reported only by Abrir's result; the
// driver shows no messages.
//
// The port is "COM" + PortaSerial at 2400 baud, even parity, 8 data bits, 1 stop bit; DTR and
// RTS stay off until Abrir raises them.
//
// Threads: the window thread only; the events run on it, inside the port's receive
// notification. The object owns its port.

#include "devices/TTangoRecepcao.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace platform::serial {
class TVaComm;
}

class TTango : public QObject {
public:
    using TTangoProntoEvent = std::function<void(TTango *Sender)>;
    using TMedidaProntaEvent = std::function<void(TTango *Sender, int iValorPas, int iValorPad, int iValorFC,
                                                  char cStatusPas, char cStatusPad, char cStatusFC)>;

    // The result of Abrir when the port cannot be opened.
    static constexpr int ErroAbertura = 10;

    // Window thread. Port 1 set up as above, Status Parado, events unassigned. The owner (may
    // be null) deletes it.
    explicit TTango(QObject *owner = nullptr);
    // Window thread. Closes the port (Fechar).
    ~TTango() override;
    TTango(const TTango &) = delete;
    TTango &operator=(const TTango &) = delete;

    int PortaSerial() const { return PortaSerial_; }
    // Drops DTR and RTS unless Parado, closes the port and sets the port number. Status and
    // step are left as they are.
    void AlteraPorta(int porta);
    TTangoStatus Status() const { return Recepcao.Status(); }

    void SetTangoPronto(TTangoProntoEvent evento) { TangoPronto = std::move(evento); }
    void SetMedidaPronta(TMedidaProntaEvent evento) { MedidaPronta = std::move(evento); }

    // Opens the port and raises DTR and RTS: 0, step 1, Aguardando_Initr; ErroAbertura (10),
    // step 0, Parado when the port cannot be opened or is not active afterwards.
    int Abrir();
    // Step 0, Parado; drops DTR and RTS and closes the port when it is open.
    void Fechar();

    // The commands: each sets Status and step, then sends its bytes.
    void IniciarTeste();   // Aguardando_Initr, 1, "INIT"
    void FinalizarTeste(); // Parado, 0, "ENDD"
    void IniciarMedida();  // Em_Teste, 2, "STRT"
    void UltimaMedida();   // Em_Teste, 2, "DATA"
    void PararMedida();    // Em_Teste, 2, "STOP"
    void Limpar();         // Pronto, 3, "CLRR"
    // Writes the bytes to the port, then lets the application process pending events once.
    void Enviar(const std::string &texto);

    // The exchange step and the reply lines, for the window and tests.
    int Etapa() const { return Recepcao.Etapa(); }
    const std::string &Linha1() const { return Recepcao.Linha1(); }
    const std::string &Linha2() const { return Recepcao.Linha2(); }
    const std::string &Linha3() const { return Recepcao.Linha3(); }
    const std::string &Linha4() const { return Recepcao.Linha4(); }
    // The port, owned by this object (tests look at its line set-up).
    platform::serial::TVaComm &Porta() { return *Port; }

private:
    void RecebeDaPorta(int count);

    int PortaSerial_ = 1;
    std::unique_ptr<platform::serial::TVaComm> Port;
    TTangoRecepcao Recepcao;
    TTangoProntoEvent TangoPronto;
    TMedidaProntaEvent MedidaPronta;
    std::string Pendentes; // received bytes a running delivery has still to take
    bool Recebendo = false;
};
