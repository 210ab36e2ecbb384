// The blood-pressure monitor driven against its simulator in this process, in virtual time: the
// test start and a measurement give the driver's events, with the simulator answering whole or
// byte by byte, and the bytes on the line are the commands'.
#include "devices/TTango.h"

#include "platform/serial/PortCatalog.h"
#include "platform/serial/TVaComm.h"
#include "platform/timer/VirtualClock.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/PressureModel.h"
#include "tools/sim/ScopedCatalog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Eventos {
    std::vector<std::string> lista;
    void Liga(TTango &t)
    {
        t.SetTangoPronto([this](TTango *) { lista.push_back("Pronto"); });
        t.SetMedidaPronta([this](TTango *, int pas, int pad, int fc, char a, char b, char c) {
            lista.push_back(std::to_string(pas) + "/" + std::to_string(pad) + "/" + std::to_string(fc) + " " +
                            std::string{a, b, c});
        });
    }
};

// Moves virtual time in small steps, letting the window thread take what arrived after each,
// until `n` events have fired or `limite` of virtual time has passed.
void Espera(sim::ClockDriver &driver, Eventos &e, std::size_t n, sim::Time limite)
{
    for (sim::Time t{0}; t < limite && e.lista.size() < n; t += 5ms) {
        driver.Run(5ms);
        QCoreApplication::processEvents();
    }
    // What the last step wrote is readable already; let its notification run.
    for (int i = 0; i < 100 && e.lista.size() < n; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(TangoSimulador, TestStartAndMeasurementWholeAndByteByByte)
{
    for (const char *entrega : {"bytes 0", "bytes 4"}) {
        SCOPED_TRACE(entrega);
        platform::timer::VirtualClock clock;
        sim::InProcessSimulator monitor("tango", std::make_unique<sim::PressureModel>());
        sim::ScopedCatalog catalogo({{"COM4", "sim:tango"}});
        sim::ClockDriver driver(clock);
        driver.Attach(monitor);
        ASSERT_EQ(monitor.Command(entrega), "ok");

        TTango tango;
        tango.Porta().SetClock(&clock);
        Eventos e;
        e.Liga(tango);
        tango.AlteraPorta(4);
        ASSERT_EQ(tango.Abrir(), 0);
        EXPECT_TRUE(monitor.ProgramDTR());
        EXPECT_TRUE(monitor.ProgramRTS());

        tango.IniciarTeste();
        Espera(driver, e, 1, 5s);
        EXPECT_EQ(e.lista, std::vector<std::string>{"Pronto"});
        EXPECT_EQ(tango.Status(), TTangoStatus::Pronto);

        tango.IniciarMedida();
        Espera(driver, e, 2, 50s);
        EXPECT_EQ(e.lista, (std::vector<std::string>{"Pronto", "120/80/72 000"}));
        EXPECT_EQ(tango.Etapa(), 3);

        std::vector<std::string> ouvidos;
        monitor.WithModel([&](sim::DeviceModel &m) { ouvidos = static_cast<sim::PressureModel &>(m).Heard(); });
        EXPECT_EQ(ouvidos, (std::vector<std::string>{"INIT", "STRT"}));
        tango.Fechar();
    }
}

// kvsim runs in real time: the window thread takes what arrives until `n` events have fired,
// giving up only after a time no healthy run comes near.
void EsperaReal(Eventos &e, std::size_t n)
{
    const QDeadlineTimer limite(60'000);
    while (e.lista.size() < n && !limite.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(TangoSimulador, AgainstKvsimOnAPseudoTerminal)
{
    for (const char *gap : {"0", "3"}) {
        SCOPED_TRACE(gap);
        QTemporaryDir pasta;
        const QString aliases = pasta.filePath("PORTAS.INI");
        QProcess kvsim;
        kvsim.start(KVSIM_PATH, {"pressure", "--alias", "COM6", "--alias-file", aliases, "--init", "0", "--measure",
                                 "1", "--bytes", gap});
        QByteArray saida;
        while (!saida.contains("serving") && kvsim.waitForReadyRead(30'000))
            saida += kvsim.readAllStandardOutput();
        ASSERT_TRUE(saida.startsWith("ready COM6=/dev/pts/")) << saida.constData();

        platform::serial::SystemPortCatalog sistema(aliases);
        platform::serial::PortCatalog *anterior = platform::serial::SetCatalog(&sistema);
        {
            TTango tango;
            Eventos e;
            e.Liga(tango);
            tango.AlteraPorta(6);
            EXPECT_EQ(tango.Abrir(), 0);
            tango.IniciarTeste();
            EsperaReal(e, 1);
            tango.IniciarMedida();
            EsperaReal(e, 2);
            EXPECT_EQ(e.lista, (std::vector<std::string>{"Pronto", "120/80/72 000"}));
        }
        platform::serial::SetCatalog(anterior);
        kvsim.terminate();
        EXPECT_TRUE(kvsim.waitForFinished(30'000));
    }
}

} // namespace
