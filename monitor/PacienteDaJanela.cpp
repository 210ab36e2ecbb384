// The main window's patient dialog: the real TpFrmPaciente2 behind the interface New and Open
// call, with the window's local time as its "today".
#include "monitor/FrmPaciente2.h"
#include "patients/TpFrmPaciente2.h"
#include "platform/timer/LocalTime.h"

namespace {

class TFrmPaciente2DaJanela : public IFrmPaciente2 {
public:
    explicit TFrmPaciente2DaJanela(QWidget *owner) : dialogo_(owner)
    {
        dialogo_.Agora = [] { return platform::timer::LocalNow(); };
    }
    int NovoPaciente() override
    {
        dialogo_.PermiteNovoExame = PermiteNovoExame;
        return dialogo_.NovoPaciente();
    }
    int AbrirPaciente() override
    {
        dialogo_.PermiteNovoExame = PermiteNovoExame;
        return dialogo_.AbrirPaciente();
    }

private:
    TpFrmPaciente2 dialogo_;
};

} // namespace

// Window thread, once at start-up: New and Open make the real patient dialog.
void InstalaFrmPaciente2()
{
    FabricaDoFrmPaciente2() = [](QWidget *owner) { return std::make_unique<TFrmPaciente2DaJanela>(owner); };
}
