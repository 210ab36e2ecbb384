// The workstation's entry point: the application, the data module (which connects to the
// database named in DBC.INI or ends the program) with the services its rules call, then the
// main window.
#include "patients/TfrmResolucaoDeConflitoDePaciente.h"
#include "platform/ui/Application.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"

#include <QMainWindow>
#include <memory>

int main(int argc, char **argv)
{
    platform::ui::Application app(argc, argv);
    // Only the name: a display name would be appended by Qt to every window's title ("Atenção —
    // Kinvex"), and the boxes' captions are the system's own. Dialogs that show the application's
    // title read the name in its place.
    QApplication::setApplicationName("Kinvex");

    std::unique_ptr<TpDataModuleKinvexFirebird> dataModule;
    try {
        dataModule = std::make_unique<TpDataModuleKinvexFirebird>();
    } catch (...) {
        // No log, no window: say why and end.
        platform::ui::ShowException(nullptr, std::current_exception());
        return 1;
    }
    pDataModuleKinvexFirebird = dataModule.get();
    RegistraExclusaoDeExames(*dataModule);
    // The exam import asks about a clash of patients through the records' interface.
    TDialogoDeConflitoDePaciente dialogoDeConflito;
    RegistraResolucaoDeConflitoDePaciente(&dialogoDeConflito);
    try {
        dataModule->ConectaBaseDeDados();
    } catch (...) {
        platform::ui::ShowException(nullptr, std::current_exception());
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle("Kinvex");
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
