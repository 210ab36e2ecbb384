// The workstation's entry point: for now the application and its empty main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kinvex");
    QMainWindow window;
    window.setWindowTitle("Kinvex");
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
