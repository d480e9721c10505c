/*
 * Empties a fixed list of project tables inside one transaction, passing over those the file does
 * not hold; one flag carries the first failure past the remaining deletes into finish().
 */
#include "project/CProjectStore.h"

#include "project/CDataBaseProject.h"
#include "project/globals.h"

#include <QStringList>

bool CProjectStore::clearTables()
{
    if (g_dbPath.isEmpty())
        return false;
    static const char* const statements[] = {
        "DELETE FROM CInputSignal WHERE 1=1",      "DELETE FROM CSaveProject WHERE 1=1",
        "DELETE FROM CChangOver WHERE 1=1",        "DELETE FROM CModelGroup WHERE 1=1",
        "DELETE FROM CInputSignalItem WHERE 1=1", "DELETE FROM CChangOverAttribute WHERE 1=1",
        "DELETE FROM COutputFrames WHERE 1=1",
    };
    CDataBaseProject db(g_dbPath);
    bool ok = db.transaction();
    // The changeover tables come with the first changeover save: a table
    // not made yet holds nothing to empty.
    const QStringList present = ok ? db.m_db.tables() : QStringList();
    for (const char* statement : statements) {
        const QString text = QString::fromLatin1(statement);
        // The third word of the statement is its table name: "DELETE FROM CModelGroup WHERE 1=1"
        // gives CModelGroup. A statement worded in another order would be passed over as absent.
        if (ok && present.contains(text.section(QLatin1Char(' '), 2, 2)))
            ok = db.run(text);
    }
    return db.finish(ok);
}
