#ifndef COUTPUTMGR_H
#define COUTPUTMGR_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <array>

#include "project/CModelTable.h"

class COutPutPort;
class CScreenScene;
class CScreenItem;
class QGraphicsItem;

// The output model, one instance g_outPutMgr: a record per output
// tile, the routing table, the wall tile of each output port, the output card
// types and the switch type of the next routing command. Reads and writes no
// database and talks to no device. Never deleted in the program.
//
// The routing table is the device's word: only the device's reports write it
// (CReplyApplier), so no recall, layout, drop, lost link or silent device
// changes what a tile shows or what a mode stores.
class COutPutMgr : public QObject
{
    Q_OBJECT

public:
    // What a routing command switches; the value of m_nSwitchType.
    enum ESwitchType {
        SwitchAudioVideo = 1,  // B
        SwitchVideo = 2,       // V
        SwitchAudio = 3,       // A
        SwitchRs232 = 4,       // R
        SwitchInfrared = 5,    // Q
        SwitchRevRs232 = 6,    // ~R
        SwitchRevInfrared = 7, // ~Q
        SwitchAll = 8          // W
    };
    Q_ENUM(ESwitchType)

    explicit COutPutMgr(QObject* parent = nullptr);
    // Releases the containers; never deletes records.
    ~COutPutMgr() override;

    // m_outPort at the record's m_nPort = the record, when the record is not
    // null and its port is 1 to 999; else nothing.
    void setOutPort(COutPutPort* record);
    // The record of a port 1 to 999; null for any other port.
    COutPutPort* outPort(int port) const;

    // All tile entries to null; the routing table and m_outPort unchanged.
    void clearScreens();

    // m_screenItem at the tile's m_nPort = the tile, when the tile is not null
    // and its port is 1 to 999; else nothing. The port is read where the
    // tile's type is known (the wall); the model keeps the tile as a key.
    template <class Tile>
    void setScreenItem(Tile* tile)
    {
        if (tile)
            setScreenItemAt(tile->m_nPort, tile, tile);
    }
    // The same with the port given, and the tile's graphics item (the key of
    // its record in m_ports).
    void setScreenItemAt(int port, CScreenItem* tile, QGraphicsItem* item);
    // The tile of a port 1 to 999; null otherwise.
    CScreenItem* screenItem(int port) const;

    // Routing entry of an output 1 to 999; 0 for any other value.
    int inputOfOutput(int output) const;
    // Exactly inputOfOutput (the same table).
    int inputOfOutputAudio(int output) const;
    // The whole routing table, by output port (entry 0 unused).
    const std::array<int, ModelTable::kPortTableSize>& routingTable() const { return m_inputOfOutput; }

    // The record stored under the tile's graphics item; null when none.
    COutPutPort* outPortOfItem(QGraphicsItem* item) const;
    // Stores the record under the item; returns the previous record or null
    // (not deleted).
    COutPutPort* replaceOutPortOfItem(QGraphicsItem* item, COutPutPort* record);
    // Deletes the record stored under the item, if any; afterwards no entry of
    // m_ports or m_outPort refers to it.
    void deleteOutPortOfItem(QGraphicsItem* item);
    // Creates a record (constructor defaults), stores it under the item
    // (replacing any entry without deleting it) and returns it; not entered in
    // m_outPort (the caller sets the port and calls setOutPort).
    COutPutPort* newOutPortForItem(QGraphicsItem* item);
    // Takes the records stored under the items out of m_ports and m_outPort
    // in one pass, without deleting them: in the items' order, null for an
    // item without one.
    QList<COutPutPort*> takeOutPortsOfItems(const QList<QGraphicsItem*>& items);
    // Empties m_ports without deleting records.
    void clearOutPortMap();
    // The record of the wall tile of a port; null when the port has no tile
    // or its tile no record.
    COutPutPort* outPortOfTile(int port) const;

    // Whoever applied a device report tells the views: emit the signals below.
    void announceRouteChanged(int input, int output) { emit routeChanged(input, output); }
    void announceOutCardTypesChanged() { emit outCardTypesChanged(); }
    void announceRoutingResent(const QList<int>& outputs) { emit routingResent(outputs); }

    // Stores the switch type of the next routing; a new value is announced
    // (switchTypeChanged), so every panel shows the one type.
    void setSwitchType(int type);

    QString m_strGroupName;          // rows-and-columns dialog's initial name; nothing assigns it
    QString m_strPortText;           // display-adjust dialog's port text; nothing assigns it
    CScreenScene* m_pScene = nullptr; // the output wall's scene, set by the wall
    int m_nToolBoxMode = 0;          // next layout of the rows-and-columns dialog: 1, 2 or 3
    int m_nSwitchType = SwitchAudioVideo; // ESwitchType of the next routing command; panels write it by setSwitchType

    // By port number 1 to 999; entry 0 always empty.
    std::array<COutPutPort*, ModelTable::kPortTableSize> m_outPort {};
    std::array<CScreenItem*, ModelTable::kPortTableSize> m_screenItem {};
    // The same tiles as graphics items, set and cleared with m_screenItem.
    std::array<QGraphicsItem*, ModelTable::kPortTableSize> m_screenGraphicsItem {};

    // Record of each wall tile, keyed by the tile's graphics item.
    QMap<QGraphicsItem*, COutPutPort*> m_ports;
    // One card type code per output card of eight ports, in card order.
    QList<int> m_outCardTypes;

signals:
    // A device reported this routing (input 0: the output is off); the tables
    // already hold it.
    void routeChanged(int input, int output);
    // The routing of these outputs went to the device again (a recall): its
    // reports of them follow.
    void routingResent(const QList<int>& outputs);
    // m_outCardTypes and the output records' labels and colours were rebuilt
    // from a card list.
    void outCardTypesChanged();
    // m_nSwitchType now holds another type.
    void switchTypeChanged(int type);

private:
    // The writers of the routing table: the device's reports, and the tests'
    // stand-in for a device.
    friend class CReplyApplier;
    friend struct RoutingFixture;

    // Routing entry of the output = the input, when the input is 0 to 999 and
    // the output 1 to 999 (input 0: the output is off); else nothing.
    void setInputOfOutput(int input, int output);
    // Exactly setInputOfOutput (the same table).
    void setInputOfOutputAudio(int input, int output);

    std::array<int, ModelTable::kPortTableSize> m_inputOfOutput {};
};

#endif
