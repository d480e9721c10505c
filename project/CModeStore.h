#ifndef CMODESTORE_H
#define CMODESTORE_H

#include "project/CPartitionStore.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CDataBaseProject;
class CMonitorPort;
class COutPutPort;
class CSaveOutputProgramChild;

// The rows of the modes in the project database: CExerciseData (name and
// zoom), CSceneData (wall tiles), CMonitorData (monitor windows) and
// CPatitionData (partitions), all keyed by the mode's name. Every value is a
// bound parameter. Rows read back are checked before they reach a model: a
// bad row is skipped with a debug line. The writers run on the caller's
// database use, so that a whole mode goes in one transaction.
class CModeStore
{
public:
    // What a wall tile and a monitor window of a mode have alike.
    struct LookRow
    {
        QString name;
        int port = 0;
        QColor color;
        int width = 0;
        int height = 0;
        double x = 0;
        double y = 0;
        QFont font;
        bool underline = false;
    };
    // One wall tile of a mode.
    struct SceneRow : LookRow
    {
        int rows = 0;
        int columns = 0;
        int input = 0;  // routed input; 0: none; outside 0 to the port count: not resent
    };
    // One monitor window of a mode.
    struct MonitorRow : LookRow
    {
        int linkage = 0;
        bool linkageFlag = false;
        QString zoneName;
    };
    // One partition of a mode, as the partition table keeps it (texts).
    struct PartitionRow
    {
        QString item;
        QString numIn;
        QString listId;
        QString color;
        QString type;
        bool operator==(const PartitionRow& o) const
        {
            return item == o.item && numIn == o.numIn && listId == o.listId && color == o.color && type == o.type;
        }
    };

    // What the monitor strip lends the modes: the window linked to a
    // partition (0: none) and linking one. Unset while there is no strip.
    struct StripLinks
    {
        std::function<int(CSaveOutputProgramChild*)> linkageOf;
        std::function<void(CSaveOutputProgramChild*, int)> linkPartition;
        // Rebuilds the strip's windows from a mode's rows (and links them
        // again); false when there is no strip, and the monitor model's
        // records by port are replaced instead.
        std::function<bool(const QList<MonitorRow>&)> rebuild;
    };
    static void setStripLinks(StripLinks links);
    static const StripLinks& stripLinks();

    // Test seam: called after each row a save writes, with the running count.
    static void setRowWrittenHook(std::function<void(int)> hook);
    // Recalls so far whose live partition rows SQLite copied itself.
    static int livePartitionCopyCount();

    // The mode names in the order the database returns them; false when the
    // statement fails.
    static bool modeNames(CDataBaseProject& db, QStringList* names);

    // Every row of the partition table as stored, in the order returned;
    // false when the statement fails.
    static bool livePartitionRows(CDataBaseProject& db, QList<PartitionRow>* rows);

    // The writers of a save, on the caller's transaction. The CExerciseData
    // row is made (insert) or gets the zoom; each of the other writers
    // replaces every row of the mode in its table by the given ones. False
    // at the first failure.
    static bool writeModeRow(CDataBaseProject& db, const QString& name, int zoom, bool insert);
    static bool writeScene(CDataBaseProject& db, const QString& name, const QList<SceneRow>& rows);
    static bool writeMonitors(CDataBaseProject& db, const QString& name, const QList<MonitorRow>& rows);
    static bool writePartitions(CDataBaseProject& db, const QString& name, const QList<PartitionRow>& rows);
    // Renames a mode's rows in the four tables, in one transaction.
    static bool renameMode(const QString& oldName, const QString& newName);
    // Deletes the modes' rows in the four tables, in one transaction, then
    // compacts the file.
    static bool deleteModes(const QStringList& names);

    // The mode's tiles in the order the file returns them, checked: port 1
    // to the port count (and 999), one row per port, grid within the model,
    // size positive, position finite; the input is kept as stored (-1 when
    // unreadable). *skipped counts the rows left out.
    static bool sceneRows(CDataBaseProject& db, const QString& mode, QList<SceneRow>* rows, int* skipped = nullptr);
    // The mode's zoom; false when it has no row (or a level outside 100 to 300).
    static bool zoomOf(CDataBaseProject& db, const QString& mode, int* zoom);
    // The mode's tiles (sceneRows) and its zoom (*zoom stays when it has
    // none), on a database use of its own. False when the tiles cannot be read.
    static bool readScene(const QString& mode, QList<SceneRow>* rows, int* zoom);
    // The mode's monitor windows in the order the file returns them,
    // checked: port 1 to 999, one row per port, size positive, position
    // finite.
    static bool monitorRows(CDataBaseProject& db, const QString& mode, QList<MonitorRow>* rows, int* skipped = nullptr);
    // The mode's partitions in the order the file returns them, a name once
    // (the partition table's key), every row as stored. *checked gets each
    // of them as CPartitionStore::readRouting reads it (outputs, input,
    // type, colour), ready for the registry. *copyable tells whether SQLite
    // may copy the rows itself with the values writing them gives: none was
    // skipped, and every value read is a text or NULL (none a number with a
    // fraction, none a blob, none a text that may be stored otherwise once
    // written back: CProjectRows::value).
    static bool partitionRows(CDataBaseProject& db, const QString& mode, QList<PartitionRow>* rows,
                              int* skipped = nullptr, QList<CPartitionStore::Row>* checked = nullptr,
                              bool* copyable = nullptr);

    // The mode's partitions become the project's: the partition table holds
    // exactly them (one transaction); the partition tree then takes them as
    // the registry (*checked, as partitionRows gives them). False, with the
    // table unchanged, when a statement fails.
    static bool restorePartitions(const QString& mode, QList<CPartitionStore::Row>* checked = nullptr);
    // The mode's monitor windows become the monitor model's records by port;
    // windows linked to a partition of the registry named by the row are
    // linked again through the strip. False when the rows cannot be read.
    static bool restoreMonitors(const QString& mode);
    // The windows of rows already read become the strip's (or, without a
    // strip, the monitor model's records by port), as restoreMonitors does.
    static void restoreMonitorRows(const QList<MonitorRow>& rows);

    // The routing of a mode's tiles to the devices, one link, with the switch
    // type a drop would use now (COutPutMgr::m_nSwitchType): the outputs of
    // each input whose tile is on (its name does not end in "(OFF)").
    static void resendRouting(const QList<SceneRow>& rows);

    // Everything a mode applies, read at once.
    struct ModeRows
    {
        QList<SceneRow> scene;
        int zoom = 0;  // 0: the mode has no usable zoom
        QList<MonitorRow> monitors;
        QList<PartitionRow> partitions;
        // The partitions again, as the check read them: the registry's.
        QList<CPartitionStore::Row> checkedPartitions;
    };
    // Reads the mode's rows of the four tables, then the partition table
    // takes the mode's partitions (as restorePartitions does), both on one
    // opening of the file. Unreadable, with *why for the operator, when a
    // statement fails, when no table knows the name (a name whose stored
    // text cannot be looked up again), when a table holds rows of the mode
    // and the readers reject every one of them, or when the mode has no
    // wall tile stored (its CSceneData rows are gone); NotRestored, with the
    // table unchanged, when the rows were read and the table's write failed.
    enum class ModeRead { Read, Unreadable, NotRestored };
    static ModeRead readMode(const QString& mode, ModeRows* rows, QString* why);

    // A record takes a row's name, port, colour, size, position, font and
    // underline; the row is read from a record likewise.
    static void fillRecord(COutPutPort* record, const LookRow& row);
    static void fillRow(LookRow* row, const COutPutPort* record);

    // A position as stored: 'g' format, six significant digits.
    static QString positionText(double value);
};

#endif
