// The worklist side of the main window: what the worklist window reaches of it, and the
// routine that sends an exam of the worklist's list.

#include "monitor/TpJanelaMonitorECG.h"

#include "patients/IJanelaWorklist.h"
#include "records/TErgometria.h"

#include <QToolButton>

namespace {

class JanelaDoWorklist final : public IJanelaWorklist {
public:
    explicit JanelaDoWorklist(TpJanelaMonitorECG &janela) : janela_(janela) {}

    bool SemEletro() const override { return janela_.SemEletro != 0; }
    bool MonitorLigado() const override
    {
        return janela_.pSpeedButtonMonitor != nullptr && janela_.pSpeedButtonMonitor->isChecked();
    }
    void LigaMonitor() override
    {
        if (janela_.pSpeedButtonMonitor == nullptr)
            return;
        janela_.pSpeedButtonMonitor->setChecked(true);
        janela_.pSpeedButtonMonitorClick();
    }
    int NumeroExameAberto() const override
    {
        if (janela_.EstadoExame == 0 || pErgometria == nullptr)
            return 0;
        try {
            return pErgometria->GetNumeroExame();
        } catch (const std::exception &) {
            return 0; // no exam row to read
        }
    }
    void EnviarExameDaWorklist() override { janela_.EnviarExameDaWorklist(); }

private:
    TpJanelaMonitorECG &janela_;
};

} // namespace

void TpJanelaMonitorECG::RegistraJanelaDoWorklist()
{
    janelaWorklist_ = std::make_unique<JanelaDoWorklist>(*this);
    RegistraJanelaWorklist(janelaWorklist_.get());
}

void TpJanelaMonitorECG::EnviarExameDaWorklist() {}
