#pragma once

#include <QString>

namespace vz::test {

// What a copy of the program killed inside a commit leaves of the database at path: the file half
// changed and a hot journal beside it. A child process writes 300 clients through the program's
// own database classes, with a page cache so small that SQLite moves changed pages into the file
// before the commit (the original pages go to the journal first), and is killed there. Returns
// an empty text when that is what it left, else what went otherwise.
QString killWriteInsideCommit(const QString& path);

} // namespace vz::test
