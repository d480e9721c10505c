#ifndef CMONITORMGR_H
#define CMONITORMGR_H

#include <QMap>
#include <QObject>

#include <array>

#include "project/CModelTable.h"

class CMonitorPort;
class CMonitorItem;
class CSaveOutputProgramChild;
class CScreenScene;
class QGraphicsItem;

// The monitor model, one instance g_monitorMgr: a record per
// monitor window of the strip, by window item and by port, and the input
// reported on each monitored output. Reads and writes no database and talks to
// no device. Never deleted in the program.
class CMonitorMgr : public QObject
{
    Q_OBJECT

public:
    // Maps empty; clearTables.
    explicit CMonitorMgr(QObject* parent = nullptr);
    // Releases the containers; never deletes records.
    ~CMonitorMgr() override;

    // m_portRecord at the record's m_nPort = the record, when not null and the
    // port is 1 to 999; else nothing.
    void setPortRecord(CMonitorPort* record);
    // The record of a port 1 to 999; null otherwise.
    CMonitorPort* portRecord(int port) const;

    // m_portItem at the item's m_nPort = the item, when not null and the port
    // is 1 to 999; else nothing. The port is read where the window's type is
    // known (the strip).
    template <class Window>
    void setPortItem(Window* item)
    {
        if (item)
            setPortItemAt(item->m_nPort, item);
    }
    void setPortItemAt(int port, CMonitorItem* item);
    // The window item of a port 1 to 999; null otherwise.
    CMonitorItem* portItem(int port) const;

    // All entries of m_inputOfOutput to 0, of m_portRecord and m_portItem to null.
    void clearTables();
    // For a port 1 to 999: its m_inputOfOutput entry = 0 and its m_portItem
    // entry = null; m_portRecord is left (removePort deals with the record).
    void clearPort(int port);

    // m_inputOfOutput of the output = the input, when the input is 1 to 999 and
    // the output 1 to 999; an input of 0 leaves the entry unchanged.
    void setInputOfOutput(int input, int output);
    // Entry of an output 1 to 999, else 0.
    int inputOfOutput(int output) const;
    // Exactly the two above on the same table.
    void setInputOfOutputAudio(int input, int output);
    int inputOfOutputAudio(int output) const;

    // The record stored under the window item; null when none.
    CMonitorPort* port(QGraphicsItem* item) const;
    // Creates a record (constructor defaults), stores it under the item and
    // returns it; the caller sets the port and calls setPortRecord.
    CMonitorPort* addPort(QGraphicsItem* item);
    // Stores the record under the item; returns the previous record or null.
    CMonitorPort* replacePort(QGraphicsItem* item, CMonitorPort* record);
    // Nothing for a null item; else deletes the record stored under the item
    // (if any), removes the item from m_ports and clears every m_portRecord
    // entry (and every entry of both maps) that referred to the record.
    void removePort(QGraphicsItem* item);
    // Empties m_ports without deleting records.
    void clearPorts();

    // Everything kept under a window number, for a window that is deleted or
    // renumbered: its routing, window and record entries and every partition
    // linkage naming it; the record that was registered under it (if any) is
    // unlinked. Nothing for numbers outside 1 to 999.
    void forgetPort(int port);
    // A window renumbered from one free number to another: its record and
    // window entries and the partition linkages naming it move to the new
    // number (the record's m_nPort too), so that its partitions still reach
    // it; the routing reported for the old number is cleared. Nothing when
    // either number is outside 1 to 999 or they are equal.
    void renumberPort(int from, int to);

    // Partition linkage: the monitor number linked to each partition (0 or no
    // entry: none). A lookup adds no entry.
    int linkageOf(const CSaveOutputProgramChild* partition) const;
    // Whether any window is linked to a partition.
    bool hasLinkedPartitions() const { return !m_linkage.isEmpty(); }
    // Links the partition to the number and returns the number it had before.
    // Several partitions may name one window; each keeps its link.
    int setLinkage(const CSaveOutputProgramChild* partition, int port);
    // Drops the partition's entry (a partition that is deleted).
    void forgetPartition(const CSaveOutputProgramChild* partition);

    // Whoever changed what a window shows tells the views.
    void announceWindowChanged(int port) { emit windowChanged(port); }

    // The second map's lookup and replace; nothing fills or reads it.
    CMonitorPort* sparePort(QGraphicsItem* item) const;
    CMonitorPort* replaceSparePort(QGraphicsItem* item, CMonitorPort* record);

    CScreenScene* m_pScene = nullptr;          // the strip's scene, set by the strip
    QMap<QGraphicsItem*, CMonitorPort*> m_ports; // record of each monitor window
    QMap<QGraphicsItem*, CMonitorPort*> m_sparePorts; // the second map: nothing fills or reads it

    // By port number 1 to 999; entry 0 always empty.
    std::array<int, ModelTable::kPortTableSize> m_inputOfOutput {};
    std::array<CMonitorPort*, ModelTable::kPortTableSize> m_portRecord {};
    std::array<CMonitorItem*, ModelTable::kPortTableSize> m_portItem {};
    // Partition (identity only, never dereferenced) to linked monitor number.
    QMap<const CSaveOutputProgramChild*, int> m_linkage;

signals:
    // What window `port` shows changed (its record or the linked input).
    void windowChanged(int port);
};

#endif
