/*
 * Saves and loads the changeovers of a project database in two tables, one row per changeover and
 * one per captured output, linked by the changeover's name. Saving replaces the whole content of
 * both tables: the rows are checked first, then everything is written in one transaction. Loading
 * returns plain rows, and an empty optional when the query fails, so that a failure differs from a
 * table without rows.
 */
#include "project/CChangoverStore.h"

#include "project/CDataBaseProject.h"

#include <QSet>
#include <QVariant>

namespace {

// IF NOT EXISTS leaves an existing table as it is: a column changed here does not reach databases
// that already have the table.
const char* const kChangoverSchema[] = {
    "CREATE TABLE IF NOT EXISTS CChangOver (cco_ID INTERGER PRIMARY KEY,cco_Item VCHAR,cco_Type VCHAR)",
    "CREATE TABLE IF NOT EXISTS CChangOverAttribute (ccoa_ID INTERGER PRIMARY KEY,ccoa_Item VCHAR,"
    "ccoa_Row INTERGER,ccoa_Column INTERGER,ccoa_Width INTERGER,ccoa_Height INTERGER,ccoa_Port INTERGER,"
    "ccoa_Name VCHAR,ccoa_Color VCHAR,ccoa_Rx REAL,ccoa_Ry REAL,ccoa_In INTERGER)",
};

// A row is stored only with every column and a changeover name.
bool rowFits(const QVariantList& row, int columns)
{
    // The size is compared first, so at(1) is not reached on a row too short for it. Both tables
    // have the name at index 1.
    return row.size() == columns && !row.at(1).toString().isEmpty();
}

} // namespace

// All checks run before the transaction opens, so a rejected row leaves the stored changeovers
// untouched.
bool CChangoverStore::storeChangovers(CDataBaseProject& db, const QList<QVariantList>& changovers,
                                      const QList<QVariantList>& attributes)
{
    QSet<QString> names;
    for (const QVariantList& row : changovers) {
        if (!rowFits(row, 3)) {
            qWarning("Project database %s: a changeover row without a name or of %d values; nothing stored",
                     qUtf8Printable(db.path()), int(row.size()));
            return false;
        }
        const QString name = row.at(1).toString();
        if (names.contains(name)) {
            // The output rows are keyed by the name: a second changeover of
            // the name would take the first one's rows as well.
            qWarning("Project database %s: two changeovers named \"%s\"; nothing stored", qUtf8Printable(db.path()),
                     qUtf8Printable(name));
            return false;
        }
        names.insert(name);
    }
    for (const QVariantList& row : attributes) {
        if (!rowFits(row, 12)) {
            qWarning("Project database %s: a changeover output row without a name or of %d values; nothing stored",
                     qUtf8Printable(db.path()), int(row.size()));
            return false;
        }
    }
    // Nothing has begun when this fails, hence no rollback.
    if (!db.m_pQuery || !db.transaction())
        return false;
    bool ok = true;
    // Once a step fails, ok stays false and the short circuit skips the remaining statements.
    for (const char* statement : kChangoverSchema)
        ok = ok && db.run(QString::fromLatin1(statement), {});
    // The old rows go before the inserts, since new rows may reuse their primary keys.
    ok = ok && db.run(QStringLiteral("DELETE FROM CChangOverAttribute"), {});
    ok = ok && db.run(QStringLiteral("DELETE FROM CChangOver"), {});
    ok = ok
        && db.insertRows(QStringLiteral("INSERT INTO CChangOverAttribute (ccoa_ID, ccoa_Item, ccoa_Row, "
                                        "ccoa_Column, ccoa_Width, ccoa_Height, ccoa_Port, ccoa_Name, ccoa_Color, "
                                        "ccoa_Rx, ccoa_Ry, ccoa_In) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         attributes);
    ok = ok
        && db.insertRows(QStringLiteral("INSERT INTO CChangOver (cco_ID, cco_Item, cco_Type) VALUES (?, ?, ?)"),
                         changovers);
    // A failed commit also ends in the rollback below.
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

std::optional<QList<QVariantList>> CChangoverStore::changoverRows(CDataBaseProject& db)
{
    return db.selectRows(QStringLiteral("SELECT cco_ID, cco_Item, cco_Type FROM CChangOver"), {});
}

// The ID is not selected, so indexes are one lower than in the stored rows: the name is at 0
// instead of 1, ccoa_In at 10 instead of 11.
std::optional<QList<QVariantList>> CChangoverStore::changoverAttributeRows(CDataBaseProject& db, const QString& name)
{
    return db.selectRows(QStringLiteral("SELECT ccoa_Item, ccoa_Row, ccoa_Column, ccoa_Width, ccoa_Height, "
                                        "ccoa_Port, ccoa_Name, ccoa_Color, ccoa_Rx, ccoa_Ry, ccoa_In FROM "
                                        "CChangOverAttribute WHERE ccoa_Item = ? ORDER BY ccoa_ID"),
                         {name});
}

// One query serves all changeovers. A changeover without output rows has no entry in the hash.
std::optional<QHash<QString, QList<QVariantList>>> CChangoverStore::changoverAttributeRowsByName(CDataBaseProject& db)
{
    const std::optional<QList<QVariantList>> rows =
        db.selectRows(QStringLiteral("SELECT ccoa_Item, ccoa_Row, ccoa_Column, ccoa_Width, ccoa_Height, ccoa_Port, "
                                     "ccoa_Name, ccoa_Color, ccoa_Rx, ccoa_Ry, ccoa_In FROM CChangOverAttribute "
                                     "ORDER BY ccoa_ID"),
                      {});
    if (!rows)
        return std::nullopt;
    QHash<QString, QList<QVariantList>> byName;
    // Appending in query order keeps each name's rows sorted by ccoa_ID.
    for (const QVariantList& row : *rows)
        byName[row.at(0).toString()].append(row);
    return byName;
}
