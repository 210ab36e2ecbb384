// The cycle ergometer against kvsim over a pseudo-terminal, in real time, as the run script
// serves it.
#include "devices/TCicloergometro.h"
#include "platform/serial/PortCatalog.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Runs `passo` until `feito` holds; a bound in real time only against a hang.
bool AteQue(const std::function<bool()> &feito, const std::function<void()> &passo)
{
    const auto limite = std::chrono::steady_clock::now() + 30s;
    while (!feito()) {
        if (std::chrono::steady_clock::now() > limite)
            return false;
        passo();
    }
    return true;
}

// kvsim on its own alias file, and the ergometer on the port that file names.
TEST(CicloKvsim, KvsimCycleTakesTheLoadAndReportsTheCadence)
{
    QTemporaryDir pasta;
    const QString aliases = pasta.filePath(QStringLiteral("PORTAS.INI"));
    QProcess kvsim;
    kvsim.start(QStringLiteral(KINVEX_KVSIM), {"cycle", "--alias", "COM5", "--alias-file", aliases});
    ASSERT_TRUE(kvsim.waitForStarted());
    QByteArray saida;
    auto linha = [&](const QByteArray &inicio) -> QByteArray {
        for (;;) {
            for (const QByteArray &l : saida.split('\n'))
                if (l.startsWith(inicio)) {
                    saida.clear();
                    return l;
                }
            if (!kvsim.waitForReadyRead(30000))
                return {};
            saida += kvsim.readAllStandardOutput();
        }
    };
    auto comando = [&](const char *texto) {
        kvsim.write(texto);
        kvsim.write("\n");
        return linha("COM5 ");
    };
    ASSERT_TRUE(linha("ready COM5=").startsWith("ready COM5=/dev/"));

    platform::serial::SystemPortCatalog sistema(aliases);
    platform::serial::PortCatalog *anterior = platform::serial::SetCatalog(&sistema);
    {
        TCicloergometroCG04 c;
        std::vector<int> recebidas;
        c.OnCadencia = [&](TCicloergometro *, int rpm) { recebidas.push_back(rpm); };
        ASSERT_EQ(c.Abrir(5), 1);
        ASSERT_EQ(c.AjustaCarga(100, 0), 1);
        EXPECT_TRUE(AteQue([&] { return comando("load") == "COM5 100 W"; }, [] { std::this_thread::sleep_for(5ms); }));
        EXPECT_EQ(comando("cadence 75"), "COM5 75 rpm");
        EXPECT_TRUE(AteQue([&] { return !recebidas.empty() && recebidas.back() == 75; },
                           [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }));
        EXPECT_EQ(c.Cadencia, 75);
        EXPECT_NEAR(c.Torque, 1.298, 0.0005); // 100 W at 75 rpm
    }
    platform::serial::SetCatalog(anterior);
    kvsim.closeWriteChannel();
    EXPECT_TRUE(kvsim.waitForFinished(30000));
    EXPECT_EQ(kvsim.exitCode(), 0);
}

} // namespace
