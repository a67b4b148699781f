// Tool for administrators: reads a password from standard input (without echo on a terminal)
// and prints the line that gives it to an edition's access level in the system-wide access
// table, "VozedadUZ/AccessPasswords.ini" under section [AccessPasswords].
//
//   vz_accessentry <edition code> <level>

#include "shell/AccessPasswords.h"

#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

QString readPassword()
{
    termios saved{};
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::fputs("Password: ", stderr);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    return password;
}

} // namespace

int main(int argc, char** argv)
{
    QTextStream err(stderr);
    bool editionOk = false;
    bool levelOk = false;
    const int edition = argc == 3 ? QString::fromLocal8Bit(argv[1]).toInt(&editionOk) : -1;
    const int level = argc == 3 ? QString::fromLocal8Bit(argv[2]).toInt(&levelOk) : -1;
    if (!editionOk || !levelOk || edition < 0 || edition > 255 || level < 1 || level > vz::AccessPasswords::kMaxLevel) {
        err << "usage: vz_accessentry <edition code 0-255> <level 1-" << vz::AccessPasswords::kMaxLevel << ">\n"
            << "Reads the password from standard input and prints its line of the access table.\n";
        return 2;
    }
    const QString password = readPassword().trimmed();
    if (password.isEmpty()) {
        err << "No password given.\n";
        return 1;
    }
    QTextStream(stdout) << vz::AccessPasswords::entryKey(uint8_t(edition), level) << '='
                        << vz::AccessPasswords::makeEntry(password) << '\n';
    return 0;
}
