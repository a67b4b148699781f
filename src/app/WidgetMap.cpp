#include "app/WidgetMap.h"

#include "platform/system/ProgramEnding.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QWidget>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace vz {

namespace {

int gWakeFds[2] = {-1, -1};

// SIGUSR1 asks for the map, SIGTERM and SIGHUP for the end: one byte each through the socket
// pair, so that the work is done by the event loop and not in the signal handler.
constexpr char kWriteMap = 1;
constexpr char kClose = 2;

void onSignal(int signal)
{
    const char c = (signal == SIGTERM || signal == SIGHUP) ? kClose : kWriteMap;
    [[maybe_unused]] const ssize_t n = ::write(gWakeFds[0], &c, 1);
}

// One field of a line: no tab or line break inside it.
QString field(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}

QString rectFields(const QRect& r)
{
    return QStringLiteral("%1\t%2\t%3\t%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString textOf(const QWidget* w)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return {};
}

// The visible cells of a list or grid, on the screen.
void writeItems(QTextStream& out, const QString& window, const QAbstractItemView* view)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const QRect shown = view->viewport()->rect();
    const int rows = std::min(model->rowCount(view->rootIndex()), 500);
    const int columns = std::min(model->columnCount(view->rootIndex()), 30);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QModelIndex index = model->index(r, c, view->rootIndex());
            const QRect cell = view->visualRect(index).intersected(shown);
            if (cell.isEmpty())
                continue;
            out << "item\t" << field(window) << '\t' << field(view->objectName()) << '\t' << r << ',' << c << '\t'
                << field(index.data().toString()) << '\t'
                << rectFields(QRect(view->viewport()->mapToGlobal(cell.topLeft()), cell.size())) << '\n';
        }
    }
}

// The entries of an open menu, on the screen.
void writeMenuItems(QTextStream& out, const QMenu* menu)
{
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        const QAction* a = actions.at(i);
        const QRect r = menu->actionGeometry(const_cast<QAction*>(a));
        if (!a->isVisible() || a->isSeparator() || r.isEmpty())
            continue;
        out << "item\t" << field(menu->title()) << '\t' << field(menu->objectName()) << '\t' << i << ",0\t"
            << field(a->text()) << '\t' << rectFields(QRect(menu->mapToGlobal(r.topLeft()), r.size())) << '\n';
    }
}

void writeMap(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&file);
    const QWidget* focus = QApplication::focusWidget();
    const QWidget* active = QApplication::activeWindow();
    out << "focus\t" << field(active ? active->windowTitle() : QString()) << '\t'
        << (focus ? focus->metaObject()->className() : "") << '\t' << field(focus ? focus->objectName() : QString())
        << '\n';
    // The window that blocks input to the others, if any.
    const QWidget* modal = QApplication::activeModalWidget();
    out << "modal\t" << field(modal ? modal->windowTitle() : QString()) << '\n';
    // The pointer the program sets over all its windows (the busy one while it works), if any.
    const QCursor* pointer = QApplication::overrideCursor();
    out << "cursor\t"
        << (!pointer                                ? "none"
            : pointer->shape() == Qt::WaitCursor    ? "wait"
            : pointer->shape() == Qt::BusyCursor    ? "busy"
            : pointer->shape() == Qt::ArrowCursor   ? "arrow"
                                                    : "other")
        << '\n';
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        const QString title = top->windowTitle();
        out << "window\t" << field(title) << '\t' << top->metaObject()->className() << '\t' << field(top->objectName())
            << '\t' << rectFields(top->frameGeometry()) << '\t' << top->winId() << '\n';
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (QWidget* w : widgets) {
            if (!w->isVisible() || w->isWindow() != (w == top))
                continue;
            QString state = w->isEnabled() ? QStringLiteral("e") : QStringLiteral("d");
            if (w->hasFocus())
                state += QLatin1Char('f');
            if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isChecked())
                state += QLatin1Char('c');
            out << "widget\t" << field(title) << '\t' << w->metaObject()->className() << '\t' << field(w->objectName())
                << '\t' << field(textOf(w)) << '\t' << rectFields(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))
                << '\t' << state << '\n';
            if (const auto* view = qobject_cast<const QAbstractItemView*>(w))
                writeItems(out, title, view);
            if (const auto* menu = qobject_cast<const QMenu*>(w))
                writeMenuItems(out, menu);
        }
    }
    out.flush();
    file.commit();
}

// The end asked for with SIGTERM or SIGHUP: the main window closed as the user closes it, so the
// program ends through its own closing steps and its normal exit (where a sanitizer build checks
// for leaks). Without a main window, the event loop ends.
void closeAsTheUserDoes()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QMainWindow") && top->isVisible()) {
            top->close();
            return;
        }
    }
    QCoreApplication::exit(0);
}

} // namespace

// One of the application-wide rules (docs/application-wide-rules.md).
void InstallWidgetMapHook()
{
    if (gWakeFds[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gWakeFds) != 0)
        return;
    const QString path = qEnvironmentVariable("VZ_WIDGET_MAP");
    auto* notifier = new QSocketNotifier(gWakeFds[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [path] {
        char buffer[16];
        const ssize_t n = ::read(gWakeFds[1], buffer, sizeof buffer);
        if (n > 0 && std::memchr(buffer, kClose, size_t(n))) {
            vz::setEndAskedBySystem(true);
            closeAsTheUserDoes();
            return;
        }
        if (!path.isEmpty())
            writeMap(path);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (!path.isEmpty())
        ::sigaction(SIGUSR1, &action, nullptr);
    // The end of the session or a kill ends the program as its close box does: what an
    // operation changed in a unit is put back before the line closes.
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

} // namespace vz
