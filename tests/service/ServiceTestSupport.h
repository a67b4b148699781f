/*
 * Replaces the service windows with plain objects, so that their logic runs without Qt widgets,
 * and gives tests a status sink they can hook into. The logic calls a view's setters, which mostly
 * store the latest value in public fields; a test reads those fields back, or sets the ones the
 * logic queries, such as the stop flag and the ID texts. Indexes go straight into fixed arrays, so
 * callers must keep within their sizes. The callbacks onLine and onText run inside the call that
 * triggers them, which lets a test act in the middle of an operation.
 */
#pragma once

// Plain C++ views of the service windows for tests: they keep what the logic shows.

#include "service/AdvFunctions.h"
#include "service/ErrFromUnit.h"
#include "service/Gateway.h"
#include "service/IdSearch.h"
#include "platform/windows/StatusSink.h"

#include <QStringList>

#include <array>
#include <functional>

namespace vz::test {

struct FakeAdvView final : service::AdvFunctionsView {
    // The empty setters drop what a test can ask AdvFunctions itself, through caption(),
    // buttonEnabled(), upDownEnabled() and resetAmpVisible().
    void setCaption(int, const QString&) override {}
    void setButtonEnabled(int, bool) override {}
    void setUpDownEnabled(int, bool) override {}
    void setUpDownToolTip(int index, const QString& tip) override { tips[size_t(index)] = tip; }
    void setResetAmpVisible(bool) override {}
    void setMessage(const QString& text, uint32_t c) override
    {
        // Texts pile up in order, while colour keeps just the one that came with the last text.
        messages << text;
        colour = c;
    }
    void setPauseStatus(const QString&) override {}
    void setHeights(int f, int s) override
    {
        form = f;
        status = s;
    }
    QStringList messages;
    uint32_t colour = 0;
    std::array<QString, 2> tips;
    int form = 0;
    int status = 0;
};

struct FakeIdSearchView final : service::IdSearchView {
    QString idText(int index) const override { return ids[size_t(index)]; }
    void setIdText(int index, const QString& text) override { ids[size_t(index)] = text; }
    void setLabel1(const QString& text) override { label1 = text; }
    void setLabSpeed(const QString& text) override { labSpeed = text; }
    void clearList() override { lines.clear(); }
    void addListLine(const QString& line) override
    {
        lines << line;
        // The line is already in the list, so the callback gets 1 for the first one. If it sets
        // stop, the next stopPressed() returns true, like a click during the search. An empty
        // std::function throws when called, hence the check.
        if (onLine)
            onLine(int(lines.size()));
    }
    int listCount() const override { return int(lines.size()); }
    void setListBold(bool b) override { bold = b; }
    void setSearchEnabled(int index, bool e) override { enabled[size_t(index)] = e; }
    void setSearchVisible(int index, bool v) override { visible[size_t(index)] = v; }
    void setStopEnabled(bool e) override { stopEnabled = e; }
    bool stopPressed() const override { return stop; }
    void releaseStop() override { stop = false; }
    bool isShown() const override { return shown; }

    std::array<QString, 2> ids{QStringLiteral("1"), QStringLiteral("10")};
    QString label1, labSpeed;
    QStringList lines;
    bool bold = false;
    // Written out three times, since {true} alone would leave the other two false.
    std::array<bool, 3> enabled{true, true, true};
    std::array<bool, 3> visible{true, true, true};
    bool stopEnabled = false;
    bool stop = false;
    bool shown = true;
    std::function<void(int)> onLine;  // after each line added
};

struct FakeGatewayView final : service::GatewayView {
    QString rowText(int row) const override { return rows[size_t(row)]; }
    void setRowText(int row, const QString& text) override { rows[size_t(row)] = text; }
    int commTypeIndex() const override { return commType; }
    void setCommTypeIndex(int index) override { commType = index; }
    void setMessage(const QString& text, uint32_t c) override
    {
        message = text;
        colour = c;
        messages << text;
    }
    void setResult(bool v, bool p) override
    {
        resultShown = v;
        passed = p;
    }
    void setInitialiseEnabled(bool e) override { initialiseEnabled = e; }
    void setVerifyEnabled(bool e) override { verifyEnabled = e; }
    void beep() override { ++beeps; }

    std::array<QString, service::kGatewayRows> rows;
    int commType = -1;
    QString message;
    QStringList messages;
    uint32_t colour = 0;
    bool resultShown = false;
    bool passed = false;
    // Both buttons start enabled, so that a call disabling them leaves a visible change.
    bool initialiseEnabled = true;
    bool verifyEnabled = true;
    int beeps = 0;
};

struct FakeErrView final : service::ErrFromUnitView {
    void setField(int index, const QString& text) override { fields[size_t(index)] = text; }
    void setFieldColour(int index, uint32_t c) override { colours[size_t(index)] = c; }
    std::array<QString, 2> fields;
    // The braces zero the colours; without them a default-constructed view would hold
    // indeterminate numbers.
    std::array<uint32_t, 2> colours{};
};

// Panel 1 as a run sets it, with a hook that sees every text (to answer a run at a given step).
class PanelOneHookedStatus final : public RecordingStatusSink {
public:
    void putPanelText(int panel, const QString& text) override
    {
        // The base class gets the text first, so its handling is complete when the callback runs.
        RecordingStatusSink::putPanelText(panel, text);
        if (panel == 1 && onText)
            onText(text);
    }
    std::function<void(const QString&)> onText;
};

}  // namespace vz::test
