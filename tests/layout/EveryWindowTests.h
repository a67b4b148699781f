#pragma once

// The bodies of the every-window tests, written once for the program's windows
// (test_every_window.cpp) and the service and link windows (test_every_service_window.cpp).
// `Windows` is the fixture with the services that open the windows; it connects to a case's unit
// (connectUnit), and a case opens its window as the user does (open) and names it (name, title).

#include "ShownWindowsFixture.h"

#include "core/Exchange.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>

#include <string>
#include <tuple>

namespace vz::test {

// Each window opened as the user opens it, then every window shown checked.
template <typename Windows, typename Case>
class OpenEveryWindow : public Windows, public ::testing::WithParamInterface<Case> {
protected:
    void opensInPlaceWithEveryTextWholeAndItsControlsApart()
    {
        const Case& c = this->GetParam();
        ASSERT_NO_FATAL_FAILURE(this->connectUnit(c));
        ASSERT_NO_FATAL_FAILURE(c.open(*this));
        settleWindows();
        if (!this->checkedWhileModal)
            this->checkShownWindows(c.title);
    }

public:
    static std::string caseName(const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); }
};

// Each window opened as above, then closed as the user closes it: at rest, and while the program
// waits for a late reply of the unit (a window that polls is closed in the middle of its poll).
// Whatever the window leaves behind must not be touched once it has gone: the sanitizer build
// (scripts/test.sh --sanitize) fails the test on any touch of freed memory, then or when the
// services that made the windows go at the end. Afterwards no window but the main window is shown
// and no exchange is left in flight.
template <typename Windows, typename Case>
class CloseEveryWindow
    : public Windows,
      public ::testing::WithParamInterface<std::tuple<Case, ShownWindowsFixture::CloseWhen>> {
protected:
    using Param = std::tuple<Case, ShownWindowsFixture::CloseWhen>;

    // A window with its own event loop closes from within that loop.
    void whileModalShown(const char*) override { closedDuringRead = this->closeAsUser(std::get<1>(this->GetParam())); }

    void closesWithoutTouchingWhatItLeftBehind()
    {
        const auto& [c, when] = this->GetParam();
        ASSERT_NO_FATAL_FAILURE(this->connectUnit(c));
        ASSERT_NO_FATAL_FAILURE(c.open(*this));
        settleWindows();
        if (!this->checkedWhileModal)
            closedDuringRead = this->closeAsUser(when);
        // Which windows were closed in the middle of an exchange (in the test's XML report).
        ::testing::Test::RecordProperty("closed_during_read", closedDuringRead ? "yes" : "no");
        QStringList left;
        for (const QPointer<QWidget>& w : this->otherShownWindows())
            left << w->windowTitle();
        EXPECT_TRUE(left.isEmpty()) << "still shown: " << left.join(", ").toStdString();
        EXPECT_FALSE(IsExchangeBusy());
    }

    bool closedDuringRead = false;

public:
    // Every case at rest and during a slow read.
    static auto cases(const Case* begin, const Case* end)
    {
        return ::testing::Combine(::testing::ValuesIn(begin, end),
                                  ::testing::Values(ShownWindowsFixture::CloseWhen::AtRest,
                                                    ShownWindowsFixture::CloseWhen::DuringSlowRead));
    }
    static std::string caseName(const ::testing::TestParamInfo<Param>& p)
    {
        return std::string(std::get<0>(p.param).name) + "_" + ShownWindowsFixture::closeWhenName(std::get<1>(p.param));
    }
};

}  // namespace vz::test
