// The Bluetooth unit on "COM1" over a pseudo-terminal, against its simulator, in virtual time:
// the start-up hand-shake and start, the heart rate of a beat train, resend requests in the
// traffic log, and an unplugged unit.
#include "tests/devices/EletroTeste.h"

#include "devices/TEletroBluetooth.h"
#include "platform/timer/ClockWait.h"
#include "platform/timer/VirtualClock.h"
#include "tests/support/Espera.h"
#include "tools/sim/BluetoothModel.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/PtySimulator.h"
#include "tools/sim/ScopedCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using testedevices::EletroTest;
using platform::timer::pauseOn;

class BluetoothPty : public EletroTest {};

TEST_F(BluetoothPty, HandShakeStartHeartRateResendsAndUnplug)
{
    platform::timer::VirtualClock relogio;
    sim::PtySimulator unidadeSimulada(std::make_unique<sim::BluetoothModel>());
    sim::ScopedCatalog catalogo({{"COM1", unidadeSimulada.SlavePath()}});
    sim::ClockDriver condutor(relogio);
    condutor.Attach(unidadeSimulada);
    // Twice real time: the hand-shake's waits are virtual, and on a loaded machine the unit's
    // replies must still be read within them.
    condutor.Start(2);

    {
        // As the main form opens it: "\\.\" and the port text ("COM1:") up to its colon.
        TEletroBluetooth u("\\\\.\\COM1", 60, &relogio);
        ASSERT_EQ(u.Erro.load(), 0);
        EXPECT_EQ(u.TipoEletro.load(), 3);
        u.Periodo.store(20);
        pauseOn(100, relogio);
        u.Identifica();
        ASSERT_EQ(u.Erro.load(), 0);
        EXPECT_EQ(u.GetNumeroSerie(), "B1234567");
        EXPECT_EQ(u.GetVersaoFirmware(), "V01.19");
        pauseOn(100, relogio);
        u.VerificaEco();
        ASSERT_EQ(u.Erro.load(), 0);
        pauseOn(100, relogio);
        u.Comando(190);
        pauseOn(100, relogio);
        u.Calibra();
        ASSERT_EQ(u.Erro.load(), 0);
        EXPECT_EQ(u.Ganho[1], 65536);
        u.Comando(10);

        // A 75-bpm beat train: the heart rate settles at 75 and stays there.
        EXPECT_TRUE(testsupport::EsperaAte([&] { return std::abs(u.FrequenciaCardiaca.load() - 75) <= 1; }))
            << "heart rate " << u.FrequenciaCardiaca.load();
        pauseOn(5000, relogio);
        EXPECT_NEAR(u.FrequenciaCardiaca.load(), 75, 1);
        EXPECT_TRUE(u.Conectado.load());

        // Three lost frames, seconds apart: a resend request each. Over a pseudo-terminal a read
        // may bring a frame together with the one after it; the bytes of a read taken while a
        // request waits are dropped, so on a loaded machine a loss can cost a second request.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(unidadeSimulada.Command("lose 1"), "ok");
            pauseOn(2000, relogio);
        }
        const auto texto = [&] {
            const auto enviados = unidadeSimulada.Log().BytesOf(sim::Direction::ToDevice);
            return std::string(enviados.begin(), enviados.end());
        };
        testsupport::EsperaAte([&] {
            const auto t = texto();
            return std::count(t.begin(), t.end(), 'N') >= 3;
        });
        const auto enviados = texto();
        const auto pedidos = std::count(enviados.begin(), enviados.end(), 'N');
        EXPECT_GE(pedidos, 3);
        EXPECT_LE(pedidos, 6);
        // The hand-shake in the main form's order, then the start: identification ("I" until
        // twenty answers), serial number, version, echo, "l", calibration, then "E", "S", "O".
        const auto i = enviados.find_first_not_of('I');
        ASSERT_NE(i, std::string::npos);
        EXPECT_GE(i, 20u);
        EXPECT_EQ(enviados.substr(i, 8), "WVElTESO");
        EXPECT_EQ(u.Erro.load(), 0);

        // Unplugged: thirty unanswered polls, then status 70 for the watchdog.
        unidadeSimulada.Unplug();
        EXPECT_TRUE(testsupport::EsperaAte([&] { return u.Erro.load() == 70; })) << "status " << u.Erro.load();
    }
    condutor.Stop();
}

} // namespace
