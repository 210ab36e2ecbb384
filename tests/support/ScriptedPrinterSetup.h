#pragma once
// The printer set-up answered by the test: each expected set-up gets the printer it was started
// on and answers true (confirmed, after changing the printer as a user would) or false
// (cancelled). One not expected fails the test and is cancelled; one expected but never started
// fails the test when the script is destroyed. The test main installs an empty script for the
// whole run. Window thread.

#include "platform/ui/PrinterSetup.h"

#include <deque>
#include <functional>

namespace testsupport {

class ScriptedPrinterSetup : public platform::ui::PrinterSetupService {
public:
    ScriptedPrinterSetup();
    ~ScriptedPrinterSetup() override;
    ScriptedPrinterSetup(const ScriptedPrinterSetup &) = delete;
    ScriptedPrinterSetup &operator=(const ScriptedPrinterSetup &) = delete;

    ScriptedPrinterSetup &Expect(std::function<bool(QPrinter &)> answer);
    std::size_t Pending() const { return expected_.size(); }

    bool SetupPrinter(QPrinter &printer) override;

private:
    std::deque<std::function<bool(QPrinter &)>> expected_;
    platform::ui::PrinterSetupService *previous_;
};

} // namespace testsupport
