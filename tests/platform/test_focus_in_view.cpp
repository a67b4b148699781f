// A control given the focus is scrolled into view in every scroll area that holds it, whoever
// gives it the focus (test_main installs the rule as the program's main() does).

#include "platform/input/FocusInView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace vz;

namespace {

// A window whose content scrolls: a column of boxes, a button at the foot of the content, and an
// inner scroll area (a screen's own rows) holding a box of its own near its end, as the placement
// step wraps a window too large for its room.
struct ScrollingWindow {
    QWidget window;
    QScrollArea* outer = nullptr;
    QScrollArea* inner = nullptr;
    QLineEdit* first = nullptr;
    QLineEdit* last = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* innerLast = nullptr;

    ScrollingWindow()
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (int i = 0; i < 30; ++i) {
            auto* box = new QLineEdit(QStringLiteral("row %1").arg(i));
            column->addWidget(box);
            (i == 0 ? first : last) = box;
        }
        inner = new QScrollArea;
        inner->setFixedHeight(60);
        auto* rows = new QWidget;
        auto* rowColumn = new QVBoxLayout(rows);
        for (int i = 0; i < 10; ++i) {
            innerLast = new QLineEdit(QStringLiteral("inner %1").arg(i));
            rowColumn->addWidget(innerLast);
        }
        inner->setWidget(rows);
        inner->setWidgetResizable(true);
        column->addWidget(inner);
        button = new QPushButton(QStringLiteral("Write"));
        column->addWidget(button);
        outer = new QScrollArea(&window);
        outer->setWidget(content);
        outer->setWidgetResizable(true);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(outer);
        window.resize(200, 150);
        window.show();
        window.activateWindow();
    }

    // What `c` shows in the views of the areas that hold it, against its whole size.
    bool inView(const QWidget* c) const
    {
        QRect seen(c->mapTo(&window, QPoint(0, 0)), c->size());
        for (const QWidget* p = c->parentWidget(); p != &window; p = p->parentWidget())
            seen &= QRect(p->mapTo(&window, QPoint(0, 0)), p->size());
        return seen.size() == c->size();
    }
};

struct FocusCase {
    const char* name;
    // The control of the window that gets the focus, and how.
    std::function<QWidget*(ScrollingWindow&)> control;
    Qt::FocusReason reason;
};

const FocusCase kCases[] = {
    {"BoxGivenByTheProgram", [](ScrollingWindow& s) -> QWidget* { return s.last; }, Qt::OtherFocusReason},
    {"ButtonGivenByTheProgram", [](ScrollingWindow& s) -> QWidget* { return s.button; }, Qt::OtherFocusReason},
    {"BoxInAnInnerAreaGivenByTheProgram", [](ScrollingWindow& s) -> QWidget* { return s.innerLast; },
     Qt::OtherFocusReason},
    {"BoxGivenByAShortcut", [](ScrollingWindow& s) -> QWidget* { return s.last; }, Qt::ShortcutFocusReason},
    {"FirstBoxWithTheViewAtItsEnd", [](ScrollingWindow& s) -> QWidget* { return s.first; }, Qt::OtherFocusReason},
};

void PrintTo(const FocusCase& c, std::ostream* os)
{
    *os << c.name;
}

class FocusInViewCases : public ::testing::TestWithParam<FocusCase> {};

}  // namespace

TEST_P(FocusInViewCases, TheFocusedControlIsScrolledIntoViewWhole)
{
    ScrollingWindow s;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
    QWidget* control = GetParam().control(s);
    // The views start away from the control: at their end for the first box, else at their start.
    const bool atEnd = control == s.first;
    for (QScrollArea* a : {s.outer, s.inner})
        a->verticalScrollBar()->setValue(atEnd ? a->verticalScrollBar()->maximum() : 0);
    QApplication::processEvents();
    ASSERT_FALSE(s.inView(control));

    control->setFocus(GetParam().reason);
    QApplication::processEvents();
    ASSERT_TRUE(control->hasFocus());
    EXPECT_TRUE(s.inView(control)) << GetParam().name;
    EXPECT_TRUE(FocusInView::installed());
}

INSTANTIATE_TEST_SUITE_P(FocusInView, FocusInViewCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FocusCase>& p) { return std::string(p.param.name); });
