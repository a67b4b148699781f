/*
 * Cuts an SQL text into single statements and runs them as one unit. The splitter makes one pass,
 * gathering characters in a buffer that each semicolon outside quotes and comments empties into
 * the list. The runner then executes that list in order inside one transaction and stops at the
 * first failure.
 */
#include "db/SqlScript.h"

#include "platform/system/Database.h"

namespace vz {

QStringList splitSqlStatements(const QString& script)
{
    QStringList statements;
    QString current;
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script[i];
        const QChar next = i + 1 < n ? script[i + 1] : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && script[i] != QLatin1Char('\n'))
                ++i;
            // The loop above stops on the line break and the for steps over it, so it is put back
            // to keep the words on both sides apart.
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i += 2;
            while (i + 1 < n && !(script[i] == QLatin1Char('*') && script[i + 1] == QLatin1Char('/')))
                ++i;
            // Leaves i on the closing slash, which the for's own step passes. An unclosed comment
            // runs to the end of the text.
            ++i;
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text, with the quote doubled inside it.
            current += c;
            ++i;
            while (i < n) {
                current += script[i];
                if (script[i] == c) {
                    if (i + 1 < n && script[i + 1] == c) {
                        // Takes both quotes at once: in 'it''s; ok' the pair does not end the
                        // quoted text, so the semicolon stays inside it.
                        current += script[++i];
                    } else {
                        break;
                    }
                }
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            const QString s = current.trimmed();
            if (!s.isEmpty())
                statements << s;
            current.clear();
            continue;
        }
        current += c;
    }
    const QString rest = current.trimmed();
    if (!rest.isEmpty())
        statements << rest;
    return statements;
}

bool runSqlScript(Database& db, const QString& script, QString* errorText)
{
    const QStringList statements = splitSqlStatements(script);
    Transaction tx(db);
    if (!tx.started()) {
        if (errorText)
            *errorText = db.errorText();
        return false;
    }
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (!db.exec(statements[i])) {
            // The position counts from 1 over the kept statements. One arg call fills in both
            // texts, so a %3 inside the SQL is not taken for a placeholder.
            if (errorText) {
                *errorText = QStringLiteral("statement %1 (%2...): %3")
                                 .arg(i + 1)
                                 .arg(statements[i].left(60).simplified(), db.errorText());
            }
            return false;
        }
    }
    if (!tx.commit()) {
        if (errorText)
            *errorText = db.errorText();
        return false;
    }
    return true;
}

} // namespace vz
