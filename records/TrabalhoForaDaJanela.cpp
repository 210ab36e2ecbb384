#include "records/TrabalhoForaDaJanela.h"

#include "platform/timer/MessageWait.h"

#include <QDeadlineTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

bool ExecutaForaDaJanela(std::function<void()> trabalho, int limiteMs)
{
    auto feito = std::make_shared<std::atomic<bool>>(false);
    std::thread([trabalho = std::move(trabalho), feito] {
        trabalho();
        feito->store(true);
    }).detach();
    const auto terminou = [&feito] { return feito->load(); };
    if (platform::timer::waitWithMessages(terminou, limiteMs) != platform::timer::WaitResult::Refused)
        return terminou();
    // Inside another wait of this thread: wait without dispatching.
    const QDeadlineTimer limite(limiteMs);
    while (!terminou() && !limite.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return terminou();
}
