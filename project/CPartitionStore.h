#ifndef CPARTITIONSTORE_H
#define CPARTITIONSTORE_H

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class CSaveOutputProgramChild;

// The partitions' rows in CSaveProject. Each operation is one use of the
// project database (g_dbPath) and one transaction: it commits when every
// statement ran and rolls back otherwise, so a false result means the table
// is as it was. Every value is a bound parameter.
class CPartitionStore
{
public:
    struct Row
    {
        QString name;
        QList<int> outputs;
        QColor color;
        int input = 0;  // empty reads as 0
        int type = 0;
    };

    // Every row in the order the table returns them; a row that fails
    // checkRouting, or that repeats the name of a row kept before it, is
    // skipped with a debug line. False when the statement fails (rows then
    // stays empty).
    static bool load(QList<Row>* rows);
    // The check of a stored partition row's routing, for this table and a
    // mode's partitions alike: outputs are numbers 1 to min(g_nPorts, 999),
    // each once; the type is empty (0), 0 or a switch type
    // (COutPutMgr::ESwitchType). The input is kept as stored, whatever the
    // model (empty or no number reads as 0); a recall sends it only when it
    // is one of this model's (CMacCode::isModelInput). On success fills
    // outputs, input and type; otherwise returns false with the reason.
    static bool checkRouting(const QString& outputsText, const QString& inputText, const QString& typeText,
                             Row* row, QString* why);
    // A new row with the name, the output list and the colour; input and type
    // stay NULL. Fails for a name already stored.
    static bool insert(const CSaveOutputProgramChild& child);
    // Every partition as a new row (name, outputs, colour).
    static bool insertAll(const QList<CSaveOutputProgramChild*>& children);
    // Deletes the rows of the names.
    static bool remove(const QStringList& names);
    // Deletes the rows of the merged names and inserts the new partition.
    static bool merge(const QStringList& mergedNames, const CSaveOutputProgramChild& merged);
    static bool rename(const QString& oldName, const QString& newName);
    static bool setRouting(const QString& name, int input, int type);
    // Deletes every row.
    static bool clear();
};

#endif
