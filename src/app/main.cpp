// The program: Main starts it with this build's edition.
#include "platform/WidgetPrompts.h"
#include "shell/Main.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VozedadUZ"));

    vz::WidgetPrompts prompts;
    vz::Prompts::setInstance(&prompts);
    const int rc = vz::Main(QApplication::arguments());
    vz::Prompts::setInstance(nullptr);
    return rc;
}
