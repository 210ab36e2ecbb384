#include "components/TKinvex.h"

#include "components/ProvedoresKinvex.h"
#include "components/TNAXCalibradorMonitor.h"
#include "platform/eventlog/EventLog.h"
#include "platform/text/Cp1252.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <stdexcept>

TKinvex *pKinvex = nullptr;

TKinvex::TKinvex(std::shared_ptr<kinvex::MetricasDaTela> metricas)
{
    pCalibradorMonitor = new TNAXCalibradorMonitor(std::move(metricas), [this](const QString &nota) {
        RegistraEvento(platform::text::toCp1252(nota), static_cast<int>(platform::eventlog::EntryType::Information));
    });
    pCalibradorMonitor->AlteraTaxaDeAmostragem(TValoresProporcionaisAAmostragem::GetAmostragemBase());
    RecarregaCalibracao();
}

TKinvex::~TKinvex() { delete pCalibradorMonitor; }

void TKinvex::RecarregaCalibracao()
{
    kinvex::IProvedorConfiguracao *config = kinvex::ProvedorConfiguracao();
    const auto padrao = [config] { return static_cast<int>(config->Amplitude1mVPadrao()); };
    try {
        kinvex::IProvedorExame *exame = kinvex::ProvedorExame();
        if (!exame)
            throw std::runtime_error("no exam row");
        const int amplitude = exame->Amplitude1mV();
        // A row without its amplitude gets the default at once (one pass, one warning at most);
        // with no default to take, the calibrator keeps its own rather than scale by 0.
        if (amplitude == 0 && !config)
            throw std::runtime_error("no amplitude");
        pCalibradorMonitor->FAlteraAmplitude1mV(amplitude == 0 ? padrao() : amplitude);
        if (config && pCalibradorMonitor->FPegaAmplitude1mV() == 0)
            pCalibradorMonitor->FAlteraAmplitude1mV(padrao());
    } catch (...) {
        try {
            if (config)
                pCalibradorMonitor->FAlteraAmplitude1mV(padrao());
        } catch (...) {
            // The calibrator keeps what it had.
        }
    }
    TaxaAmplitudeVideo_Amostra = pCalibradorMonitor->PegaTaxaAmplitudeVideo_Amostra();
    EscalaDeDescarte.store(pCalibradorMonitor->PegaEscalaDeDescarte(), std::memory_order_relaxed);
    LinhaDeBase = pCalibradorMonitor->PegaLinhaDeBase();
    PxPorCm_Altura = pCalibradorMonitor->PegaPxPorCm_Altura();
    PxPorCm_Largura = pCalibradorMonitor->PegaPxPorCm_Largura();
}

float TKinvex::CalculaEscalaDeDescarte(float velocidade) const
{
    const long double taxa = TValoresProporcionaisAAmostragem::Instancia().GetAmostragem();
    return static_cast<float>(taxa / (velocidade * 0.04L) / (PxPorCm_Largura * 2.5L));
}

void TKinvex::AlteraVelocidade(float velocidade)
{
    RecarregaCalibracao();
    EscalaDeDescarte.store(CalculaEscalaDeDescarte(velocidade), std::memory_order_relaxed);
}

void TKinvex::RegistraEvento(const std::string &mensagem, int tipo)
{
    const int id = ContadorEventos.fetch_add(1, std::memory_order_relaxed);
    platform::eventlog::Write(static_cast<platform::eventlog::EntryType>(tipo), id,
                              platform::text::fromCp1252(mensagem));
}
