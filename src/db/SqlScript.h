#pragma once

#include <QString>
#include <QStringList>

namespace vz {

class Database;

// Splits an SQL text into its statements at semicolons that stand outside
// quotes and comments. Comments are dropped; empty statements are skipped.
QStringList splitSqlStatements(const QString& script);

// Runs every statement of the text in one transaction. On failure nothing of
// the text stays applied and errorText names the statement's position.
bool runSqlScript(Database& db, const QString& script, QString* errorText);

} // namespace vz
