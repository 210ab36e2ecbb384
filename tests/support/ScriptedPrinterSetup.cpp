#include "tests/support/ScriptedPrinterSetup.h"

#include <gtest/gtest.h>

namespace testsupport {

ScriptedPrinterSetup::ScriptedPrinterSetup() : previous_(platform::ui::SetPrinterSetupService(this)) {}

ScriptedPrinterSetup::~ScriptedPrinterSetup()
{
    platform::ui::SetPrinterSetupService(previous_);
    EXPECT_TRUE(expected_.empty()) << expected_.size() << " printer set-ups expected but never started";
}

ScriptedPrinterSetup &ScriptedPrinterSetup::Expect(std::function<bool(QPrinter &)> answer)
{
    expected_.push_back(std::move(answer));
    return *this;
}

bool ScriptedPrinterSetup::SetupPrinter(QPrinter &printer)
{
    if (expected_.empty()) {
        ADD_FAILURE() << "printer set-up started but not expected";
        return false;
    }
    auto answer = std::move(expected_.front());
    expected_.pop_front();
    return answer(printer);
}

} // namespace testsupport
