#pragma once

// Prompts for tests: the test queues the prompts it expects, in order, with their answers.
// A prompt that comes when nothing is queued, or that does not match the next expectation
// (kind, text or title), fails the running test with the prompt's text and gets the safe
// answer (Cancel/No, "" or false); the expectation stays queued. An answer that is not a button
// of the box shown fails the test too. Expectations left unused fail the test at
// checkAllUsed(), which the destructor calls.
//
// Install one with ScopedPrompts (Installed.h); every test executable that uses vz_testmain
// already has an empty one installed, so any prompt a test did not ask for fails it.

#include "platform/windows/Prompts.h"

#include <deque>
#include <vector>

namespace vz::test {

class ScriptedPrompts : public Prompts {
public:
    enum class Kind { Message, Input, OpenFile, SaveFile, Printer };

    // What was shown, in order, with the answer given.
    struct Shown {
        Kind kind;
        QString text;  // message text, input prompt, dialog title
        QString title;
        Buttons buttons = OKOnly;
        Icon icon = NoIcon;
        int defaultButton = 1;
        QString defaultText;  // input default, or the file dialog's filter
        QString answer;       // the result number, text or path given
        QString initialPath;  // the file dialog's initial folder or name (a pattern such as "ZAV*.pga")
    };

    ScriptedPrompts() = default;
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    // An empty textContains/titleContains matches anything.
    void expectMessage(Result answer, const QString& textContains = {}, const QString& titleContains = {});
    void expectInput(const QString& answer, const QString& promptContains = {}, const QString& titleContains = {});
    void expectOpenFile(const QString& path, const QString& titleContains = {});
    void expectSaveFile(const QString& path, const QString& titleContains = {});
    void expectPrinterDialog(bool accept);

    const std::vector<Shown>& shown() const { return shown_; }
    int pending() const { return int(expected_.size()); }
    // Fails the running test for each expectation not used, then forgets them.
    void checkAllUsed();

protected:
    Result showMessage(const MessageBox& box) override;
    QString showInput(const InputBox& box) override;
    QString showFileDialog(const FileDialog& dialog) override;
    bool showPrinterDialog(const QString& title) override;

private:
    struct Expected {
        Kind kind;
        QString textContains;
        QString titleContains;
        Result result = OK;
        QString text;  // input answer or path
        bool accept = false;
    };
    // The next expectation when it matches; otherwise fails the test and returns nullptr.
    const Expected* take(Kind kind, const QString& text, const QString& title, Expected& storage);

    std::deque<Expected> expected_;
    std::vector<Shown> shown_;
};

}  // namespace vz::test
