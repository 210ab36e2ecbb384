// The workstation's entry point: the application, then the run (ProgramaKinvex.h), then the
// process ends at once with the run's code.
#include "monitor/ProgramaKinvex.h"
#include "platform/system/SinaisDeTermino.h"
#include "platform/timer/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/ExceptionBoundary.h"

int main(int argc, char **argv)
{
    // Before any thread exists, so that the end requests reach the window thread only.
    platform::system::BloqueiaSinaisDeTermino();
    platform::ui::Application app(argc, argv);
    int codigo = kinvex::CodigoFalhaNoArranque;
    try {
        codigo = kinvex::ExecutaKinvex(platform::timer::Clock::steady());
    } catch (...) {
        platform::ui::ShowException(nullptr, std::current_exception());
    }
    platform::ui::EndProcess(codigo);
    return codigo;
}
