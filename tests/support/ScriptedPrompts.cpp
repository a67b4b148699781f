/*
 * Answers the program's prompts from a queue the test fills in advance. The expect functions
 * append to the queue, and each show function builds on take(), which removes the front entry if
 * it matches or else fails the test. Whatever the outcome, the show function records the prompt
 * and its answer in shown_, so a test can also inspect prompts it did not expect.
 */
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace vz::test {

namespace {

const char* kindName(ScriptedPrompts::Kind kind)
{
    switch (kind) {
    case ScriptedPrompts::Kind::Message: return "message box";
    case ScriptedPrompts::Kind::Input: return "input box";
    case ScriptedPrompts::Kind::OpenFile: return "open-file dialog";
    case ScriptedPrompts::Kind::SaveFile: return "save-file dialog";
    case ScriptedPrompts::Kind::Printer: return "printer dialog";
    }
    // Reached only by a value outside the enum; without a default label, compilers can warn when a
    // new Kind has no case.
    return "prompt";
}

std::string describe(ScriptedPrompts::Kind kind, const QString& text, const QString& title)
{
    return std::string(kindName(kind)) + " titled \"" + title.toStdString() + "\": \"" + text.toStdString() + "\"";
}

}  // namespace

ScriptedPrompts::~ScriptedPrompts()
{
    checkAllUsed();
}

void ScriptedPrompts::expectMessage(Result answer, const QString& textContains, const QString& titleContains)
{
    // Entries are filled by position: kind, text, title, result, text answer, accept. Each expect
    // function sets only the answer field its own show function reads.
    expected_.push_back({Kind::Message, textContains, titleContains, answer, {}, false});
}

void ScriptedPrompts::expectInput(const QString& answer, const QString& promptContains, const QString& titleContains)
{
    expected_.push_back({Kind::Input, promptContains, titleContains, OK, answer, false});
}

void ScriptedPrompts::expectOpenFile(const QString& path, const QString& titleContains)
{
    expected_.push_back({Kind::OpenFile, {}, titleContains, OK, path, false});
}

void ScriptedPrompts::expectSaveFile(const QString& path, const QString& titleContains)
{
    expected_.push_back({Kind::SaveFile, {}, titleContains, OK, path, false});
}

void ScriptedPrompts::expectPrinterDialog(bool accept)
{
    expected_.push_back({Kind::Printer, {}, {}, OK, {}, accept});
}

void ScriptedPrompts::checkAllUsed()
{
    for (const Expected& e : expected_) {
        ADD_FAILURE() << "Expected " << kindName(e.kind) << " was never shown (text containing \""
                      << e.textContains.toStdString() << "\", title containing \"" << e.titleContains.toStdString()
                      << "\")";
    }
    // Emptying the queue keeps the destructor from reporting the same entries again after a test
    // has called checkAllUsed() itself.
    expected_.clear();
}

const ScriptedPrompts::Expected* ScriptedPrompts::take(Kind kind, const QString& text, const QString& title,
                                                       Expected& storage)
{
    if (expected_.empty()) {
        ADD_FAILURE() << "Unexpected " << describe(kind, text, title);
        return nullptr;
    }
    const Expected& next = expected_.front();
    // Only the front entry is compared, so order matters: with a message and then an input queued,
    // an input shown first fails even though a matching entry waits behind.
    if (next.kind != kind || !text.contains(next.textContains) || !title.contains(next.titleContains)) {
        ADD_FAILURE() << "Unexpected " << describe(kind, text, title) << " (next expected: "
                      << kindName(next.kind) << " with text containing \"" << next.textContains.toStdString()
                      << "\" and title containing \"" << next.titleContains.toStdString() << "\")";
        return nullptr;
    }
    // The entry is copied out first because pop_front() destroys the element that next refers to;
    // the returned pointer is valid as long as the caller's storage.
    storage = next;
    expected_.pop_front();
    return &storage;
}

Prompts::Result ScriptedPrompts::showMessage(const MessageBox& box)
{
    Expected storage;
    const Expected* e = take(Kind::Message, box.text, box.title, storage);
    // The safe answer is the starting value and stays in force both when nothing matched and when
    // the scripted button is not on the box. In the second case the expectation is already used
    // up.
    Result answer = safeAnswer(box.buttons);
    if (e) {
        if (buttonsOf(box.buttons).contains(e->result))
            answer = e->result;
        else
            ADD_FAILURE() << "Scripted answer " << e->result << " is not a button of the "
                          << describe(Kind::Message, box.text, box.title) << " (button style " << box.buttons << ")";
    }
    shown_.push_back({Kind::Message, box.text, box.title, box.buttons, box.icon, box.defaultButton, {},
                      QString::number(answer), {}});
    return answer;
}

QString ScriptedPrompts::showInput(const InputBox& box)
{
    Expected storage;
    const Expected* e = take(Kind::Input, box.prompt, box.title, storage);
    // A null e means take() has already failed the test, so the prompt just returns an empty
    // string.
    const QString answer = e ? e->text : QString();
    shown_.push_back({Kind::Input, box.prompt, box.title, OKOnly, NoIcon, 1, box.defaultText, answer, {}});
    return answer;
}

QString ScriptedPrompts::showFileDialog(const FileDialog& dialog)
{
    const Kind kind = dialog.mode == FileMode::Open ? Kind::OpenFile : Kind::SaveFile;
    Expected storage;
    // The dialog title serves as both text and title, since file expectations leave the text
    // filter empty and match on the title.
    const Expected* e = take(kind, dialog.title, dialog.title, storage);
    const QString answer = e ? e->text : QString();
    shown_.push_back({kind, dialog.title, dialog.title, OKOnly, NoIcon, 1, dialog.filter, answer, dialog.initialPath});
    return answer;
}

bool ScriptedPrompts::showPrinterDialog(const QString& title)
{
    Expected storage;
    const Expected* e = take(Kind::Printer, title, title, storage);
    // True needs both a matching expectation and its accept flag; the record below keeps "1" for
    // accepted and an empty string otherwise.
    const bool answer = e && e->accept;
    shown_.push_back({Kind::Printer, title, title, OKOnly, NoIcon, 1, {}, answer ? QStringLiteral("1") : QString(), {}});
    return answer;
}

}  // namespace vz::test
