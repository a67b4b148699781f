/*
 * Checks the exact wording that errors and log entries end up with. The error log text is compared
 * as the function returns it; the other texts are read back from a status sink, a program log or a
 * scripted prompt that the test puts in place first. The program log and the company name come
 * from the shared shell state, so the tests that use them reset it before setting their own
 * values.
 */
#include "core/Status.h"
#include "Installed.h"
#include "ScriptedPrompts.h"
#include "platform/windows/StatusSink.h"
#include "core/ShellState.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace vz;

TEST(Status, OverflowShowsTheFixedTextOtherNumbersTheirOwn)
{
    test::ScopedStatus sink;
    struct Case {
        int errNo;
        QString prefix;
        QString text;
        QString shown;
    } cases[] = {
        {6, {}, "Overflow", "The number entered is too big"},
        {5, {}, "", ""},
        {13, {}, "Type mismatch", "Type mismatch"},
        {6, "PlotData", "x", "PlotData - The number entered is too big"},
        {0, "ChkSensorIsPaused Err - ", "gone", "ChkSensorIsPaused Err -  - gone"},
    };
    for (const auto& c : cases) {
        // A null prefix, written {} in the table, picks the call without one. The separator is
        // added whatever the prefix ends in, so "ChkSensorIsPaused Err - " shows two dashes.
        if (c.prefix.isNull())
            ShowStatus(c.errNo, c.text);
        else
            ShowStatusWithPrefix(c.prefix, c.errNo, c.text);
        EXPECT_EQ(sink.panelText(1), c.shown) << c.errNo;
    }
}

TEST(Status, ErrorLogTextHasFourLines)
{
    const QString t = FormatErrorLogText("Status:", "Main", "FormLoad", "in line 12", 53, "File not found");
    EXPECT_EQ(t, "Status:\r\nErr in Main FormLoad in line 12\r\nError Number : 53\r\nFile not found");
}

TEST(Status, ProgramLogGetsEntriesOnlyWhileOpen)
{
    struct Log : ProgramLogSink {
        bool open = false;
        QStringList lines;
        bool isOpen() const override { return open; }
        void printLine(const QString& t) override { lines << t; }
    } log;
    ShellState::reset();
    shell().programLog = &log;
    PrintToProgramLog("dropped");
    log.open = true;
    PrintToProgramLog("kept");
    // The log is a local object, so the shared pointer to it must not outlive this test.
    shell().programLog = nullptr;
    EXPECT_EQ(log.lines, QStringList{"kept"});
}

TEST(Status, UnexpectedErrorAsksToReportToTheCompany)
{
    test::ScopedPrompts prompts;
    ShellState::reset();
    shell().gsCompanyName = "Keltavox";
    prompts.expectMessage(Prompts::OK, "Number - 11\r\nDivision by zero\r\nPlease capture the screen and inform Keltavox.",
                          "Flow Calculation");
    ShowUnexpectedError("Flow Calculation", 11, "Division by zero");
    EXPECT_EQ(prompts.shown().at(0).buttons, Prompts::OKOnly);
}
