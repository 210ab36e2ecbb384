// The main of every test program: offscreen Qt unless the caller chose a platform, a temporary
// folder of its own, also as the user's configuration folder (the programs' shared temporary files, such as the rhythm store's, are locked
// by whoever holds them, and test programs run side by side), one
// application object (with the program's exception boundary) for the widget tests, message
// boxes, choosers and the printer set-up that fail the test unless it scripts them, then GoogleTest.
#include "platform/ui/Application.h"
#include "tests/support/ScriptedChoosers.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/ScriptedPrinterSetup.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir temporaria;
    if (temporaria.isValid()) {
        qputenv("TMPDIR", QFile::encodeName(temporaria.path()));
        // What a window keeps in the user's configuration folder stays within the run.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(temporaria.path() + QStringLiteral("/config")));
    }
    ::testing::InitGoogleTest(&argc, argv);
    platform::ui::Application app(argc, argv);
    testsupport::ScriptedMessageBoxes noBoxesUnlessScripted;
    testsupport::ScriptedChoosers noChoosersUnlessScripted;
    testsupport::ScriptedPrinterSetup noPrinterSetupUnlessScripted;
    return RUN_ALL_TESTS();
}
