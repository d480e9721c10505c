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
        QList<int> outputs;  // the model's outputs of the stored list
        // The stored list as read when writing outputs would give another
        // text (it names more than this model's outputs); else empty.
        QString storedOutputs;
        QColor color;
        int input = 0;  // empty reads as 0
        int type = 0;
    };

    // Every row in the order the table returns them, read by readRouting; a
    // row that repeats the name of a row before it is skipped with a debug
    // line. False when the statement fails (rows then stays empty).
    static bool load(QList<Row>* rows);
    // A stored partition row's routing, for this table and a mode's
    // partitions alike. No row is refused for it: the partition keeps its
    // record, so its name stays taken and its row is written back as read.
    // Outputs are the list's numbers 1 to min(g_nPorts, 999), each once;
    // what else the list holds (another model's outputs, a part that is no
    // number) is ignored for what is sent and shown, and the text is kept in
    // storedOutputs. A type that is not empty, 0 or a switch type
    // (COutPutMgr::ESwitchType) reads as 0, so a recall sends nothing. The
    // input is kept as stored, whatever the model (empty or no number reads
    // as 0); a recall sends it only when it is one of this model's
    // (CMacCode::isModelInput). False, with what was ignored in *why, when
    // anything was.
    static bool readRouting(const QString& outputsText, const QString& inputText, const QString& typeText,
                            Row* row, QString* why);
    // The parts of a stored list that are no output of this model, as
    // stored, in order.
    static QStringList otherOutputs(const QString& outputsText);
    // The list a partition is stored with: as read when it was read so,
    // else its outputs.
    static QString outputsText(const CSaveOutputProgramChild& child);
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
