#include "devices/TSemaforoEsteira.h"

#include "platform/timer/ClockWait.h"


namespace esteira {

using platform::timer::WaitResult;

WaitResult EsperaSimples(platform::timer::Clock &relogio, const std::function<bool()> &condicao, int ms)
{
    const auto vale = [&condicao] { return condicao && condicao(); };
    return platform::timer::waitForCondition(vale, ms, relogio) ? WaitResult::Done : WaitResult::TimedOut;
}

WaitResult Espera(platform::timer::Clock &relogio, std::thread::id threadJanela,
                  const std::function<bool()> &condicao, int ms)
{
    if (std::this_thread::get_id() == threadJanela)
        return platform::timer::waitWithMessages(condicao, ms, relogio);
    return EsperaSimples(relogio, condicao, ms);
}

} // namespace esteira

TSemaforoEsteira::TSemaforoEsteira(platform::timer::Clock &relogio, std::thread::id threadJanela)
    : relogio_(relogio), threadJanela_(threadJanela)
{
}

bool TSemaforoEsteira::Tenta()
{
    bool livre = false;
    return ocupado_.compare_exchange_strong(livre, true);
}

void TSemaforoEsteira::Libera() { ocupado_.store(false); }

bool TSemaforoEsteira::Aguarda(int ms)
{
    const auto tenta = [this] { return Tenta(); };
    platform::timer::WaitResult r = esteira::Espera(relogio_, threadJanela_, tenta, ms);
    if (r == platform::timer::WaitResult::Refused)
        r = esteira::EsperaSimples(relogio_, tenta, ms);
    return r == platform::timer::WaitResult::Done;
}
