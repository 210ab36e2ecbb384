#pragma once
// The printer set-up dialog, through a replaceable service like the choosers: the program shows
// Qt's print dialog on a printer object, tests script the answer. No widgets here.

class QPrinter;

namespace platform::ui {

class PrinterSetupService {
public:
    virtual ~PrinterSetupService() = default;
    // Window thread. Shows the set-up on `printer`, which takes the choices (printer, paper,
    // orientation) when confirmed; true when confirmed, false when cancelled.
    virtual bool SetupPrinter(QPrinter &printer) = 0;
};

// Window thread. The set-up dialog on `printer`; true when the user confirmed it (the printer
// then holds the choices), false when cancelled (the printer is as it was).
bool SetupPrinter(QPrinter &printer);

// Window thread. Installs the service and returns the one it replaces; null puts back the real
// dialog. The caller keeps ownership and restores the previous service before destroying its own.
PrinterSetupService *SetPrinterSetupService(PrinterSetupService *service);

} // namespace platform::ui
