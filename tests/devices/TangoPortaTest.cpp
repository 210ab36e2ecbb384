// The blood-pressure monitor on a port: the line it sets up, the bytes of its commands as the
// far end of a pseudo-terminal receives them, and opening a port that is not there.
#include "devices/TTango.h"

#include "platform/serial/PortCatalog.h"
#include "platform/serial/TVaComm.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>

namespace {

using platform::serial::PortCatalog;
using platform::serial::PortEntry;

// A catalog of the ports a test names.
class CatalogoDeTeste : public PortCatalog {
public:
    std::vector<PortEntry> portas;
    std::vector<PortEntry> Ports() const override { return portas; }
};

class TangoPorta : public ::testing::Test {
protected:
    void SetUp() override { anterior = platform::serial::SetCatalog(&catalogo); }
    void TearDown() override
    {
        platform::serial::SetCatalog(anterior);
        if (mestre >= 0)
            ::close(mestre);
        if (escravo >= 0)
            ::close(escravo);
    }

    // A pseudo-terminal named COM<numero>; the test keeps its master.
    void CriaPorta(int numero)
    {
        char nome[256] = {};
        ASSERT_EQ(::openpty(&mestre, &escravo, nome, nullptr, nullptr), 0);
        catalogo.portas.push_back({QString("COM%1").arg(numero), QString::fromLocal8Bit(nome)});
    }

    // What the far end has received, waiting (boundedly) for `count` bytes.
    std::string Le(std::size_t count)
    {
        std::string r;
        while (r.size() < count) {
            pollfd p{mestre, POLLIN, 0};
            if (::poll(&p, 1, 10'000) <= 0)
                break;
            char buf[256];
            const ssize_t n = ::read(mestre, buf, sizeof buf);
            if (n <= 0)
                break;
            r.append(buf, std::size_t(n));
        }
        return r;
    }

    CatalogoDeTeste catalogo;
    PortCatalog *anterior = nullptr;
    int mestre = -1;
    int escravo = -1;
};

TEST_F(TangoPorta, SetsUpItsLineAndSendsEachCommandsBytes)
{
    CriaPorta(4);
    TTango tango;
    auto &porta = tango.Porta();
    EXPECT_EQ(tango.PortaSerial(), 1);
    EXPECT_EQ(porta.Baudrate(), 2400);
    EXPECT_EQ(porta.Parity(), platform::serial::TVaParity::Even);
    EXPECT_EQ(porta.Databits(), 8);
    EXPECT_EQ(porta.Stopbits(), 1);
    EXPECT_FALSE(porta.DtrControl());
    EXPECT_FALSE(porta.RtsControl());

    tango.AlteraPorta(4);
    EXPECT_EQ(porta.PortNum(), 4);
    ASSERT_EQ(tango.Abrir(), 0);
    EXPECT_EQ(tango.Status(), TTangoStatus::Aguardando_Initr);
    EXPECT_EQ(tango.Etapa(), 1);
    EXPECT_TRUE(porta.DTR());
    EXPECT_TRUE(porta.RTS());

    struct Comando {
        void (TTango::*metodo)();
        const char *bytes;
        TTangoStatus status;
        int etapa;
    };
    const Comando comandos[] = {
        {&TTango::IniciarTeste, "INIT\x0A\x0D", TTangoStatus::Aguardando_Initr, 1},
        {&TTango::IniciarMedida, "STRT\x0A\x0D", TTangoStatus::Em_Teste, 2},
        {&TTango::UltimaMedida, "DATA\x0A\x0D", TTangoStatus::Em_Teste, 2},
        {&TTango::PararMedida, "STOP\x0A\x0D", TTangoStatus::Em_Teste, 2},
        {&TTango::Limpar, "CLRR\x0A\x0D", TTangoStatus::Pronto, 3},
        {&TTango::FinalizarTeste, "ENDD\x0A\x0D", TTangoStatus::Parado, 0},
    };
    for (const auto &c : comandos) {
        SCOPED_TRACE(c.bytes);
        (tango.*c.metodo)();
        EXPECT_EQ(Le(6), c.bytes);
        EXPECT_EQ(tango.Status(), c.status);
        EXPECT_EQ(tango.Etapa(), c.etapa);
    }

    tango.Fechar();
    EXPECT_FALSE(porta.Active());
    EXPECT_EQ(tango.Status(), TTangoStatus::Parado);
}

TEST_F(TangoPorta, OpeningAPortThatIsNotThereGivesTen)
{
    catalogo.portas.push_back({"COM9", "/dev/kinvex-no-such-port"});
    for (int numero : {8, 9}) { // not in the catalog; in it without a device
        SCOPED_TRACE(numero);
        TTango tango;
        tango.AlteraPorta(numero);
        EXPECT_EQ(tango.Abrir(), TTango::ErroAbertura);
        EXPECT_EQ(tango.Status(), TTangoStatus::Parado);
        EXPECT_EQ(tango.Etapa(), 0);
        EXPECT_FALSE(tango.Porta().Active());
    }
}

} // namespace
