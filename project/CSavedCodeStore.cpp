/*
 * Reads and changes the saved commands, with a CDataBaseProject of its own for each operation.
 * Those that write begin a transaction, run their statements and end in commit or rollback, and
 * success is reported only from the commit's result. remove and renumber share renumberRows, which
 * closes gaps in the ids; save does not renumber but counts on from the largest id.
 */
#include "project/CSavedCodeStore.h"

#include "project/CDataBaseProject.h"
#include "project/globals.h"

#include <QSqlError>

namespace {

// Needs the caller's transaction, since a failure midway leaves the earlier rows already
// renumbered until the rollback. Ids 2, 5, 9 become 1, 2, 3: moving 2 to 1 frees the 2 that 5 then
// takes.
bool renumberRows(CDataBaseProject& db)
{
    // Ascending order keeps each new id free when it is given: the rows before
    // already hold 1..i, and this row's id is at least i + 1.
    if (!db.m_pQuery->exec(QStringLiteral("SELECT csc_ID FROM CSavedCode WHERE csc_ID IS NOT NULL ORDER BY csc_ID"))) {
        qWarning("Reading the saved-command ids failed: %s", qUtf8Printable(db.m_pQuery->lastError().text()));
        return false;
    }
    // All ids are read before the first update, because the updates run on the same query object
    // and would end the select's result.
    QList<qlonglong> ids;
    while (db.m_pQuery->next())
        ids.append(db.m_pQuery->value(0).toLongLong());
    db.m_pQuery->finish();
    for (int i = 0; i < ids.size(); ++i) {
        if (ids.at(i) == i + 1)
            continue;
        db.m_pQuery->prepare(QStringLiteral("UPDATE CSavedCode SET csc_ID = ? WHERE csc_ID = ?"));
        db.m_pQuery->addBindValue(i + 1);
        db.m_pQuery->addBindValue(ids.at(i));
        if (!db.m_pQuery->exec()) {
            qWarning("Renumbering the saved commands failed: %s", qUtf8Printable(db.m_pQuery->lastError().text()));
            return false;
        }
    }
    return true;
}

} // namespace

bool CSavedCodeStore::load(QList<Row>* rows)
{
    // Cleared first, so a failed read leaves an empty list and not the earlier rows.
    rows->clear();
    CDataBaseProject db(g_dbPath);
    if (!db.m_pQuery->exec(QStringLiteral("SELECT csc_ID, csc_SendCode FROM CSavedCode ORDER BY csc_ID"))) {
        qWarning("Saved commands could not be read: %s", qUtf8Printable(db.m_pQuery->lastError().text()));
        return false;
    }
    while (db.m_pQuery->next())
        rows->append({db.m_pQuery->value(0), db.m_pQuery->value(1).toString()});
    return true;
}

bool CSavedCodeStore::save(const QString& text)
{
    CDataBaseProject db(g_dbPath);
    if (!db.transaction())
        return false;
    bool saved = false;
    if (db.m_pQuery->exec(QStringLiteral("SELECT MAX(csc_ID) FROM CSavedCode")) && db.m_pQuery->next()) {
        const QVariant largest = db.m_pQuery->value(0);
        db.m_pQuery->finish();
        db.m_pQuery->prepare(QStringLiteral("INSERT INTO CSavedCode (csc_ID, csc_SendCode) VALUES (?, ?)"));
        // MAX over an empty table still returns one row, holding null, which gives id 1; with ids
        // 1, 2, 7 the new row gets 8.
        db.m_pQuery->addBindValue(largest.isNull() ? 1 : largest.toLongLong() + 1);
        db.m_pQuery->addBindValue(text);
        saved = db.m_pQuery->exec();
    }
    if (!saved)
        qWarning("Saving a command failed: %s", qUtf8Printable(db.m_pQuery->lastError().text()));
    if (saved)
        return db.commit();
    db.rollback();
    return false;
}

// Later rows move up, so ids loaded before the call may be out of date: deleting 2 from 1, 2, 3
// turns row 3 into row 2. An id that no row has deletes nothing and is no failure.
bool CSavedCodeStore::remove(const QVariant& id)
{
    CDataBaseProject db(g_dbPath);
    if (!db.transaction())
        return false;
    db.m_pQuery->prepare(QStringLiteral("DELETE FROM CSavedCode WHERE csc_ID = ?"));
    db.m_pQuery->addBindValue(id);
    bool done = db.m_pQuery->exec();
    if (!done)
        qWarning("Deleting a saved command failed: %s", qUtf8Printable(db.m_pQuery->lastError().text()));
    // A failed delete skips the renumbering and goes on to the rollback.
    done = done && renumberRows(db);
    if (done)
        return db.commit();
    db.rollback();
    return false;
}

bool CSavedCodeStore::renumber()
{
    CDataBaseProject db(g_dbPath);
    if (!db.transaction())
        return false;
    if (renumberRows(db))
        return db.commit();
    db.rollback();
    return false;
}
