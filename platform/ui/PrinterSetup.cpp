#include "platform/ui/PrinterSetup.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace platform::ui {

namespace {

// Qt's print dialog, modal over the active window.
class QtPrinterSetup : public PrinterSetupService {
public:
    bool SetupPrinter(QPrinter &printer) override
    {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        dialog.setWindowTitle(QStringLiteral("Configurar Impressão"));
        return dialog.exec() == QDialog::Accepted;
    }
};

PrinterSetupService *installed = nullptr;

} // namespace

bool SetupPrinter(QPrinter &printer)
{
    static QtPrinterSetup real;
    PrinterSetupService &service = installed != nullptr ? *installed : real;
    return service.SetupPrinter(printer);
}

PrinterSetupService *SetPrinterSetupService(PrinterSetupService *service)
{
    PrinterSetupService *previous = installed;
    installed = service;
    return previous;
}

} // namespace platform::ui
