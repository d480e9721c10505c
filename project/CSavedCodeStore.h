#ifndef CSAVEDCODESTORE_H
#define CSAVEDCODESTORE_H

#include <QList>
#include <QString>
#include <QVariant>

// The console's saved commands in CSavedCode (csc_ID, csc_SendCode). Each
// operation is one use of the project database (g_dbPath); those that write
// run in one transaction, so a false result means the table is as it was.
// Every value is a bound parameter.
class CSavedCodeStore
{
public:
    struct Row
    {
        QVariant id;  // as stored; a null id is kept
        QString text;
    };
    // Every row by csc_ID; false when the statement fails.
    static bool load(QList<Row>* rows);
    // A new row after the largest id (1 in an empty table).
    static bool save(const QString& text);
    // Deletes the row of the id, then renumbers.
    static bool remove(const QVariant& id);
    // Gives the rows the ids 1..n in csc_ID order.
    static bool renumber();
};

#endif
