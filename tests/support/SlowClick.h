#pragma once

// A click on a button held a little longer: the press comes at once, the release only once the
// window has greyed the button (the row the press left is being written), as when a person's
// click takes longer than the row's check takes to start.

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace vz::test {

// Presses `button` and releases it as soon as the window has greyed it (or after `giveUpMs`
// when it never greys). True when the release came while the button was grey.
inline bool clickReleasedWhileGrey(QPushButton* button, int giveUpMs = 10000)
{
    // Sees the button greyed: the release follows at the next turn of the event loop, while
    // the window's work goes on.
    class WhenGreyed final : public QObject {
    public:
        explicit WhenGreyed(QPushButton* button) : button_(button) { button->installEventFilter(this); }
        bool released = false;
        bool whileGrey = false;

    protected:
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::EnabledChange && !button_->isEnabled() && !released) {
                released = true;
                QTimer::singleShot(0, button_, [this] {
                    whileGrey = !button_->isEnabled();
                    QTest::mouseRelease(button_, Qt::LeftButton);
                });
            }
            return false;
        }

    private:
        QPushButton* button_;
    };
    WhenGreyed user(button);
    QTest::mousePress(button, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return user.released; }, giveUpMs)) {
        // Never greyed: an ordinary click, released now (a greying it causes posts no second one).
        user.released = true;
        QTest::mouseRelease(button, Qt::LeftButton);
    }
    QTest::qWait(0);  // the release posted on the greying has come
    return user.whileGrey;
}

}  // namespace vz::test
