// The in-memory project models: records and their defaults, the by-number
// tables and their bounds, and the record maps (get, set, new, delete).
#include <QtTest>

#include <QGraphicsRectItem>
#include <QPointer>
#include <QTextCharFormat>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "project/CChangoverCase.h"
#include "project/CChangoverMgr.h"
#include "project/CCombineCase.h"
#include "project/CCombineMgr.h"
#include "project/CInputGroup.h"
#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "project/globals.h"

#include "LinkSupport.h"

namespace {

// A record-map family of an owner class: get, set, delete (optional) and new.
template <typename Owner, typename Key, typename Rec>
struct Family {
    // A pointer to the data member itself, so checkFamily can look at the map directly: it can
    // tell a lookup that returns null from one that also inserts a null entry.
    QMap<Key, Rec*> Owner::*map;
    Rec* (Owner::*get)(Key) const;
    // Returns the record that was stored under the key before, or null if there was none. The
    // replaced record passes back to the caller, who must free it if nothing else refers to it.
    Rec* (Owner::*set)(Key, Rec*);
    void (Owner::*del)(Key); // null when the family has no delete
    // Makes a record, stores it under the key and returns it. Unlike set, it does not hand back a
    // record it displaces, so a caller who still needs the old one must fetch it with get first.
    Rec* (Owner::*make)(Key);
};

// Lets the compiler deduce Owner, Key and Rec from the member pointers, so callers need not spell
// them out. Deduction reads the del argument too, which is why a family without a delete passes a
// null pointer of the full member function type and not a bare nullptr.
template <typename Owner, typename Key, typename Rec>
Family<Owner, Key, Rec> family(QMap<Key, Rec*> Owner::*map, Rec* (Owner::*get)(Key) const,
                               Rec* (Owner::*set)(Key, Rec*), void (Owner::*del)(Key),
                               Rec* (Owner::*make)(Key))
{
    // Aggregate initialisation goes by position: these five must stay in the order in which Family
    // declares its fields.
    return { map, get, set, del, make };
}

// The rules every record-map family follows (a lookup never inserts),
// checked on two distinct keys.
template <typename Owner, typename Key, typename Rec>
void checkFamily(Owner& owner, const Family<Owner, Key, Rec>& f, Key k1, Key k2)
{
    // A reference, so the size checks below see what the owner's methods did. A failing QCOMPARE
    // or QVERIFY returns from this helper alone; the calling test is marked as failed but runs on.
    auto& map = owner.*(f.map);
    // Starts from an empty map, since callers may pass an owner that was used before. QMap::clear
    // drops the pointers without deleting the records.
    map.clear();

    // get of a key without an entry: null, and nothing is added.
    QCOMPARE((owner.*(f.get))(k1), static_cast<Rec*>(nullptr));
    // The size is checked as well as the null result, because QMap's non-const operator[] would
    // return null and still leave a default entry behind.
    QCOMPARE(map.size(), 0);
    // delete of a key without an entry does nothing.
    if (f.del) {
        (owner.*(f.del))(k1);
        QCOMPARE(map.size(), 0);
    }

    // new stores a fresh record with its defaults.
    QPointer<Rec> r1 = (owner.*(f.make))(k1);
    // QPointer turns null when its QObject is destroyed. The checks below rely on that to ask
    // whether a record is alive without touching freed memory, so Rec must derive from QObject.
    QVERIFY(r1);
    // Without a QObject parent nothing frees the record behind the scenes. It goes away by the
    // owner's delete or by the test's own.
    QVERIFY(r1->parent() == nullptr);
    QCOMPARE((owner.*(f.get))(k1), r1.data());
    QCOMPARE(map.size(), 1);

    // new again on the same key: the second replaces the first, which is not deleted.
    QPointer<Rec> r2 = (owner.*(f.make))(k1);
    QVERIFY(r2);
    // Shows that a second object was made and the first was not handed out again. This check alone
    // would also pass if r1 had been deleted, because its QPointer would then be null; the next
    // line rules that out.
    QVERIFY(r2 != r1);
    QVERIFY(r1); // still alive
    QCOMPARE((owner.*(f.get))(k1), r2.data());
    QCOMPARE(map.size(), 1);

    // set on a key without an entry returns null and stores the record.
    QCOMPARE((owner.*(f.set))(k2, r1.data()), static_cast<Rec*>(nullptr));
    // The map now holds k1 -> r2 and k2 -> r1.
    QCOMPARE((owner.*(f.get))(k2), r1.data());
    // set on a key with an entry returns the previous record and leaves it alive.
    QCOMPARE((owner.*(f.set))(k1, r1.data()), r2.data());
    // Now both keys name r1, and r2 is in no entry, so r2 has to be freed here or it would leak.
    QVERIFY(r2);
    QCOMPARE((owner.*(f.get))(k1), r1.data());
    delete r2.data(); // dropped from the map: the test frees it
    // Two entries for one record: this is the state the delete check below needs.
    QCOMPARE(map.size(), 2);

    // Both keys still name r1. A delete that removed just the entry of k1 would leave k2 with a
    // pointer to a freed record, so the lookup of k2 after the call is the check that matters most
    // here.
    if (f.del) {
        // delete removes the record and every entry that referred to it.
        (owner.*(f.del))(k1);
        QVERIFY(r1.isNull());
        QCOMPARE((owner.*(f.get))(k1), static_cast<Rec*>(nullptr));
        QCOMPARE((owner.*(f.get))(k2), static_cast<Rec*>(nullptr));
        QCOMPARE(map.size(), 0);
    } else {
        // With no delete in the family the test frees the record itself, then empties the map so
        // that the owner keeps no pointer to it. QMap::clear does not follow the pointers, so it
        // may come second.
        delete r1.data();
        map.clear();
    }
}

// A record the owner did not make (the wall's, stored with set): delete
// forgets every entry naming it and leaves the record alive.
template <typename Owner, typename Key, typename Rec>
void checkForgetsOthers(Owner& owner, const Family<Owner, Key, Rec>& f, Key k1, Key k2)
{
    // f.del is called below without a null test, so this helper needs a family that has a delete.
    // It also needs an owner that keeps apart the records it made and those it was given.
    auto& map = owner.*(f.map);
    map.clear();
    auto* theirs = new Rec(nullptr);
    // Set before the calls below, so that a wrong deletion shows as a null pointer and not as a
    // read of freed memory.
    QPointer<Rec> alive(theirs);
    (owner.*(f.set))(k1, theirs);
    (owner.*(f.set))(k2, theirs);
    (owner.*(f.del))(k1);
    QVERIFY(alive);
    // The delete was called for k1 alone. The entry of k2 has to go too, because whoever owns the
    // record may free it at any time afterwards.
    QCOMPARE((owner.*(f.get))(k2), static_cast<Rec*>(nullptr));
    QCOMPARE(map.size(), 0);
    delete theirs;
}

// Rows for the tables of 1000 entries (ports 1 to 999): the number, whether
// it is a port of such a table, and whether it is a valid routed input of the
// output model (0 to 999, 0 switching the output off).
void portBoundRows()
{
    // The values in the rows below follow the order of these columns. The tests that have no use
    // for isOutputInput simply do not fetch it.
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("isPort");
    QTest::addColumn<bool>("isOutputInput");
    QTest::newRow("-1") << -1 << false << false;
    // The one row where the two flags differ: 0 is no port, yet as a routed input it means that
    // the output is switched off.
    QTest::newRow("0") << 0 << false << true;
    QTest::newRow("1") << 1 << true << true;
    QTest::newRow("999") << 999 << true << true;
    // The first index past a table of 1000 entries; 999 in the row above is the last valid one.
    QTest::newRow("1000") << 1000 << false << false;
    QTest::newRow("1001") << 1001 << false << false;
}

// A distinct fake identity for a table of item pointers; never dereferenced.
template <typename T>
T* fakeIdentity(std::uintptr_t n)
{
    // Multiples of 16 are distinct and suitably aligned for ordinary types: 7 gives address 112.
    // Pass 1 or more, because 0 would give a null pointer, which the tables use for an empty
    // entry.
    return reinterpret_cast<T*>(n * 16);
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data runs before the slot
// of the same name and supplies its rows, and that test then runs once per row. The tests build
// their own local models and so do not depend on their order; programMgrRemoveItemName also uses
// the global partition registry, but through a local manager.
class TstModels : public QObject
{
    Q_OBJECT

private slots:
    // Records.
    void outPutPortDefaults();
    void outPutPortTextFormat();
    void monitorPortDefaults();
    void inputPortDefaults();
    void saveOutputProgramChildDefaults();

    // Output model.
    void outPutMgrFresh();
    void outPutMgrBounds_data();
    void outPutMgrBounds();
    void outPutMgrRouting();
    void outPutMgrRecordMap();
    void outPutMgrDeleteClearsTables();
    void outPutMgrClearScreens();
    void outPutMgrClearOutPortMap();

    // Monitor model.
    void monitorMgrFresh();
    void monitorMgrBounds_data();
    void monitorMgrBounds();
    void monitorMgrRouting();
    void monitorMgrRecordMaps();
    void monitorMgrClearPortAndRemove();
    void monitorMgrClearTablesAndPorts();

    // Input model.
    void inputMgrFresh();
    void inputMgrBounds_data();
    void inputMgrBounds();
    void inputMgrShutInputGroup();
    void inputMgrModifyPort();
    void inputMgrRemovePort();
    void inputMgrRemoveGroup();
    void inputMgrOutOfTableNumber();
    void inputMgrFirstMatchOrder();
    void inputMgrUnregisteredItems();
    void inputMgrAddPortTwice();
    void inputMgrUncalledOperations();
    void inputGroupOperations();

    // Output programme model.
    void programGroupOperations();
    void programGroupRegistry();
    void programMgrBounds_data();
    void programMgrBounds();
    void programMgrValueAtTopPort();
    void programMgrNamesAndGroups();
    void programMgrRemoveItemName();

    // Mode model.
    void combineCaseBounds_data();
    void combineCaseBounds();
    void combineCaseRouting();
    void combineCaseRecordMaps();
    void programGroupsDeletedAtOnce();
    void combineMgr();

    // Changeover model.
    void changoverCaseFresh();
    void changoverCaseBounds_data();
    void changoverCaseBounds();
    void changoverCaseRouting();
    void changoverCaseRecordMaps();
    void changoverMgr();
};

// ---------------------------------------------------------------- records

void TstModels::outPutPortDefaults()
{
    COutPutPort rec;
    QVERIFY(rec.parent() == nullptr);
    QCOMPARE(rec.m_dX, 0.0);
    QCOMPARE(rec.m_dY, 0.0);
    QVERIFY(rec.m_strName.isEmpty());
    QCOMPARE(rec.m_nPort, 0);
    QCOMPARE(rec.m_dWidth, 0.0);
    QCOMPARE(rec.m_dHeight, 0.0);
    QCOMPARE(rec.m_nGridCols, 0);
    QCOMPARE(rec.m_nGridRows, 0);
    // A default-constructed QColor is invalid, which means that no colour has been chosen. That
    // differs from black, which is a valid colour.
    QVERIFY(!rec.m_color.isValid());
    // QStringLiteral encodes the text at compile time, so the compiler must read this source in
    // the encoding it is saved in, or the comparison fails.
    QCOMPARE(rec.m_font.family(), QStringLiteral("宋体"));
    QCOMPARE(rec.m_font.pointSize(), 12);
    // 50 is the normal weight on the 0 to 99 scale of Qt 5. Qt 6 uses another scale, so this
    // number depends on the Qt major version.
    QCOMPARE(rec.m_font.weight(), 50);
    QCOMPARE(rec.m_font.italic(), false);
    // Checked before the lines below follow the pointer. The format repeats the font's family,
    // size, weight and slant, so the two sets of defaults must be changed together.
    QVERIFY(rec.m_pTextFormat);
    QCOMPARE(rec.m_pTextFormat->fontFamily(), QStringLiteral("宋体"));
    QCOMPARE(rec.m_pTextFormat->fontPointSize(), 12.0);
    QCOMPARE(rec.m_pTextFormat->fontWeight(), 50);
    QCOMPARE(rec.m_pTextFormat->fontItalic(), false);
}

void TstModels::outPutPortTextFormat()
{
    // The record owns its format: replacing deletes the old one, the
    // destructor deletes the last (ASan and LSan check both).
    auto rec = std::make_unique<COutPutPort>();
    // Made on the heap because setTextFormat takes ownership. The test must not delete it, and a
    // format on the stack would be freed wrongly.
    auto* format = new QTextCharFormat;
    format->setFontFamily(QStringLiteral("Arial"));
    rec->setTextFormat(format);
    QCOMPARE(rec->m_pTextFormat, format);
    // A setter that deleted the old format without comparing the two pointers first would free the
    // very object it then keeps. The next line reads the family through the pointer to catch that.
    rec->setTextFormat(format); // the same one: kept
    QCOMPARE(rec->m_pTextFormat->fontFamily(), QStringLiteral("Arial"));
    // Null is a valid argument: it drops the format and leaves the record without one, so code
    // that reads m_pTextFormat has to allow for null.
    rec->setTextFormat(nullptr);
    QVERIFY(rec->m_pTextFormat == nullptr);
    rec.reset(); // a record without a format is destroyed cleanly
}

void TstModels::monitorPortDefaults()
{
    CMonitorPort rec;
    QVERIFY(rec.parent() == nullptr);
    QCOMPARE(rec.m_color, QColor(0, 100, 180));
    // QColor(0, 100, 180) has alpha 255 by default, so the line above already implies this.
    // Stating it alone makes a transparency error easy to read.
    QCOMPARE(rec.m_color.alpha(), 255);
    QCOMPARE(rec.m_nLinkage, 0);
    QCOMPARE(rec.m_nLinkageFlag, false);
    // The output record's fields, with the same defaults.
    QCOMPARE(rec.m_dX, 0.0);
    QCOMPARE(rec.m_dY, 0.0);
    QCOMPARE(rec.m_nPort, 0);
    QCOMPARE(rec.m_nGridCols, 0);
    QCOMPARE(rec.m_nGridRows, 0);
    QCOMPARE(rec.m_font.family(), QStringLiteral("宋体"));
    QCOMPARE(rec.m_font.pointSize(), 12);
    QVERIFY(rec.m_pTextFormat);
}

void TstModels::inputPortDefaults()
{
    CInputPort rec;
    QVERIFY(rec.m_strName.isEmpty());
    QCOMPARE(rec.m_nPort, 0);
}

void TstModels::saveOutputProgramChildDefaults()
{
    CSaveOutputProgramChild child;
    QVERIFY(child.m_strName.isEmpty());
    QVERIFY(child.m_outputs.isEmpty());
    QCOMPARE(child.m_nInput, 0);
    QCOMPARE(child.m_nType, 0);
    // Blue is already at full brightness, so lighter(150) lowers its saturation instead and yields
    // a paler blue. The test computes the colour the same way, so it need not name the resulting
    // channels.
    QCOMPARE(child.m_color, QColor(Qt::blue).lighter(150));
}

// ---------------------------------------------------------------- output model

void TstModels::outPutMgrFresh()
{
    COutPutMgr mgr;
    // Checks the default by enumerator, and the next line checks it by number: the field is a
    // plain int, so code may compare it with either.
    QCOMPARE(mgr.m_nSwitchType, int(COutPutMgr::SwitchAudioVideo));
    QCOMPARE(mgr.m_nSwitchType, 1);
    QCOMPARE(mgr.m_nToolBoxMode, 0);
    QVERIFY(mgr.m_strGroupName.isEmpty());
    QVERIFY(mgr.m_strPortText.isEmpty());
    QVERIFY(mgr.m_pScene == nullptr);
    QVERIFY(mgr.m_ports.isEmpty());
    QVERIFY(mgr.m_outCardTypes.isEmpty());
    // Ports index the table directly, so 1000 entries cover 1 to 999, with entry 0 unused. The int
    // cast gives both sides of QCOMPARE the same type.
    QCOMPARE(int(mgr.m_outPort.size()), 1000);
    // Runs from one below the table to two past its last index. The lookups must answer null or 0
    // for -1, 1000 and 1001 instead of indexing the table.
    for (int n = -1; n <= 1001; ++n) {
        QVERIFY(mgr.outPort(n) == nullptr);
        QVERIFY(mgr.screenItem(n) == nullptr);
        QCOMPARE(mgr.inputOfOutput(n), 0);
        QCOMPARE(mgr.inputOfOutputAudio(n), 0);
    }
    // The eight switch types and their values.
    QCOMPARE(int(COutPutMgr::SwitchVideo), 2);
    // With SwitchAudioVideo as 1, these checks fix the values 1 to 8. Inserting or reordering
    // enumerators would shift them and fail here.
    QCOMPARE(int(COutPutMgr::SwitchAudio), 3);
    QCOMPARE(int(COutPutMgr::SwitchRs232), 4);
    QCOMPARE(int(COutPutMgr::SwitchInfrared), 5);
    QCOMPARE(int(COutPutMgr::SwitchRevRs232), 6);
    QCOMPARE(int(COutPutMgr::SwitchRevInfrared), 7);
    QCOMPARE(int(COutPutMgr::SwitchAll), 8);
}

void TstModels::outPutMgrBounds_data()
{
    // outPutMgrBounds is the one test that also reads the isOutputInput column.
    portBoundRows();
}

void TstModels::outPutMgrBounds()
{
    QFETCH(int, n);
    QFETCH(bool, isPort);
    QFETCH(bool, isOutputInput);

    // Declared before mgr and so destroyed after it: the manager does not outlive a record that
    // its table points to.
    COutPutPort rec;
    rec.m_nPort = n;
    COutPutMgr mgr;
    // A known starting value: output 12 shows input 3. None of the rows uses 12 as its number, so
    // a change there can come only from the last routing step.
    RoutingFixture::route(3, 12, &mgr);

    // m_outPort: setOutPort takes the index from the record.
    auto outPorts = mgr.m_outPort;
    // The same pattern is used throughout the bounds tests: copy the table, make the call, change
    // the copy only where a change is due, then compare the whole tables. With n = 999 entry 999
    // must change and no other; with n = 1000 the table must equal the copy, so a stray write
    // elsewhere is caught too.
    mgr.setOutPort(&rec);
    // The guard also protects the test itself: size_t(-1) would be a huge index into the copy.
    if (isPort)
        outPorts[size_t(n)] = &rec;
    QVERIFY(mgr.m_outPort == outPorts);
    QCOMPARE(mgr.outPort(n), isPort ? &rec : nullptr);

    // m_inputOfOutput as the output index (both routing setters).
    auto routing = mgr.routingTable();
    RoutingFixture::route(5, n, &mgr);
    if (isPort)
        routing[size_t(n)] = 5;
    // The arguments of route are the input first, then the output. With n = 1 entry 1 becomes 5;
    // with n = 0 nothing changes, since 0 is not an output.
    QVERIFY(mgr.routingTable() == routing);
    QCOMPARE(mgr.inputOfOutput(n), isPort ? 5 : 0);
    QCOMPARE(mgr.inputOfOutputAudio(n), isPort ? 5 : 0);
    RoutingFixture::routeAudio(6, n, &mgr);
    if (isPort)
        routing[size_t(n)] = 6;
    QVERIFY(mgr.routingTable() == routing);
    QCOMPARE(mgr.inputOfOutput(n), isPort ? 6 : 0);
    RoutingFixture::route(0, n, &mgr);
    // Routing input 0 is accepted here and writes 0, which switches the output off. The monitor
    // and mode models below ignore an input of 0 instead.
    if (isPort)
        routing[size_t(n)] = 0;
    QVERIFY(mgr.routingTable() == routing);
    QCOMPARE(mgr.inputOfOutput(n), 0);

    // m_inputOfOutput as the routed input: 0 to 999 (0 switches the output off).
    RoutingFixture::route(n, 12, &mgr);
    // With n = 0 output 12 goes from 3 to 0, with n = 999 it goes to 999, and with n = 1000 it
    // keeps 3.
    if (isOutputInput)
        routing[12] = n;
    QVERIFY(mgr.routingTable() == routing);
    QCOMPARE(mgr.inputOfOutput(12), isOutputInput ? n : 3);

    // m_screenItem: never set here; the lookup stays in range.
    QVERIFY(mgr.screenItem(n) == nullptr);
    if (isPort) {
        // The item is stored and compared but not used, so a made-up address does and no real
        // screen item has to be built.
        CScreenItem* fake = fakeIdentity<CScreenItem>(7);
        mgr.m_screenItem[size_t(n)] = fake;
        QCOMPARE(mgr.screenItem(n), fake);
    }

    // Entry 0 of every table stays empty.
    QVERIFY(mgr.m_outPort[0] == nullptr);
    QCOMPARE(mgr.routingTable()[0], 0);
    QVERIFY(mgr.m_screenItem[0] == nullptr);
}

void TstModels::outPutMgrRouting()
{
    COutPutMgr mgr;
    RoutingFixture::route(5, 12, &mgr);
    QCOMPARE(mgr.inputOfOutput(12), 5);
    QCOMPARE(mgr.inputOfOutputAudio(12), 5);
    RoutingFixture::route(0, 12, &mgr);
    QCOMPARE(mgr.inputOfOutput(12), 0);
    QCOMPARE(mgr.inputOfOutputAudio(12), 0);
    RoutingFixture::route(5, 12, &mgr);
    RoutingFixture::route(1000, 12, &mgr);
    // Input 1000 was refused, and a refused call keeps the old route of 5. It does not fall back
    // to 0.
    QCOMPARE(mgr.inputOfOutput(12), 5);
    RoutingFixture::route(5, 1000, &mgr);
    QCOMPARE(mgr.inputOfOutput(1000), 0);
    // The audio setter writes the same table.
    RoutingFixture::routeAudio(9, 12, &mgr);
    QCOMPARE(mgr.inputOfOutput(12), 9);
    RoutingFixture::route(0, 12, &mgr);
    QCOMPARE(mgr.inputOfOutputAudio(12), 0);

    // A record whose port is 0 (or null) is not entered.
    COutPutPort rec;
    // rec still has port 0 from its constructor, so both calls below must leave the whole table as
    // it was.
    const auto before = mgr.m_outPort;
    mgr.setOutPort(&rec);
    mgr.setOutPort(nullptr);
    QVERIFY(mgr.m_outPort == before);
}

void TstModels::outPutMgrRecordMap()
{
    COutPutMgr mgr;
    // The items serve as map keys: their addresses are what counts, and they need no scene.
    QGraphicsRectItem a;
    QGraphicsRectItem b;
    // The keys are cast to QGraphicsItem* because Key is deduced both from the map's type and from
    // these arguments. A QGraphicsRectItem* would give a second, conflicting type and the call
    // would not compile.
    checkFamily(mgr,
                family(&COutPutMgr::m_ports, &COutPutMgr::outPortOfItem,
                       &COutPutMgr::replaceOutPortOfItem, &COutPutMgr::deleteOutPortOfItem,
                       &COutPutMgr::newOutPortForItem),
                static_cast<QGraphicsItem*>(&a), static_cast<QGraphicsItem*>(&b));
    // newOutPortForItem does not enter the record by port.
    COutPutPort* rec = mgr.newOutPortForItem(&a);
    // Storing by item and entering by number are separate steps. The caller first sets m_nPort,
    // which starts at 0, and then calls setOutPort.
    QVERIFY(std::all_of(mgr.m_outPort.begin(), mgr.m_outPort.end(),
                        [](COutPutPort* p) { return p == nullptr; }));
    QCOMPARE(rec->m_nPort, 0);
    mgr.deleteOutPortOfItem(&a);
    // A null item with no entry: nothing.
    mgr.deleteOutPortOfItem(nullptr);
    QVERIFY(mgr.m_ports.isEmpty());
}

void TstModels::outPutMgrDeleteClearsTables()
{
    COutPutMgr mgr;
    QGraphicsRectItem t;
    QGraphicsRectItem other;

    // New record, port 7, setOutPort, then delete.
    QPointer<COutPutPort> rec = mgr.newOutPortForItem(&t);
    // The number must be set before setOutPort, which reads the index from the record. Afterwards
    // the record is reachable by item and by number, and the delete has to clear both ways.
    rec->m_nPort = 7;
    mgr.setOutPort(rec);
    QCOMPARE(mgr.outPort(7), rec.data());
    QCOMPARE(mgr.outPortOfItem(&t), rec.data());
    mgr.deleteOutPortOfItem(&t);
    QVERIFY(rec.isNull());
    QVERIFY(mgr.outPortOfItem(&t) == nullptr);
    QVERIFY(mgr.outPort(7) == nullptr);

    // A record renumbered after registration, and stored under two items:
    // every entry that refers to it goes.
    rec = mgr.newOutPortForItem(&t);
    rec->m_nPort = 7;
    mgr.setOutPort(rec);
    // setOutPort writes the entry for the new number and leaves the old one, so rec now stands at
    // both 7 and 8. Deleting by the current m_nPort would clear 8 and leave 7 pointing to a freed
    // record; the delete has to search the table for the pointer.
    rec->m_nPort = 8;
    mgr.setOutPort(rec);
    mgr.replaceOutPortOfItem(&other, rec);
    // An unrelated record at 9, which shows that the delete does not wipe the table as a whole.
    COutPutPort keep;
    keep.m_nPort = 9;
    mgr.setOutPort(&keep);
    mgr.deleteOutPortOfItem(&t);
    QVERIFY(rec.isNull());
    QVERIFY(mgr.outPort(7) == nullptr);
    QVERIFY(mgr.outPort(8) == nullptr);
    QVERIFY(mgr.outPortOfItem(&other) == nullptr);
    QVERIFY(mgr.m_ports.isEmpty());
    QCOMPARE(mgr.outPort(9), &keep);
}

void TstModels::outPutMgrClearScreens()
{
    COutPutMgr mgr;
    COutPutPort rec;
    rec.m_nPort = 4;
    mgr.setOutPort(&rec);
    RoutingFixture::route(2, 4, &mgr);
    // 999 is the last index, used here and for a tile below so that a clearing loop that stops one
    // short would be noticed.
    RoutingFixture::route(3, 999, &mgr);
    mgr.m_screenItem[4] = fakeIdentity<CScreenItem>(1);
    mgr.m_screenItem[999] = fakeIdentity<CScreenItem>(2);
    // Copies of the two tables that clearScreens must leave alone. A display rebuilt later can
    // then still find its records and routes by number.
    const auto outPorts = mgr.m_outPort;
    const auto routing = mgr.routingTable();

    // The tiles go; the records and the device's routing stay.
    mgr.clearScreens();
    QVERIFY(mgr.m_outPort == outPorts);
    QCOMPARE(mgr.outPort(4), &rec);
    QVERIFY(mgr.routingTable() == routing);
    QCOMPARE(mgr.inputOfOutput(4), 2);
    QCOMPARE(mgr.inputOfOutput(999), 3);
    for (int n = 0; n < 1000; ++n)
        QVERIFY(mgr.screenItem(n) == nullptr);
}

void TstModels::outPutMgrClearOutPortMap()
{
    COutPutMgr mgr;
    QGraphicsRectItem t;
    QPointer<COutPutPort> rec = mgr.newOutPortForItem(&t);
    rec->m_nPort = 3;
    mgr.setOutPort(rec);
    mgr.clearOutPortMap();
    QVERIFY(mgr.m_ports.isEmpty());
    QVERIFY(rec);                        // not deleted
    QCOMPARE(mgr.outPort(3), rec.data()); // the table is not touched
    // Freed as the last step: entry 3 of m_outPort still names the record, so no lookup may
    // follow. In real use, the caller of clearOutPortMap has to deal with the records and the
    // table itself.
    delete rec.data();
}

// ---------------------------------------------------------------- monitor model

void TstModels::monitorMgrFresh()
{
    CMonitorMgr mgr;
    QVERIFY(mgr.m_pScene == nullptr);
    QVERIFY(mgr.m_ports.isEmpty());
    QVERIFY(mgr.m_sparePorts.isEmpty());
    for (int n = -1; n <= 1001; ++n) {
        QVERIFY(mgr.portRecord(n) == nullptr);
        QVERIFY(mgr.portItem(n) == nullptr);
        QCOMPARE(mgr.inputOfOutput(n), 0);
        QCOMPARE(mgr.inputOfOutputAudio(n), 0);
    }
}

void TstModels::monitorMgrBounds_data()
{
    portBoundRows();
}

void TstModels::monitorMgrBounds()
{
    QFETCH(int, n);
    QFETCH(bool, isPort);

    CMonitorPort rec;
    rec.m_nPort = n;
    CMonitorMgr mgr;
    // As in the output test, output 12 starts with input 3 so that a refused input can be told
    // from an accepted one.
    mgr.setInputOfOutput(3, 12);

    // m_portRecord: setPortRecord takes the index from the record.
    auto records = mgr.m_portRecord;
    mgr.setPortRecord(&rec);
    if (isPort)
        records[size_t(n)] = &rec;
    QVERIFY(mgr.m_portRecord == records);
    QCOMPARE(mgr.portRecord(n), isPort ? &rec : nullptr);

    // m_inputOfOutput as the output index.
    auto routing = mgr.m_inputOfOutput;
    mgr.setInputOfOutput(5, n);
    if (isPort)
        routing[size_t(n)] = 5;
    QVERIFY(mgr.m_inputOfOutput == routing);
    QCOMPARE(mgr.inputOfOutput(n), isPort ? 5 : 0);
    // The audio setter and getter work on the same table as the plain ones, so the 6 replaces the
    // 5 just written.
    mgr.setInputOfOutputAudio(6, n);
    if (isPort)
        routing[size_t(n)] = 6;
    QVERIFY(mgr.m_inputOfOutput == routing);
    QCOMPARE(mgr.inputOfOutputAudio(n), isPort ? 6 : 0);

    // m_inputOfOutput as the input: 1 to 999 (0 leaves the entry unchanged).
    mgr.setInputOfOutput(n, 12);
    // The rule for the input is the same as for the output, so one flag serves both. With n = 0
    // output 12 keeps 3, where the output model would store 0.
    if (isPort)
        routing[12] = n;
    QVERIFY(mgr.m_inputOfOutput == routing);
    QCOMPARE(mgr.inputOfOutput(12), isPort ? n : 3);

    // m_portItem and clearPort.
    QVERIFY(mgr.portItem(n) == nullptr);
    // Puts something into the item table first, so that clearPort has an entry to remove.
    if (isPort)
        mgr.m_portItem[size_t(n)] = fakeIdentity<CMonitorItem>(5);
    // Both copies are taken after the changes above and right before clearPort, so that a number
    // outside 1 to 999 can be shown to alter neither table.
    const auto items = mgr.m_portItem;
    routing = mgr.m_inputOfOutput;
    mgr.clearPort(n);
    if (isPort) {
        QVERIFY(mgr.portItem(n) == nullptr);
        QCOMPARE(mgr.inputOfOutput(n), 0);
        QCOMPARE(mgr.portRecord(n), &rec); // the record entry stays
    } else {
        QVERIFY(mgr.m_portItem == items);
        QVERIFY(mgr.m_inputOfOutput == routing);
    }

    QVERIFY(mgr.m_portRecord[0] == nullptr);
    QCOMPARE(mgr.m_inputOfOutput[0], 0);
    QVERIFY(mgr.m_portItem[0] == nullptr);
}

void TstModels::monitorMgrRouting()
{
    CMonitorMgr mgr;
    mgr.setInputOfOutput(4, 12);
    // This model has no way to switch an output off through the setter: input 0 is refused.
    // clearPort is the call that sets an entry back to 0.
    mgr.setInputOfOutput(0, 12); // leaves the entry unchanged
    QCOMPARE(mgr.inputOfOutput(12), 4);
    mgr.setInputOfOutput(1000, 12);
    QCOMPARE(mgr.inputOfOutput(12), 4);
    mgr.setInputOfOutputAudio(5, 12);
    QCOMPARE(mgr.inputOfOutput(12), 5);
    QCOMPARE(mgr.inputOfOutputAudio(12), 5);
}

void TstModels::monitorMgrRecordMaps()
{
    CMonitorMgr mgr;
    QGraphicsRectItem a;
    QGraphicsRectItem b;
    auto* ka = static_cast<QGraphicsItem*>(&a);
    auto* kb = static_cast<QGraphicsItem*>(&b);
    // A variable with the full type states which removePort is meant, the one that takes a
    // QGraphicsItem*, before the pointer is handed to the template.
    void (CMonitorMgr::*remove)(QGraphicsItem*) = &CMonitorMgr::removePort;
    checkFamily(mgr,
                family(&CMonitorMgr::m_ports, &CMonitorMgr::port, &CMonitorMgr::replacePort,
                       remove, &CMonitorMgr::addPort),
                ka, kb);

    // The second map: lookup and replace only.
    QVERIFY(mgr.sparePort(ka) == nullptr);
    QVERIFY(mgr.m_sparePorts.isEmpty());
    CMonitorPort r1;
    CMonitorPort r2;
    // The second map follows the same rule as the first: the previous record is returned and not
    // deleted. Here that matters at once, since r1 and r2 live on the stack.
    QVERIFY(mgr.replaceSparePort(ka, &r1) == nullptr);
    QCOMPARE(mgr.replaceSparePort(ka, &r2), &r1);
    QCOMPARE(mgr.sparePort(ka), &r2);
    mgr.m_sparePorts.clear();

    // removePort of a null item, or of an item without an entry: nothing.
    CMonitorPort* rec = mgr.addPort(ka);
    mgr.removePort(nullptr);
    mgr.removePort(kb);
    QCOMPARE(mgr.port(ka), rec);
    QCOMPARE(mgr.m_ports.size(), 1);
    // removePort also clears the second map's entries that refer to the record.
    mgr.replaceSparePort(kb, rec);
    mgr.removePort(ka);
    QVERIFY(mgr.sparePort(kb) == nullptr);
    QVERIFY(mgr.m_ports.isEmpty());
}

void TstModels::monitorMgrClearPortAndRemove()
{
    CMonitorMgr mgr;
    QGraphicsRectItem window;
    QPointer<CMonitorPort> rec = mgr.addPort(&window);
    QCOMPARE(rec->m_color, QColor(0, 100, 180));
    rec->m_nPort = 7;
    mgr.setPortRecord(rec);
    mgr.setInputOfOutput(3, 7);
    mgr.m_portItem[7] = fakeIdentity<CMonitorItem>(3);

    mgr.clearPort(7);
    // clearPort empties the tile and the route of a number but keeps its record, so the window's
    // settings survive.
    QCOMPARE(mgr.portRecord(7), rec.data());
    QVERIFY(mgr.portItem(7) == nullptr);
    QCOMPARE(mgr.inputOfOutput(7), 0);

    // A record entered at two numbers (renumbered) loses both entries.
    rec->m_nPort = 8;
    mgr.setPortRecord(rec);
    // rec now stands at 7 and at 8, as setPortRecord does not clear the earlier number. The
    // removal searches by pointer, so both entries go.
    mgr.removePort(&window);
    QVERIFY(rec.isNull());
    QVERIFY(mgr.portRecord(7) == nullptr);
    QVERIFY(mgr.portRecord(8) == nullptr);
    QVERIFY(mgr.port(&window) == nullptr);
    QVERIFY(mgr.m_ports.isEmpty());
}

void TstModels::monitorMgrClearTablesAndPorts()
{
    CMonitorMgr mgr;
    QGraphicsRectItem window;
    QPointer<CMonitorPort> rec = mgr.addPort(&window);
    rec->m_nPort = 999;
    mgr.setPortRecord(rec);
    mgr.setInputOfOutput(1, 999);
    mgr.m_portItem[999] = fakeIdentity<CMonitorItem>(9);

    // clearPorts and clearTables split the work: the first empties the map by item, the second the
    // three tables by number. After the first call alone the record can still be found by its
    // number.
    mgr.clearPorts();
    QVERIFY(mgr.m_ports.isEmpty());
    QVERIFY(rec); // not deleted
    QCOMPARE(mgr.portRecord(999), rec.data());

    mgr.clearTables();
    QVERIFY(mgr.portRecord(999) == nullptr);
    QVERIFY(mgr.portItem(999) == nullptr);
    QCOMPARE(mgr.inputOfOutput(999), 0);
    // Neither call freed the record. By now no map or table names it, so the test can delete it.
    delete rec.data();
}

// ---------------------------------------------------------------- input model

namespace {

// Deletes every group and record of a manager (its destructor deletes none).
void freeInputs(CInputMgr& mgr)
{
    // Ends because removeGroup takes the entry out of m_groups, and the empty test keeps firstKey
    // from running on an empty map. The empty item list is enough, since removeGroup also frees
    // records that the caller did not list, as inputMgrRemoveGroup checks.
    while (!mgr.m_groups.isEmpty())
        mgr.removeGroup(mgr.m_groups.firstKey(), {});
}

} // namespace

void TstModels::inputMgrFresh()
{
    CInputMgr mgr;
    // The input table has 1024 entries where the output, monitor and changeover tables have 1000.
    // The bounds must not be shared between them.
    QCOMPARE(int(mgr.m_inputPort.size()), 1024);
    for (int n = -1; n <= 1024; ++n)
        QVERIFY(mgr.inputPort(n) == nullptr);
    QVERIFY(mgr.groupNames().isEmpty());
    QVERIFY(!mgr.hasGroup(QStringLiteral("shutInput")));
    QVERIFY(mgr.m_inCardTypes.isEmpty());
    QVERIFY(mgr.m_items.isEmpty());
    QVERIFY(mgr.m_groups.isEmpty());
    QVERIFY(mgr.m_itemOfPort.isEmpty());
    QVERIFY(mgr.m_portOfItem.isEmpty());
}

void TstModels::inputMgrBounds_data()
{
    QTest::addColumn<int>("n");
    // Unlike the port tables, this one accepts 0. The rows from 999 to 1001 show that it does not
    // stop at 1000; its limit lies between 1023 and 1024.
    QTest::addColumn<bool>("inTable");
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("0") << 0 << true;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("999") << 999 << true;
    QTest::newRow("1000") << 1000 << true;
    QTest::newRow("1001") << 1001 << true;
    QTest::newRow("1023") << 1023 << true;
    QTest::newRow("1024") << 1024 << false;
}

void TstModels::inputMgrBounds()
{
    QFETCH(int, n);
    QFETCH(bool, inTable);

    CInputMgr mgr;
    QTreeWidgetItem groupItem;
    QTreeWidgetItem item;
    QTreeWidgetItem moved;
    mgr.newGroup(&groupItem, QStringLiteral("g"));

    // addPort: the record is always made in its group; the table only for 0 to 1023.
    auto table = mgr.m_inputPort;
    mgr.addPort(&groupItem, &item, QStringLiteral("in"), n);
    CInputPort* rec = mgr.port(&groupItem, &item);
    QVERIFY(rec);
    // The record keeps its number even when the table has no place for it, as with -1 and 1024.
    QCOMPARE(rec->m_nPort, n);
    if (inTable)
        table[size_t(n)] = rec;
    QVERIFY(mgr.m_inputPort == table);
    QCOMPARE(mgr.inputPort(n), inTable ? rec : nullptr);
    // The search goes through the groups' records and not through the table, so it also finds
    // numbers outside 0 to 1023.
    QCOMPARE(mgr.findPortByNumber(n), rec);

    // modifyPort from 5 to the number, and back.
    mgr.addPort(&groupItem, &moved, QStringLiteral("m"), 5);
    CInputPort* movedRec = mgr.port(&groupItem, &moved);
    table = mgr.m_inputPort;
    QCOMPARE(mgr.modifyPort(&groupItem, &moved, QStringLiteral("m2"), n), QStringLiteral("m2"));
    // The old entry is cleared first and the new one is set after that. For n = 999 the expected
    // table has null at 5 and movedRec at 999, where it displaces rec. rec stays in its group but
    // is no longer reachable through the table.
    table[5] = nullptr;
    if (inTable)
        table[size_t(n)] = movedRec;
    QVERIFY(mgr.m_inputPort == table);
    QCOMPARE(mgr.inputPort(n), inTable ? movedRec : nullptr);
    QVERIFY(mgr.inputPort(5) == nullptr);

    // removePort clears whatever entry refers to the record.
    mgr.removePort(&groupItem, &moved);
    QVERIFY(mgr.port(&groupItem, &moved) == nullptr);
    // movedRec points to a deleted record by now; the loop compares the address and does not
    // follow it.
    for (CInputPort* entry : mgr.m_inputPort)
        QVERIFY(entry != movedRec);
    mgr.removePort(&groupItem, &item);
    // For a number in the table, rec had already lost its entry to movedRec, and removing movedRec
    // left that entry null. Removing a record does not bring back one that it displaced.
    for (CInputPort* entry : mgr.m_inputPort)
        QVERIFY(entry == nullptr);
    QVERIFY(mgr.findPortByNumber(n) == nullptr);
    freeInputs(mgr);
}

void TstModels::inputMgrShutInputGroup()
{
    CInputMgr mgr;
    QTreeWidgetItem top;
    mgr.newShutInputGroup(&top);
    QVERIFY(mgr.groupNames().contains(QStringLiteral("shutInput")));
    QVERIFY(mgr.hasGroup(QStringLiteral("shutInput")));
    QVERIFY(!mgr.hasGroup(QStringLiteral("SHUTINPUT"))); // case-sensitive
    // The shut group is an ordinary entry under its tree item, so the usual lookups by item and by
    // name find it.
    QVERIFY(mgr.group(&top));
    QCOMPARE(mgr.group(&top)->m_strName, QStringLiteral("shutInput"));
    freeInputs(mgr);
}

void TstModels::inputMgrModifyPort()
{
    CInputMgr mgr;
    QTreeWidgetItem groupItem;
    QTreeWidgetItem item;
    mgr.newGroup(&groupItem, QStringLiteral("g"));
    mgr.addPort(&groupItem, &item, QStringLiteral("Input 5"), 5);
    CInputPort* rec = mgr.port(&groupItem, &item);
    QVERIFY(rec);
    QCOMPARE(rec->m_strName, QStringLiteral("Input 5"));
    QCOMPARE(mgr.inputPort(5), rec);

    // Changes the existing record in place: the pointer rec stays valid, moves from entry 5 to
    // entry 7 and takes the new name, which the call also returns.
    QCOMPARE(mgr.modifyPort(&groupItem, &item, QStringLiteral("Camera"), 7), QStringLiteral("Camera"));
    QVERIFY(mgr.inputPort(5) == nullptr);
    QCOMPARE(mgr.inputPort(7), rec);
    QCOMPARE(rec->m_strName, QStringLiteral("Camera"));
    QCOMPARE(rec->m_nPort, 7);
    QCOMPARE(mgr.findPortByName(QStringLiteral("Camera")), rec);
    QVERIFY(mgr.findPortByName(QStringLiteral("Input 5")) == nullptr);

    // Renumbering one record does not clear another record's entry.
    QTreeWidgetItem second;
    mgr.addPort(&groupItem, &second, QStringLiteral("other"), 9);
    CInputPort* other = mgr.port(&groupItem, &second);
    // Two records now carry the number 9. The table has one place for it, and the later call wins.
    mgr.modifyPort(&groupItem, &item, QStringLiteral("Camera"), 9);
    QCOMPARE(mgr.inputPort(9), rec); // the record last given 9
    // Moving rec on from 9 to 10 clears entry 9, and the other record is not put back there. From
    // now on inputPort(9) gives null while findPortByNumber(9) finds it, so the two lookups can
    // differ once a number has been used twice.
    mgr.modifyPort(&groupItem, &item, QStringLiteral("Camera"), 10);
    QVERIFY(mgr.inputPort(9) == nullptr);
    QCOMPARE(mgr.findPortByNumber(9), other);
    freeInputs(mgr);
}

void TstModels::inputMgrRemovePort()
{
    CInputMgr mgr;
    QTreeWidgetItem groupItem;
    QTreeWidgetItem item;
    // Kept so that the group's own map can be checked: the removal has to clear the table entry,
    // the group's entry and the record together.
    CInputGroup* group = mgr.newGroup(&groupItem, QStringLiteral("g"));
    mgr.addPort(&groupItem, &item, QStringLiteral("a"), 5);
    QPointer<CInputPort> rec = mgr.port(&groupItem, &item);
    mgr.removePort(&groupItem, &item);
    QVERIFY(rec.isNull());
    QVERIFY(mgr.inputPort(5) == nullptr);
    QVERIFY(group->m_ports.isEmpty());
    QVERIFY(mgr.findPortByNumber(5) == nullptr);
    freeInputs(mgr);
}

void TstModels::inputMgrRemoveGroup()
{
    CInputMgr mgr;
    QTreeWidgetItem groupItem;
    QTreeWidgetItem keepItem;
    QTreeWidgetItem a;
    QTreeWidgetItem b;
    QTreeWidgetItem c;
    QTreeWidgetItem kept;
    // Groups and records are watched through QPointer because the call below deletes them; a raw
    // pointer could not tell.
    QPointer<CInputGroup> group = mgr.newGroup(&groupItem, QStringLiteral("g"));
    mgr.newGroup(&keepItem, QStringLiteral("keep"));
    mgr.addPort(&groupItem, &a, QStringLiteral("a"), 1);
    mgr.addPort(&groupItem, &b, QStringLiteral("b"), 2);
    mgr.addPort(&groupItem, &c, QStringLiteral("c"), 3);
    mgr.addPort(&keepItem, &kept, QStringLiteral("k"), 4);
    QPointer<CInputPort> ra = mgr.port(&groupItem, &a);
    QPointer<CInputPort> rc = mgr.port(&groupItem, &c);
    CInputPort* rk = mgr.port(&keepItem, &kept);

    // The caller lists a and b only; c's entry must not be left dangling either.
    mgr.removeGroup(&groupItem, { &a, &b });
    QVERIFY(group.isNull());
    QVERIFY(ra.isNull());
    QVERIFY(rc.isNull());
    QVERIFY(mgr.group(&groupItem) == nullptr);
    QVERIFY(mgr.inputPort(1) == nullptr);
    QVERIFY(mgr.inputPort(2) == nullptr);
    QVERIFY(mgr.inputPort(3) == nullptr);
    // The other group's record is untouched, although it sits in the same table.
    QCOMPARE(mgr.inputPort(4), rk);
    QCOMPARE(mgr.groupNames(), QStringList { QStringLiteral("keep") });

    // An unregistered group item: nothing.
    mgr.removeGroup(&groupItem, { &a });
    QCOMPARE(mgr.m_groups.size(), 1);
    freeInputs(mgr);
}

void TstModels::inputMgrOutOfTableNumber()
{
    CInputMgr mgr;
    QVERIFY(mgr.inputPort(-1) == nullptr);
    QVERIFY(mgr.inputPort(1024) == nullptr);
    QTreeWidgetItem groupItem;
    QTreeWidgetItem item;
    mgr.newGroup(&groupItem, QStringLiteral("g"));
    const auto table = mgr.m_inputPort;
    mgr.addPort(&groupItem, &item, QStringLiteral("far"), 1500);
    CInputPort* rec = mgr.port(&groupItem, &item);
    QVERIFY(rec);
    QCOMPARE(mgr.findPortByNumber(1500), rec);
    QVERIFY(mgr.m_inputPort == table);
    // Both the old number 1500 and the new number -3 lie outside the table, so neither clearing
    // the old entry nor writing the new one may index it.
    mgr.modifyPort(&groupItem, &item, QStringLiteral("far"), -3);
    QVERIFY(mgr.m_inputPort == table);
    QCOMPARE(rec->m_nPort, -3);
    freeInputs(mgr);
}

void TstModels::inputMgrFirstMatchOrder()
{
    CInputMgr mgr;
    QTreeWidgetItem g1;
    QTreeWidgetItem g2;
    QTreeWidgetItem i1;
    QTreeWidgetItem i2;
    mgr.newGroup(&g1, QStringLiteral("one"));
    mgr.newGroup(&g2, QStringLiteral("two"));
    mgr.addPort(&g1, &i1, QStringLiteral("same"), 6);
    mgr.addPort(&g2, &i2, QStringLiteral("same"), 6);
    // QMap sorts pointer keys by address, and which of g1 and g2 has the lower one depends on how
    // the compiler lays out the stack. The test therefore asks the map which group comes first and
    // does not assume it.
    QTreeWidgetItem* first = mgr.m_groups.firstKey();
    CInputPort* expected = mgr.port(first, first == &g1 ? &i1 : &i2);
    QCOMPARE(mgr.findPortByNumber(6), expected);
    QCOMPARE(mgr.findPortByName(QStringLiteral("same")), expected);
    // groupNames follows the same order.
    QCOMPARE(mgr.groupNames().first(), mgr.m_groups.first()->m_strName);
    freeInputs(mgr);
}

void TstModels::inputMgrUnregisteredItems()
{
    CInputMgr mgr;
    QTreeWidgetItem groupItem;
    QTreeWidgetItem stranger;
    QTreeWidgetItem item;
    QTreeWidgetItem unknownInput;
    CInputGroup* group = mgr.newGroup(&groupItem, QStringLiteral("g"));

    mgr.addPort(&stranger, &item, QStringLiteral("x"), 3); // group item not registered
    QVERIFY(mgr.inputPort(3) == nullptr);
    QVERIFY(group->m_ports.isEmpty());
    QCOMPARE(mgr.m_groups.size(), 1);
    QVERIFY(mgr.group(&stranger) == nullptr);
    QVERIFY(mgr.port(&stranger, &item) == nullptr);
    QVERIFY(mgr.port(&groupItem, &unknownInput) == nullptr);
    QCOMPARE(mgr.m_groups.size(), 1); // lookups add nothing
    QVERIFY(group->m_ports.isEmpty());

    mgr.addPort(&groupItem, &item, QStringLiteral("x"), 3);
    CInputPort* rec = mgr.port(&groupItem, &item);
    // Four calls follow, two with an unknown group and two with an unknown input. They must change
    // neither the table nor the record, which keeps the name x and the number 3.
    const auto table = mgr.m_inputPort;
    mgr.modifyPort(&stranger, &item, QStringLiteral("y"), 4);
    mgr.modifyPort(&groupItem, &unknownInput, QStringLiteral("y"), 4);
    mgr.removePort(&stranger, &item);
    mgr.removePort(&groupItem, &unknownInput);
    QVERIFY(mgr.m_inputPort == table);
    QCOMPARE(rec->m_strName, QStringLiteral("x"));
    QCOMPARE(group->m_ports.size(), 1);
    QVERIFY(mgr.findPortByName(QStringLiteral("nobody")) == nullptr);
    QVERIFY(mgr.findPortByNumber(77) == nullptr);
    freeInputs(mgr);
}

void TstModels::inputMgrAddPortTwice()
{
    // A second addPort under the same input item displaces the first record:
    // it leaves the table and is deleted, never left dangling.
    CInputMgr mgr;
    QTreeWidgetItem groupItem;
    QTreeWidgetItem item;
    mgr.newGroup(&groupItem, QStringLiteral("g"));
    mgr.addPort(&groupItem, &item, QStringLiteral("a"), 5);
    QPointer<CInputPort> first = mgr.port(&groupItem, &item);
    mgr.addPort(&groupItem, &item, QStringLiteral("b"), 6);
    QVERIFY(first.isNull());
    QVERIFY(mgr.inputPort(5) == nullptr);
    // The item now leads to the second record, both through the group and through the table.
    QCOMPARE(mgr.inputPort(6), mgr.port(&groupItem, &item));
    QCOMPARE(mgr.port(&groupItem, &item)->m_strName, QStringLiteral("b"));
    freeInputs(mgr);
}

void TstModels::inputMgrUncalledOperations()
{
    CInputMgr mgr;
    QTreeWidgetItem g1;
    QTreeWidgetItem g2;
    QTreeWidgetItem item;
    QTreeWidgetItem stranger;
    mgr.newGroup(&g1, QStringLiteral("one"));
    mgr.addPort(&g1, &item, QStringLiteral("pending"), 2);
    // addPort leaves the input's name in the group as its pending name, and the group's newPort
    // gives that name to the record it makes.
    QCOMPARE(mgr.groupPendingName(&g1), QStringLiteral("pending"));
    QVERIFY(mgr.groupPendingName(&stranger).isEmpty());
    // portIfGroup gives the same answer as port for a known group, and null for an unknown one.
    // findPortOfItem needs no group and looks the input item up by itself.
    QCOMPARE(mgr.portIfGroup(&g1, &item), mgr.port(&g1, &item));
    QVERIFY(mgr.portIfGroup(&stranger, &item) == nullptr);
    QCOMPARE(mgr.findPortOfItem(&item), mgr.port(&g1, &item));
    QVERIFY(mgr.findPortOfItem(&stranger) == nullptr);
    QCOMPARE(mgr.groupItemByName(QStringLiteral("one")), &g1);
    QVERIFY(mgr.groupItemByName(QStringLiteral("none")) == nullptr);

    // Made by the test and handed over with setGroup. From then on the manager frees it with the
    // group, unless it is replaced first.
    auto* own = new CInputGroup;
    own->m_strName = QStringLiteral("two");
    QVERIFY(mgr.setGroup(&g2, own) == nullptr);
    QCOMPARE(mgr.group(&g2), own);
    QCOMPARE(mgr.renameGroup(&g2, QStringLiteral("deux")), QStringLiteral("deux"));
    QVERIFY(mgr.hasGroup(QStringLiteral("deux")));
    QVERIFY(!mgr.hasGroup(QStringLiteral("two")));
    auto* replacement = new CInputGroup;
    // The replaced group comes back to the caller, who must delete it, as the next line does. The
    // replacement stays in the manager and is freed by freeInputs.
    QCOMPARE(mgr.setGroup(&g2, replacement), own);
    delete own;
    mgr.renameGroup(&stranger, QStringLiteral("ignored"));
    // The entries are those of g1 and g2: renaming an unknown item did not create a third.
    QCOMPARE(mgr.m_groups.size(), 2);
    freeInputs(mgr);
}

void TstModels::inputGroupOperations()
{
    CInputGroup group;
    QTreeWidgetItem a;
    QTreeWidgetItem b;
    QVERIFY(group.port(&a) == nullptr);
    QVERIFY(group.m_ports.isEmpty());

    // newPort takes the item and the number but no name. It reads the name from this field, so the
    // field must be set before the call.
    group.m_strPendingName = QStringLiteral("first");
    CInputPort* ra = group.newPort(&a, 3);
    QCOMPARE(ra->m_strName, QStringLiteral("first"));
    QCOMPARE(ra->m_nPort, 3);
    QCOMPARE(group.port(&a), ra);

    CInputPort rb;
    QVERIFY(group.setPort(&b, &rb) == nullptr);
    // Storing null is allowed and leaves an entry with a null value. The next line removes that
    // entry, so the later checks really see b as an item without one.
    QCOMPARE(group.setPort(&b, nullptr), &rb);
    group.m_ports.remove(&b);

    // Returns the record it changed, or null for an item without an entry, so the caller can tell
    // whether anything happened.
    QCOMPARE(group.modifyPort(QStringLiteral("renamed"), 8, &a), ra);
    QCOMPARE(ra->m_strName, QStringLiteral("renamed"));
    QCOMPARE(ra->m_nPort, 8);
    QVERIFY(group.modifyPort(QStringLiteral("x"), 1, &b) == nullptr);
    QCOMPARE(group.findPortByName(QStringLiteral("renamed")), ra);
    QCOMPARE(group.findPortByNumber(8), ra);
    QVERIFY(group.findPortByNumber(3) == nullptr);

    QPointer<CInputPort> watch = ra;
    group.removePort(&a);
    QVERIFY(watch.isNull());
    group.removePort(&a); // no entry: nothing

    group.m_strPendingName = QStringLiteral("x");
    QPointer<CInputPort> p1 = group.newPort(&a, 1);
    QPointer<CInputPort> p2 = group.newPort(&b, 2);
    // Unlike the clear calls of the output and monitor managers, this one deletes the records as
    // well as the entries.
    group.clear();
    QVERIFY(group.m_ports.isEmpty());
    QVERIFY(p1.isNull());
    QVERIFY(p2.isNull());
}

// ---------------------------------------------------------------- output programmes

void TstModels::programGroupOperations()
{
    CSaveOutputProgramGroup group;
    QVERIFY(group.m_strName.isEmpty());
    QTreeWidgetItem root;
    QTreeWidgetItem a;
    QTreeWidgetItem b;
    CSaveOutputProgramChild unregistered;
    QVERIFY(group.childOfItem(&root) == nullptr);
    QVERIFY(group.itemsOf(&unregistered) == nullptr);
    QVERIFY(group.itemsOf(nullptr) == nullptr);
    QVERIFY(group.m_childOfItem.isEmpty());

    // insert / childOfItem / newChild through the shared family rules.
    auto noDelete = static_cast<void (CSaveOutputProgramGroup::*)(QTreeWidgetItem*)>(nullptr);
    // The null pointer for the missing delete is given its full type because the template cannot
    // deduce from a bare nullptr. checkFamily then skips the delete checks and frees its records
    // itself.
    checkFamily(group,
                family(&CSaveOutputProgramGroup::m_childOfItem, &CSaveOutputProgramGroup::childOfItem,
                       &CSaveOutputProgramGroup::insert, noDelete, &CSaveOutputProgramGroup::newChild),
                &a, &b);
    CSaveOutputProgramChild* made = group.newChild(&a);
    // newChild files the child by item but does not add it to m_children. Code that wants it in
    // the list must append it, as programGroupRegistry does.
    QVERIFY(group.m_children.isEmpty()); // not registered in the list
    // The group does not free the child here, so the test does, and then clears the map to drop
    // the pointer to it.
    delete made;
    group.m_childOfItem.clear();

    // itemsOf: the first item in key order.
    CSaveOutputProgramChild child;
    group.insert(&a, &child);
    group.insert(&b, &child);
    // std::less gives a defined order even for unrelated pointers, which the plain < operator does
    // not promise. It is also the order in which QMap sorts its keys.
    QTreeWidgetItem* firstKey = std::min(&a, &b, std::less<QTreeWidgetItem*>());
    QCOMPARE(group.itemsOf(&child), firstKey);

    // removeItem: 0, every entry of the item; an item without an entry changes nothing.
    QCOMPARE(group.removeItem(&root), 0);
    QCOMPARE(group.m_childOfItem.size(), 2);
    QCOMPARE(group.removeItem(firstKey), 0);
    QCOMPARE(group.m_childOfItem.size(), 1);
    // With the first key gone, the reverse lookup moves on to the remaining item: the same child
    // may be filed under several.
    QCOMPARE(group.itemsOf(&child), firstKey == &a ? &b : &a);
}

void TstModels::programGroupRegistry()
{
    // Registering and removing a partition, on local instances.
    CSaveOutputProgramMgr mgr;
    // A local group stands in for the global registry, so this test leaves no entries behind for
    // others.
    CSaveOutputProgramGroup registry;
    QTreeWidgetItem item;
    auto* child = new CSaveOutputProgramChild;
    child->m_strName = QStringLiteral("P1");
    child->m_outputs = { 1, 2, 3 };

    mgr.m_items.append(&item);
    QVERIFY(registry.insert(&item, child) == nullptr);
    // Registering a partition takes four separate steps: the item list, the child by item, the
    // child list and the group by item. No single call does them together.
    registry.m_children.append(child);
    QVERIFY(mgr.insertGroup(&item, &registry) == nullptr);
    QCOMPARE(registry.childOfItem(&item), child);
    QCOMPARE(registry.itemsOf(child), &item);
    QCOMPARE(mgr.groupOf(&item), &registry);

    // The removal undoes just the two steps that concern the child. The manager's item list and
    // its entry for the group stay, as the last checks show, and have to be removed separately.
    QCOMPARE(registry.removeItem(&item), 0);
    registry.m_children.removeOne(child);
    QVERIFY(!registry.m_children.contains(child));
    QVERIFY(registry.childOfItem(&item) == nullptr);
    QVERIFY(mgr.m_items.contains(&item));
    QCOMPARE(mgr.groupOf(&item), &registry);
    // Safe to free at this point because neither the map nor the list of the registry names the
    // child any longer.
    delete child;
}

void TstModels::programMgrBounds_data()
{
    // m_portValues accepts ports 1 to 1000.
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("999") << 999 << true;
    // Port 1000 is accepted here, though the routing tables refuse it. That is why m_portValues
    // has 1001 entries.
    QTest::newRow("1000") << 1000 << true;
    QTest::newRow("1001") << 1001 << false;
}

void TstModels::programMgrBounds()
{
    QFETCH(int, n);
    QFETCH(bool, accepted);

    CSaveOutputProgramMgr mgr;
    QCOMPARE(int(mgr.m_portValues.size()), 1001);
    QCOMPARE(mgr.valueAt(n), 0);
    auto values = mgr.m_portValues;
    // Returns the value it stored, or 0 when it refused the port. setValueOfName differs: it
    // returns the previous value.
    QCOMPARE(mgr.setValueAt(5, n), accepted ? 5 : 0);
    if (accepted)
        values[size_t(n)] = 5;
    QVERIFY(mgr.m_portValues == values);
    QCOMPARE(mgr.valueAt(n), accepted ? 5 : 0);
    // A value of 0 stores nothing, even on an accepted port.
    QCOMPARE(mgr.setValueAt(0, n), 0);
    QVERIFY(mgr.m_portValues == values);
    // Entry 0 exists so that ports can index directly. As port 0 is refused, it keeps its 0.
    QCOMPARE(mgr.m_portValues[0], 0);
}

void TstModels::programMgrValueAtTopPort()
{
    CSaveOutputProgramMgr mgr;
    // Gives the other members recognisable contents before the write to the last entry of the
    // table. A write past its end could damage them, and the comparisons below would show it.
    mgr.m_nDialogMode = 1;
    mgr.m_strLastName = QStringLiteral("last");
    mgr.m_wallPorts = { 1, 2 };
    mgr.m_names = QStringList { QStringLiteral("n") };
    mgr.setValueOfName(QStringLiteral("n"), 4);
    const auto values = mgr.m_portValues;

    QCOMPARE(mgr.setValueAt(5, 1000), 5);
    QCOMPARE(mgr.valueAt(1000), 5);
    // No other member changed.
    for (int n = 0; n < 1000; ++n)
        QCOMPARE(mgr.m_portValues[size_t(n)], values[size_t(n)]);
    QCOMPARE(mgr.m_nDialogMode, 1);
    QCOMPARE(mgr.m_strLastName, QStringLiteral("last"));
    // The extra parentheses keep the commas in the braces from being read as separate macro
    // arguments.
    QCOMPARE(mgr.m_wallPorts, (QList<int> { 1, 2 }));
    QCOMPARE(mgr.m_names, QStringList { QStringLiteral("n") });
    QCOMPARE(mgr.m_valueOfName.size(), 1);
    QVERIFY(mgr.m_items.isEmpty());
    QVERIFY(mgr.m_groupOfItem.isEmpty());

    QCOMPARE(mgr.setValueAt(0, 7), 0);
    QCOMPARE(mgr.valueAt(7), 0);
}

void TstModels::programMgrNamesAndGroups()
{
    CSaveOutputProgramMgr mgr;
    QCOMPARE(mgr.m_nDialogMode, 0);
    QVERIFY(mgr.m_strLastName.isEmpty());
    QVERIFY(mgr.m_names.isEmpty());

    // insertGroup / groupOf / newGroup.
    QTreeWidgetItem a;
    QTreeWidgetItem b;
    auto noDelete = static_cast<void (CSaveOutputProgramMgr::*)(QTreeWidgetItem*)>(nullptr);
    checkFamily(mgr,
                family(&CSaveOutputProgramMgr::m_groupOfItem, &CSaveOutputProgramMgr::groupOf,
                       &CSaveOutputProgramMgr::insertGroup, noDelete, &CSaveOutputProgramMgr::newGroup),
                &a, &b);

    // valueOfName / setValueOfName.
    QCOMPARE(mgr.valueOfName(QStringLiteral("x")), 0);
    QVERIFY(mgr.m_valueOfName.isEmpty());
    // Returns the value the name had before: 0 for a new name, then 3 when it is overwritten with
    // 4.
    QCOMPARE(mgr.setValueOfName(QStringLiteral("x"), 3), 0);
    QCOMPARE(mgr.setValueOfName(QStringLiteral("x"), 4), 3);
    QCOMPARE(mgr.valueOfName(QStringLiteral("x")), 4);

    // renameName.
    mgr.m_names = QStringList { QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x") };
    // Renames the first match only: x, y, x becomes z, y, x. The value entry of x is removed and z
    // gets 9, so the x left in the list no longer has a value of its own.
    mgr.renameName(QStringLiteral("x"), QStringLiteral("z"), 9);
    QCOMPARE(mgr.m_names, (QStringList { QStringLiteral("z"), QStringLiteral("y"), QStringLiteral("x") }));
    QCOMPARE(mgr.valueOfName(QStringLiteral("z")), 9);
    QVERIFY(!mgr.m_valueOfName.contains(QStringLiteral("x")));
    mgr.renameName(QStringLiteral("absent"), QStringLiteral("w"), 1);
    // An unknown old name leaves the list as it is, yet the value is still stored under the new
    // name.
    QCOMPARE(mgr.m_names.size(), 3);
    QCOMPARE(mgr.valueOfName(QStringLiteral("w")), 1);
    // Here the old and the new key are the same. The old entry must be removed before the new one
    // is stored, or skipped, or the value would be lost.
    mgr.renameName(QStringLiteral("z"), QStringLiteral("z"), 2); // to itself: kept
    QCOMPARE(mgr.valueOfName(QStringLiteral("z")), 2);

    // clear: the last name, the name values and the groups (not deleted).
    CSaveOutputProgramGroup group;
    // The group lives on the stack, so clear may drop the entry but must not delete the group.
    mgr.insertGroup(&a, &group);
    mgr.m_strLastName = QStringLiteral("last");
    mgr.m_items.append(&a);
    mgr.clear();
    QVERIFY(mgr.m_strLastName.isEmpty());
    QVERIFY(mgr.m_valueOfName.isEmpty());
    QVERIFY(mgr.m_groupOfItem.isEmpty());
    // clear leaves the item list and the names in place. A caller who wants an empty manager must
    // clear those as well.
    QCOMPARE(mgr.m_items.size(), 1);
    QCOMPARE(mgr.m_names.size(), 3);

    // The four empty operations exist and do nothing.
    mgr.reserved1(1, 2);
    mgr.reserved2(1);
    mgr.reserved3(1);
    mgr.reserved4(1);
}

void TstModels::programMgrRemoveItemName()
{
    CSaveOutputProgramMgr mgr;
    QTreeWidgetItem a(QStringList { QStringLiteral("P1") });
    QTreeWidgetItem b(QStringList { QStringLiteral("P2") });
    QTreeWidgetItem c(QStringList { QStringLiteral("P3") });
    // P1 is listed twice and the item's text is P1. One call removes the first match, which leaves
    // P2, P1.
    mgr.m_names = QStringList { QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P1") };

    // A group of its own, held under two items: deleted, both entries gone.
    QPointer<CSaveOutputProgramGroup> group = mgr.newGroup(&a);
    // Both items now share the group. Removing by a deletes it, so the entry of b must go too or
    // it would point to a freed group.
    mgr.insertGroup(&b, group);
    mgr.removeItemName(&a);
    QVERIFY(group.isNull());
    QVERIFY(mgr.groupOf(&a) == nullptr);
    QVERIFY(mgr.groupOf(&b) == nullptr);
    QCOMPARE(mgr.m_names, (QStringList { QStringLiteral("P2"), QStringLiteral("P1") }));

    // An item without a group, and a null item: only the name goes / nothing.
    mgr.removeItemName(&c);
    mgr.removeItemName(nullptr);
    // The text of c is P3, which is not in the list, so the two names stay.
    QCOMPARE(mgr.m_names.size(), 2);

    // The partition registry is never deleted: only the item's entry goes.
    QVERIFY(g_saveOutputProgramGroup);
    // The global registry is shared by many items, so removeItemName must recognise it and not
    // delete it as it would an ordinary group.
    QPointer<CSaveOutputProgramGroup> registry = g_saveOutputProgramGroup;
    mgr.insertGroup(&b, registry);
    mgr.insertGroup(&c, registry);
    mgr.removeItemName(&b);
    QVERIFY(registry);
    QVERIFY(mgr.groupOf(&b) == nullptr);
    // Unlike the ordinary group above, the registry stays filed under c when b is removed: it is
    // still alive, so that entry remains valid. P2, the text of b, has left the list.
    QCOMPARE(mgr.groupOf(&c), registry.data());
    QCOMPARE(mgr.m_names, QStringList { QStringLiteral("P1") });
}

// ---------------------------------------------------------------- modes

void TstModels::combineCaseBounds_data()
{
    portBoundRows();
}

void TstModels::combineCaseBounds()
{
    QFETCH(int, n);
    QFETCH(bool, isPort);

    CCombineCase mode;
    mode.setInputOfOutput(3, 12);
    // As the output.
    mode.setInputOfOutput(5, n);
    QCOMPARE(mode.inputOfOutput(n), isPort ? 5 : 0);
    // The routes are kept in a map that holds only what was stored. With n = 1 there are entries
    // for 12 and 1, so two; with n = 0 or 1000 the call is refused and the one for 12 remains.
    QCOMPARE(mode.m_routing.size(), isPort && n != 12 ? 2 : 1);
    // As the input (1 to 999).
    mode.setInputOfOutput(n, 12);
    QCOMPARE(mode.inputOfOutput(12), isPort ? n : 3);
    QVERIFY(!mode.m_routing.contains(0));
    // A number that is no port must not have become a key, whether by the setter or by the lookups
    // above.
    QVERIFY(!mode.m_routing.contains(n) || isPort);
}

void TstModels::combineCaseRouting()
{
    CCombineCase mode;
    QVERIFY(mode.m_strName.isEmpty());
    mode.setInputOfOutput(0, 7);
    mode.setInputOfOutput(1000, 7);
    mode.setInputOfOutput(5, 0);
    mode.setInputOfOutput(5, 1000);
    // Input 0, input 1000, output 0 and output 1000 were refused in turn, each paired with a valid
    // number, so each limit is tested alone.
    QVERIFY(mode.m_routing.isEmpty());
    mode.setInputOfOutput(5, 999);
    QCOMPARE(mode.inputOfOutput(999), 5);
    mode.setInputOfOutput(6, 999); // replaces
    QCOMPARE(mode.inputOfOutput(999), 6);
    // Never stored, or out of range: 0, and the map stays unchanged.
    QCOMPARE(mode.inputOfOutput(12), 0);
    QCOMPARE(mode.inputOfOutput(0), 0);
    QCOMPARE(mode.inputOfOutput(-1), 0);
    QCOMPARE(mode.inputOfOutput(1000), 0);
    QCOMPARE(mode.m_routing.size(), 1);
}

void TstModels::combineCaseRecordMaps()
{
    CCombineCase mode;
    QVERIFY(mode.m_outputItems.isEmpty());
    QVERIFY(mode.m_monitorItems.isEmpty());
    QVERIFY(mode.m_partitionItems.isEmpty());
    QVERIFY(mode.m_inputItems.isEmpty());
    QVERIFY(mode.m_outputPorts.isEmpty());
    QGraphicsRectItem g1;
    QGraphicsRectItem g2;
    QTreeWidgetItem t1;
    QTreeWidgetItem t2;
    auto* k1 = static_cast<QGraphicsItem*>(&g1);
    auto* k2 = static_cast<QGraphicsItem*>(&g2);

    // The four families share two pairs of keys on one mode. That works because every family has a
    // map of its own, and checkFamily leaves it empty.
    checkFamily(mode, family(&CCombineCase::m_outPorts, &CCombineCase::outPort, &CCombineCase::setOutPort,
                             &CCombineCase::deleteOutPort, &CCombineCase::newOutPort), k1, k2);
    checkFamily(mode, family(&CCombineCase::m_monitorPorts, &CCombineCase::monitorPort,
                             &CCombineCase::setMonitorPort, &CCombineCase::deleteMonitorPort,
                             &CCombineCase::newMonitorPort), k1, k2);
    checkFamily(mode, family(&CCombineCase::m_programGroups, &CCombineCase::programGroup,
                             &CCombineCase::setProgramGroup, &CCombineCase::deleteProgramGroup,
                             &CCombineCase::newProgramGroup), &t1, &t2);
    checkFamily(mode, family(&CCombineCase::m_inputPorts, &CCombineCase::inputPort,
                             &CCombineCase::setInputPort, &CCombineCase::deleteInputPort,
                             &CCombineCase::newInputPort), &t1, &t2);

    // The mode deletes only the records it made: the wall's scene load stores
    // the wall's own records, which the wall frees itself.
    checkForgetsOthers(mode, family(&CCombineCase::m_outPorts, &CCombineCase::outPort, &CCombineCase::setOutPort,
                                    &CCombineCase::deleteOutPort, &CCombineCase::newOutPort), k1, k2);
    // For a mode, delete has to know whether it made the record itself. checkFamily above covers
    // its own records, which it frees; these calls cover those it was given with set, which it
    // must only forget.
    checkForgetsOthers(mode, family(&CCombineCase::m_monitorPorts, &CCombineCase::monitorPort,
                                    &CCombineCase::setMonitorPort, &CCombineCase::deleteMonitorPort,
                                    &CCombineCase::newMonitorPort), k1, k2);
    checkForgetsOthers(mode, family(&CCombineCase::m_programGroups, &CCombineCase::programGroup,
                                    &CCombineCase::setProgramGroup, &CCombineCase::deleteProgramGroup,
                                    &CCombineCase::newProgramGroup), &t1, &t2);
    checkForgetsOthers(mode, family(&CCombineCase::m_inputPorts, &CCombineCase::inputPort,
                                    &CCombineCase::setInputPort, &CCombineCase::deleteInputPort,
                                    &CCombineCase::newInputPort), &t1, &t2);

    // The new records carry their classes' defaults.
    CMonitorPort* monitor = mode.newMonitorPort(k1);
    QCOMPARE(monitor->m_color, QColor(0, 100, 180));
    mode.deleteMonitorPort(k1);
    // deleteInputPort of an item without an entry does nothing.
    mode.deleteInputPort(&t1);
    QVERIFY(mode.m_inputPorts.isEmpty());
}

namespace {

// A case's program groups: two of its own (one also under a key that stays),
// one of others, a null entry, and one of its own that stays; then the keys
// deleted one by one or all at once. Returns the entries left (key index to
// group name) and which of the groups still exist, as text.
template <typename Case>
QString deleteGroups(bool atOnce)
{
    // Eight items as keys. Key 0 is left unused; the entries become 1 -> a, 2 -> b, 3 -> b, 4 ->
    // others, 5 -> c and 7 -> null.
    QTreeWidgetItem keys[8];
    Case snapshot;
    QPointer<CSaveOutputProgramGroup> a = snapshot.newProgramGroup(&keys[1]);
    QPointer<CSaveOutputProgramGroup> b = snapshot.newProgramGroup(&keys[2]);
    snapshot.setProgramGroup(&keys[3], b);
    // Made outside the case and stored with set, so whether it survives tells the ownership rules
    // of the two case classes apart.
    QPointer<CSaveOutputProgramGroup> others = new CSaveOutputProgramGroup;
    snapshot.setProgramGroup(&keys[4], others);
    QPointer<CSaveOutputProgramGroup> c = snapshot.newProgramGroup(&keys[5]);
    // An entry whose value is null: deleting its key must remove the entry without following the
    // pointer.
    snapshot.setProgramGroup(&keys[7], nullptr);
    a->m_strName = QStringLiteral("a");
    b->m_strName = QStringLiteral("b");
    others->m_strName = QStringLiteral("o");
    c->m_strName = QStringLiteral("c");
    // Key 6 has no entry.
    const QList<QTreeWidgetItem*> gone { &keys[1], &keys[2], &keys[4], &keys[6], &keys[7] };
    if (atOnce) {
        // Must end in the same state as the loop below. Key 3 is not in the list, but it goes
        // along with key 2 because both name b.
        snapshot.deleteProgramGroups(QSet<QTreeWidgetItem*>(gone.cbegin(), gone.cend()));
    } else {
        for (QTreeWidgetItem* key : gone)
            snapshot.deleteProgramGroup(key);
    }
    QString left;
    for (int k = 0; k < 8; ++k)
        if (snapshot.m_programGroups.contains(&keys[k])) {
            // Reached only for keys that have an entry, so a null here is a stored null and not a
            // missing key; it is written out as such.
            const CSaveOutputProgramGroup* g = snapshot.m_programGroups.value(&keys[k]);
            left += QStringLiteral("%1:%2 ").arg(k).arg(g ? g->m_strName : QStringLiteral("null"));
        }
    left += QStringLiteral("alive:");
    // The order a, b, others, c fixes the order of the letters. For a mode, a and b are gone and
    // the text ends in "oc".
    for (const QPointer<CSaveOutputProgramGroup>& g : { a, b, others, c })
        if (g)
            left += g->m_strName;
    // If the case already deleted this group, the QPointer is null and deleting null does nothing.
    // Otherwise the test still owns the group and frees it here.
    delete others.data();
    return left;
}

} // namespace

void TstModels::programGroupsDeletedAtOnce()
{
    // A mode forgets the group of others; a changeover deletes every group.
    QCOMPARE(deleteGroups<CCombineCase>(true), QStringLiteral("5:c alive:oc"));
    // Both ways of deleting must agree, so the group that was set from outside survives in either
    // of them.
    QCOMPARE(deleteGroups<CCombineCase>(true), deleteGroups<CCombineCase>(false));
    // The changeover also deleted the group stored from outside, so only c is left. Code that sets
    // its own group into a changeover must not free it after such a delete.
    QCOMPARE(deleteGroups<CChangoverCase>(true), QStringLiteral("5:c alive:c"));
    QCOMPARE(deleteGroups<CChangoverCase>(true), deleteGroups<CChangoverCase>(false));
}

void TstModels::combineMgr()
{
    CCombineMgr mgr;
    QTreeWidgetItem header;
    QTreeWidgetItem other;
    mgr.m_items = { &header };
    QVERIFY(mgr.caseFor(&header) == nullptr);
    QVERIFY(mgr.m_cases.isEmpty()); // no entry added
    checkFamily(mgr, family(&CCombineMgr::m_cases, &CCombineMgr::caseFor, &CCombineMgr::setCase,
                            &CCombineMgr::deleteCase, &CCombineMgr::newCase), &header, &other);
    CCombineCase* mode = mgr.newCase(&other);
    QVERIFY(mode->m_strName.isEmpty());
    // newCase fills m_cases but does not touch m_items, so an item has to be added to or removed
    // from the list separately.
    QCOMPARE(mgr.m_items, (QList<QTreeWidgetItem*> { &header })); // the tree keeps the list
    mgr.deleteCase(&other);
    QVERIFY(mgr.m_cases.isEmpty());
}

// ---------------------------------------------------------------- changeovers

void TstModels::changoverCaseFresh()
{
    CChangoverCase c;
    QVERIFY(c.m_strName.isEmpty());
    QCOMPARE(c.m_nType, 0);
    // Here the routes sit in a fixed table of 1000 entries, where the mode keeps a map. An output
    // without a route reads as 0 in both.
    QCOMPARE(int(c.m_inputOfOutput.size()), 1000);
    for (int n = 0; n < 1000; ++n)
        QCOMPARE(c.inputOfOutput(n), 0);
    QVERIFY(c.m_outputItems.isEmpty());
    QVERIFY(c.m_monitorItems.isEmpty());
    QVERIFY(c.m_partitionItems.isEmpty());
    QVERIFY(c.m_inputItems.isEmpty());
    QVERIFY(c.m_outputPorts.isEmpty());
    QVERIFY(c.m_outPorts.isEmpty());
    QVERIFY(c.m_monitorPorts.isEmpty());
    QVERIFY(c.m_programGroups.isEmpty());
    QVERIFY(c.m_inputPorts.isEmpty());
}

void TstModels::changoverCaseBounds_data()
{
    portBoundRows();
}

void TstModels::changoverCaseBounds()
{
    QFETCH(int, n);
    QFETCH(bool, isPort);

    CChangoverCase c;
    c.setInputOfOutput(3, 12);
    auto table = c.m_inputOfOutput;
    c.setInputOfOutput(5, n);
    if (isPort)
        table[size_t(n)] = 5;
    QVERIFY(c.m_inputOfOutput == table);
    QCOMPARE(c.inputOfOutput(n), isPort ? 5 : 0);
    c.setInputOfOutput(n, 12);
    // Input 0 is refused, as in the mode and the monitor model: with n = 0 output 12 keeps 3, and
    // with n = 999 it becomes 999.
    if (isPort)
        table[12] = n;
    QVERIFY(c.m_inputOfOutput == table);
    QCOMPARE(c.inputOfOutput(12), isPort ? n : 3);
    QCOMPARE(c.m_inputOfOutput[0], 0);
}

void TstModels::changoverCaseRouting()
{
    CChangoverCase c;
    c.setInputOfOutput(3, 5);
    c.setInputOfOutput(0, 5);
    // The 0 was ignored and the route of 3 is still there; a later call with a valid input does
    // replace it.
    QCOMPARE(c.inputOfOutput(5), 3);
    c.setInputOfOutput(7, 5);
    QCOMPARE(c.inputOfOutput(5), 7);
    const auto table = c.m_inputOfOutput;
    c.setInputOfOutput(7, 1000);
    c.setInputOfOutput(1000, 5);
    QVERIFY(c.m_inputOfOutput == table);
    QCOMPARE(c.inputOfOutput(5), 7);
}

void TstModels::changoverCaseRecordMaps()
{
    CChangoverCase c;
    QGraphicsRectItem g1;
    QGraphicsRectItem g2;
    QTreeWidgetItem t1;
    QTreeWidgetItem t2;
    auto* k1 = static_cast<QGraphicsItem*>(&g1);
    auto* k2 = static_cast<QGraphicsItem*>(&g2);

    // checkForgetsOthers is not run on this class. A changeover deletes even a program group that
    // it was given with set, as programGroupsDeletedAtOnce expects.
    checkFamily(c, family(&CChangoverCase::m_outPorts, &CChangoverCase::outPort,
                          &CChangoverCase::setOutPort, &CChangoverCase::deleteOutPort,
                          &CChangoverCase::newOutPort), k1, k2);
    checkFamily(c, family(&CChangoverCase::m_monitorPorts, &CChangoverCase::monitorPort,
                          &CChangoverCase::setMonitorPort, &CChangoverCase::deleteMonitorPort,
                          &CChangoverCase::newMonitorPort), k1, k2);
    checkFamily(c, family(&CChangoverCase::m_programGroups, &CChangoverCase::programGroup,
                          &CChangoverCase::setProgramGroup, &CChangoverCase::deleteProgramGroup,
                          &CChangoverCase::newProgramGroup), &t1, &t2);
    checkFamily(c, family(&CChangoverCase::m_inputPorts, &CChangoverCase::inputPort,
                          &CChangoverCase::setInputPort, &CChangoverCase::deleteInputPort,
                          &CChangoverCase::newInputPort), &t1, &t2);

    // The listed cases, one by one.
    COutPutPort* first = c.newOutPort(k1);
    // A second call for the same item takes over the entry. The first record is then known just
    // through the local pointer, which is why it had to be kept.
    COutPutPort* second = c.newOutPort(k1);
    QCOMPARE(c.outPort(k1), second);
    delete first; // replaced, not deleted by the case
    c.deleteOutPort(k1);
    QVERIFY(c.outPort(k1) == nullptr);
}

void TstModels::changoverMgr()
{
    CChangoverMgr mgr;
    QVERIFY(mgr.m_cases.isEmpty());
    QVERIFY(mgr.m_items.isEmpty());
    QTreeWidgetItem item;
    QTreeWidgetItem other;
    QVERIFY(mgr.caseFor(&item) == nullptr);
    QVERIFY(mgr.m_cases.isEmpty());
    checkFamily(mgr, family(&CChangoverMgr::m_cases, &CChangoverMgr::caseFor, &CChangoverMgr::setCase,
                            &CChangoverMgr::deleteCase, &CChangoverMgr::newCase), &item, &other);

    // setCase on an item holding c1 returns c1 and leaves it alive.
    QPointer<CChangoverCase> c1 = mgr.newCase(&item);
    QVERIFY(mgr.m_items.isEmpty()); // newCase does not add the item
    auto* c2 = new CChangoverCase;
    QCOMPARE(mgr.setCase(&item, c2), c1.data());
    QVERIFY(c1);
    QCOMPARE(mgr.caseFor(&item), c2);
    // setCase gave c1 back, so the test is now its owner. c2 belongs to the entry and is deleted
    // by deleteCase below.
    delete c1.data();
    QPointer<CChangoverCase> watch = c2;
    mgr.deleteCase(&item);
    QVERIFY(watch.isNull());
    QVERIFY(mgr.caseFor(&item) == nullptr);
    mgr.deleteCase(&item); // nothing stored: nothing
}

// Supplies main() with an application object and runs the slots of TstModels. Because the Q_OBJECT
// class is declared in a .cpp file, the moc output has to be included after it, as the last line
// does; without it the program would not link.
QTEST_MAIN(TstModels)
#include "tst_models.moc"
