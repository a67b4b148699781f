// main() of the test programs: a Qt application object for event loops (QApplication when
// built with VZ_TEST_GUI, on the offscreen platform unless QT_QPA_PLATFORM says otherwise), a
// fixed locale, the program's wheel rule (installed as the program's main() installs it) and an
// empty ScriptedPrompts so that a prompt no test expected fails the test. Each test starts with the
// program not ending (a test that unloads the main window ends its waits, not the next test's).
// At the exit the process waits for the threads Qt joined to end (platform/system/ThreadsEnded.h).

#include "Installed.h"
#include "platform/system/ProgramEnding.h"
#include "platform/system/ThreadsEnded.h"

#include <QLocale>
#include <gtest/gtest.h>

#ifdef VZ_TEST_GUI
#include "platform/input/EscapeRule.h"
#include "platform/input/FocusInView.h"
#include "platform/input/GreyedFocus.h"
#include "platform/input/WheelRule.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

class ProgramNotEnding final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        vz::setProgramEnding(false);
        vz::setEndAskedBySystem(false);
    }
};

} // namespace

int main(int argc, char** argv)
{
    vz::AwaitOtherThreadsEndedAtExit();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
#ifdef VZ_TEST_GUI
    // The program's input rules, installed as its own main() installs them
    // (docs/application-wide-rules.md).
    vz::WheelRule::install();
    vz::EscapeRule::install();
    vz::GreyedFocus::install();
    vz::FocusInView::install();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramNotEnding);
    vz::test::ScopedPrompts noPromptsExpected;
    return RUN_ALL_TESTS();
}
