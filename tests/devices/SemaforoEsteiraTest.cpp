// The treadmill semaphore's wait on the window thread lets window messages run, so a holder
// waiting for something only the window thread delivers can finish and give it back.
#include "devices/TSemaforoEsteira.h"
#include "platform/timer/VirtualClock.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

TEST(SemaforoEsteira, WindowThreadWaitLetsTheHolderFinish)
{
    // The clock stands still: the wait can only end by obtaining the semaphore.
    platform::timer::VirtualClock relogio;
    TSemaforoEsteira semaforo(relogio, std::this_thread::get_id());
    QObject janela;
    std::atomic<bool> respondido{false};
    std::promise<void> tomado;
    std::thread tick([&] {
        ASSERT_TRUE(semaforo.Tenta());
        // The reply the holder waits for is delivered on the window thread.
        QMetaObject::invokeMethod(&janela, [&] { respondido = true; }, Qt::QueuedConnection);
        tomado.set_value();
        while (!respondido)
            std::this_thread::yield();
        semaforo.Libera();
    });
    tomado.get_future().wait();
    EXPECT_FALSE(semaforo.Tenta());
    EXPECT_TRUE(semaforo.Aguarda(500));
    tick.join();
    EXPECT_TRUE(semaforo.Ocupado());
    semaforo.Libera();
    EXPECT_FALSE(semaforo.Ocupado());
}
