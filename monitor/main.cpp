// The workstation's entry point: for now the application and its empty main window.
#include "platform/ui/Application.h"

#include <QMainWindow>

int main(int argc, char **argv)
{
    platform::ui::Application app(argc, argv);
    QApplication::setApplicationName("Kinvex");
    QApplication::setApplicationDisplayName("Kinvex");
    QMainWindow window;
    window.setWindowTitle("Kinvex");
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
