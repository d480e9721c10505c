// Partitions: made and merged from the wall's selection, renamed and deleted
// in the partition tree, kept in CSaveProject, recalled onto both links by a
// drop, highlighted by a press in the tree, and found again after a restart.
#include "CDeviceSimulator.h"
#include "link/CMacCode.h"
#include "project/CReplyApplier.h"
#include "link/CSerialClient.h"
#include "link/CTcpClient.h"
#include "mainwindow/CChangoverTree.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CDlgSavePortMessageBox.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "project/CChangoverCase.h"
#include "project/CChangoverMgr.h"
#include "project/CChangoverStore.h"
#include "project/CCombineCase.h"
#include "project/CDlgStartSet.h"
#include "project/CInputMgr.h"
#include "project/CDataBaseProject.h"
#include "project/CModalSeam.h"
#include "project/CModeStore.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CPartitionStore.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "project/CStoredText.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QMimeData>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Answers the naming dialogs that open from now on, one name per answer: the
// name is typed and OK clicked; an empty name cancels. A dialog that stays
// open (a refused name) gets the next answer.
int s_nAnswerChain = 0;

void answerNames(const QStringList& names)
{
    const int chain = ++s_nAnswerChain;  // a newer answer ends this one
    auto left = std::make_shared<QStringList>(names);
    auto tries = std::make_shared<int>(0);
    auto step = std::make_shared<std::function<void()>>();
    *step = [left, step, tries, chain] {
        if (chain != s_nAnswerChain)
            return;
        auto* dialog = qobject_cast<CDlgSavePortMessageBox*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (!left->isEmpty() && ++*tries < 400)
                QTimer::singleShot(5, *step);
            return;
        }
        const QString name = left->isEmpty() ? QString() : left->takeFirst();
        if (name.isEmpty()) {
            dialog->m_pCancelButton->click();
            return;
        }
        dialog->m_pNameEdit->setText(name);
        dialog->m_pOkButton->click();
        if (QApplication::activeModalWidget() == dialog)
            QTimer::singleShot(0, *step);
    };
    QTimer::singleShot(0, *step);
}

// Types into the next naming dialog as an operator does: once it is the
// active window, the keys go to its focused widget, then Return. What the
// name field held and had selected when it opened is kept; a dialog still
// open afterwards is cancelled.
struct TypedName
{
    QString shown;
    QString selected;
    bool focused = false;
};

void typeName(const QString& text, std::shared_ptr<TypedName> seen)
{
    auto tries = std::make_shared<int>(0);
    auto step = std::make_shared<std::function<void()>>();
    *step = [text, seen, tries, step] {
        auto* dialog = qobject_cast<CDlgSavePortMessageBox*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (++*tries < 400)
                QTimer::singleShot(5, *step);
            return;
        }
        if (QTest::qWaitForWindowActive(dialog)) {
            seen->shown = dialog->m_pNameEdit->text();
            seen->selected = dialog->m_pNameEdit->selectedText();
            seen->focused = QApplication::focusWidget() == dialog->m_pNameEdit;
            QTest::keyClicks(QApplication::focusWidget(), text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        if (QApplication::activeModalWidget() == dialog)
            dialog->m_pCancelButton->click();
    };
    QTimer::singleShot(0, *step);
}

QColor colorOf(int port)
{
    return g_outPutMgr->outPort(port)->m_color;
}

// The registry, the tree and the table side by side: "name:outputs" each.
QStringList registry()
{
    QStringList out;
    for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children))
        out << p->m_strName + QLatin1Char(':') + CStoredText::portListText(p->m_outputs);
    return out;
}

// "name:outputs" of a registered partition.
QString entry(const char* name)
{
    const CSaveOutputProgramChild* p = g_saveOutputProgramGroup->childNamed(QString::fromUtf8(name));
    return p ? QString::fromUtf8(name) + QLatin1Char(':') + CStoredText::portListText(p->m_outputs) : QString();
}

QStringList treeNames()
{
    QStringList out;
    for (int i = 0; i < g_saveOutputProgram->m_pRoot->childCount(); ++i)
        out << g_saveOutputProgram->m_pRoot->child(i)->text(0);
    return out;
}

QStringList tableRows()
{
    return sqlRows(QStringLiteral("SELECT csp_Item, csp_ListID FROM CSaveProject"));
}

// Registry, tree and table hold the same partitions in the same order.
void expectConsistent(const QStringList& expected)
{
    QCOMPARE(registry(), expected);
    QStringList names, rows;
    for (const QString& e : expected) {
        names << e.section(QLatin1Char(':'), 0, 0);
        rows << e.section(QLatin1Char(':'), 0, 0) + QLatin1Char('|') + e.section(QLatin1Char(':'), 1);
    }
    QCOMPARE(treeNames(), names);
    QCOMPARE(tableRows(), rows);
    for (CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children)) {
        QTreeWidgetItem* item = g_saveOutputProgramGroup->itemsOf(p);
        QVERIFY(item && item->parent() == g_saveOutputProgram->m_pRoot);
        QCOMPARE(g_saveOutputProgramMgr->groupOf(item), g_saveOutputProgramGroup);
    }
}

// A failure the database raises for one kind of statement on CSaveProject.
void injectFailure(const char* event)
{
    CDataBaseProject db(g_dbPath);
    QVERIFY(db.m_pQuery->exec(QStringLiteral("CREATE TRIGGER injected BEFORE %1 ON CSaveProject "
                                             "BEGIN SELECT RAISE(ABORT, 'injected'); END")
                                  .arg(QLatin1String(event))));
}

void removeFailure()
{
    CDataBaseProject db(g_dbPath);
    db.m_pQuery->exec(QStringLiteral("DROP TRIGGER IF EXISTS injected"));
}

} // namespace

class TestPartitions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    RoutingProgram m_program;
    std::unique_ptr<CMainWindow>& m_window = m_program.window;
    TwoLinkDevices& m_devices = m_program.devices;
    std::unique_ptr<CommandRecorder> m_sent;

    // A partition of the tiles, made on the wall as the operator does.
    void makePartition(const QString& name, const QList<int>& ports)
    {
        select(ports);
        answerNames({name});
        g_screenView->sl_NewScr();
        QVERIFY(g_saveOutputProgramGroup->childNamed(name));
    }

    // A drop of the partition tree's drag on a tile.
    void dropOn(int port)
    {
        QMimeData mime;
        QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
        event.setMimeData(&mime);
        event.setScenePos(tile(port)->sceneBoundingRect().center());
        g_screenView->m_pScene->sendEvent(tile(port), &event);
    }

    // The partition item pressed in the tree and dragged onto a tile, as the
    // wall's viewport gets the drag; the tree's flag as its drag sets it.
    void dragPartition(QTreeWidgetItem* item, int port)
    {
        QTest::mousePress(g_saveOutputProgram->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g_saveOutputProgram->visualItemRect(item).center());
        QCOMPARE(g_saveOutputProgram->currentItem(), item);
        std::unique_ptr<QMimeData> mime(
            g_saveOutputProgram->model()->mimeData(g_saveOutputProgram->selectionModel()->selectedIndexes()));
        QVERIFY(mime);
        g_saveOutputProgram->m_bDragSource = true;
        QWidget* viewport = g_screenView->viewport();
        g_screenView->centerOn(tile(port));  // the docks leave the offscreen wall narrow
        const QPoint at = g_screenView->mapFromScene(tile(port)->sceneBoundingRect().center());
        QVERIFY(viewport->rect().contains(at));
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(!g_saveOutputProgram->m_bDragSource);
    }

    void expectSent(const QByteArray& expected) { m_devices.expectSent(*m_sent, expected); }

private slots:
    void initTestCase()
    {
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        m_program.open(m_dir, QStringLiteral("partitions.db"));
        QVERIFY(!QTest::currentTestFailed());
        m_sent = std::make_unique<CommandRecorder>();
    }

    void cleanupTestCase()
    {
        m_sent.reset();
        m_program.close();
    }

    void init()
    {
        removeFailure();
        QVERIFY(g_saveOutputProgram->clearAll());
        g_outPutMgr->m_pScene->clearSelection();
        for (int port = 1; port <= 16; ++port) {
            tile(port)->setEnabled(true);
            g_outPutMgr->outPort(port)->m_color = CScreenView::defaultOutputColor();
        }
        m_window->uncheckSelectActions();
        m_window->m_bLocked = false;
        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchVideo;
        m_sent->clear();
        m_devices.clearReceived();
    }

    // Stored texts read tolerantly: empty parts dropped, a part that is no
    // number reads 0, missing colour parts 0.
    void storedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QColor>("color");
        QTest::newRow("list") << "3,4,7," << QList<int>{3, 4, 7} << QColor(3, 4, 7);
        QTest::newRow("empty parts") << ",,5" << QList<int>{5} << QColor(5, 0, 0);
        QTest::newRow("nothing") << "" << QList<int>{} << QColor(0, 0, 0);
        QTest::newRow("no number") << "2,x,4," << QList<int>{2, 0, 4} << QColor(2, 0, 4);
        QTest::newRow("red") << "255,0,0" << QList<int>{255, 0, 0} << QColor(255, 0, 0);
        QTest::newRow("two parts") << "12,200" << QList<int>{12, 200} << QColor(12, 200, 0);
        QTest::newRow("one part") << "90" << QList<int>{90} << QColor(90, 0, 0);
        QTest::newRow("out of range") << "300,-4,9" << QList<int>{300, -4, 9} << QColor(255, 0, 9);
        // Each part as Qt reads a number: signs, spaces, limits, other digits.
        const QStringList parts{QStringLiteral(" 7 "), QStringLiteral("+8"), QStringLiteral("-0"),
                                QStringLiteral("007"), QStringLiteral("2147483647"), QStringLiteral("-2147483648"),
                                QStringLiteral("2147483648"), QStringLiteral("-2147483649"),
                                QStringLiteral("99999999999999999999"), QStringLiteral("1 2"), QStringLiteral("+"),
                                QStringLiteral("-"), QStringLiteral(" "), QStringLiteral("0x1A"), QStringLiteral("1e3"),
                                QStringLiteral("3.0"), QString::fromUtf8("\xef\xbc\x95"), QString::fromUtf8("\xd9\xa5"),
                                QStringLiteral("\t9\n"), QString(QChar(0x2003)) + QStringLiteral("4")};
        QList<int> read;
        for (const QString& part : parts)
            read << part.trimmed().toInt();
        QTest::newRow("parts as Qt reads them") << parts.join(QLatin1Char(',')) << read
                                               << QColor(qBound(0, read.at(0), 255), qBound(0, read.at(1), 255),
                                                         qBound(0, read.at(2), 255));
    }

    void storedTexts()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, numbers);
        QFETCH(QColor, color);
        QCOMPARE(CStoredText::numbers(text), numbers);
        // Each part read, and whether it is a number, as Qt reads it.
        for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool qtOk = false;
            const int qtValue = part.trimmed().toInt(&qtOk);
            int value = -1;
            QCOMPARE(CStoredText::number(part.constData(), part.constData() + part.size(), &value), qtOk);
            QCOMPARE(value, qtValue);
        }
        QCOMPARE(CStoredText::color(text), color);
        QCOMPARE(CStoredText::color(text).alpha(), 255);
        QCOMPARE(CStoredText::portListText({3, 4, 11}), QStringLiteral("3,4,11,"));
        // Exactly the text portListText writes, and nothing else.
        struct List
        {
            QList<int> ports;
            const char* text;
        };
        const List lists[] = {
            {{3, 4, 11}, "3,4,11,"}, {{3, 4, 11}, "3,4,11"},  {{3, 4, 11}, "3,4,11,,"}, {{3, 4, 11}, "03,4,11,"},
            {{3, 4, 11}, "3,4,1,"},  {{3, 4, 1}, "3,4,11,"},  {{}, ""},                 {{}, ","},
            {{-1, 288}, "-1,288,"},  {{3}, " 3,"},            {{3}, "3 ,"},             {{2147483647}, "2147483647,"},
            {{-2147483647 - 1, 0}, "-2147483648,0,"}, {{10, 100}, "10,100,"}, {{10}, "01,"}};
        for (const List& list : lists)
            QCOMPARE(CStoredText::isPortListText(list.ports, QString::fromLatin1(list.text)),
                     CStoredText::portListText(list.ports) == QLatin1String(list.text));
        QCOMPARE(CStoredText::colorText(QColor(0, 100, 180)), QStringLiteral("0,100,180"));
    }

    // A new partition from the selection: its row in the stored forms, its
    // registration, its item, and its colour on the records.
    void newPartition()
    {
        select({5, 6, 7});
        const QList<int> order = g_screenView->selectedPorts();
        answerNames({QStringLiteral("Stage")});
        g_screenView->sl_NewScr();
        const CSaveOutputProgramChild* p = g_saveOutputProgramGroup->childNamed(QStringLiteral("Stage"));
        QVERIFY(p);
        QCOMPARE(p->m_outputs, order);
        QVERIFY(p->m_color.red() < 100 && p->m_color.green() < 100 && p->m_color.blue() < 100);
        QCOMPARE(sqlRows("SELECT csp_Item, csp_ListID, csp_Color, csp_NumIn, csp_Type FROM CSaveProject"),
                 QStringList(QStringLiteral("Stage|%1|%2|NULL|NULL")
                                 .arg(CStoredText::portListText(order), CStoredText::colorText(p->m_color))));
        expectConsistent({QStringLiteral("Stage:") + CStoredText::portListText(order)});
        QTreeWidgetItem* item = g_saveOutputProgramGroup->itemsOf(const_cast<CSaveOutputProgramChild*>(p));
        QCOMPARE(g_saveOutputProgram->currentItem(), item);
        QVERIFY(g_saveOutputProgramMgr->m_items.contains(item));
        for (int port : {5, 6, 7})
            QCOMPARE(colorOf(port), p->m_color);
        QCOMPARE(colorOf(8), CScreenView::defaultOutputColor());

        // One tile, or a cancelled name: nothing.
        select({9});
        answerNames({QString()});
        g_screenView->sl_NewScr();
        select({9, 10});
        answerNames({QString()});
        g_screenView->sl_NewScr();
        expectConsistent({QStringLiteral("Stage:") + CStoredText::portListText(order)});
        QCOMPARE(colorOf(9), CScreenView::defaultOutputColor());
    }

    // A merge takes in every partition the growing list touches; the others
    // stay. The colour is that of the smallest output's record.
    void merge_data()
    {
        QTest::addColumn<QList<QList<int>>>("partitions");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("mergedAway");  // indexes into partitions
        QTest::addColumn<QList<int>>("added");       // outputs after the selection, in order
        QTest::newRow("one touched, one not")
            << QList<QList<int>>{{1, 7}, {2, 3}} << QList<int>{7, 9} << QList<int>{0} << QList<int>{1};
        QTest::newRow("a chain through a brought-in output")
            << QList<QList<int>>{{9, 12}, {12, 14}} << QList<int>{9, 10} << QList<int>{0, 1} << QList<int>{12, 14};
        QTest::newRow("no partition touched") << QList<QList<int>>{{1, 2}} << QList<int>{5, 6} << QList<int>{}
                                              << QList<int>{};
    }

    void merge()
    {
        QFETCH(QList<QList<int>>, partitions);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, mergedAway);
        QFETCH(QList<int>, added);
        for (int i = 0; i < partitions.size(); ++i)
            makePartition(QStringLiteral("P%1").arg(i), partitions[i]);
        // Merged-away partitions are freed by the merge, and a new item may
        // take a freed one's address: they are known by name afterwards.
        QStringList madeRows;
        QList<QColor> oldColors;
        for (CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children)) {
            madeRows << p->m_strName + QLatin1Char(':') + CStoredText::portListText(p->m_outputs);
            oldColors << p->m_color;
        }

        select(selected);
        const QList<int> expected = g_screenView->selectedPorts() + added;
        Answers answers;
        answerNames({QStringLiteral("Merged")});
        g_screenView->sl_SaveOutPort();
        QCOMPARE(answers.asked.first().kind, CModalSeam::Question);

        QStringList remaining;
        for (int i = 0; i < madeRows.size(); ++i)
            if (!mergedAway.contains(i))
                remaining << madeRows[i];
        remaining << QStringLiteral("Merged:") + CStoredText::portListText(expected);
        expectConsistent(remaining);
        const CSaveOutputProgramChild* merged = g_saveOutputProgramGroup->childNamed(QStringLiteral("Merged"));
        const int smallest = *std::min_element(expected.cbegin(), expected.cend());
        for (int port : expected)
            QCOMPARE(colorOf(port), merged->m_color);
        // The smallest output's record gave the colour: a partition's colour
        // when it came from one, the default colour otherwise.
        QColor source = CScreenView::defaultOutputColor();
        for (const QList<int>& outputs : partitions)
            if (outputs.contains(smallest)) {
                source = oldColors[partitions.indexOf(outputs)];
                break;
            }
        QCOMPARE(merged->m_color, source);
        // Merged-away partitions are freed with their items: every item the
        // models keep is one the tree shows, and the merged-away names are gone.
        QSet<QTreeWidgetItem*> shown;
        for (int i = 0; i < g_saveOutputProgram->m_pRoot->childCount(); ++i)
            shown.insert(g_saveOutputProgram->m_pRoot->child(i));
        for (QTreeWidgetItem* item : g_saveOutputProgramGroup->m_childOfItem.keys())
            QVERIFY(shown.contains(item));
        for (QTreeWidgetItem* item : qAsConst(g_saveOutputProgramMgr->m_items))
            QVERIFY(shown.contains(item));
        for (QTreeWidgetItem* item : g_saveOutputProgramMgr->m_groupOfItem.keys())
            QVERIFY(shown.contains(item));
        for (int i : mergedAway) {
            const QString name = madeRows[i].section(QLatin1Char(':'), 0, 0);
            QVERIFY(!treeNames().contains(name));
            QVERIFY(!g_saveOutputProgramGroup->childNamed(name));
        }
        QVERIFY(!g_saveOutputProgramMgr->m_items.contains(g_saveOutputProgramGroup->itemsOf(
            const_cast<CSaveOutputProgramChild*>(merged))));
    }

    // A merge may give the merged partition the name of a partition it
    // absorbs; the name of one it leaves stays refused.
    void mergeTakesAnAbsorbedName()
    {
        makePartition(QStringLiteral("A"), {1, 2});
        makePartition(QStringLiteral("B"), {5, 6});
        const QString b = entry("B");
        g_saveOutputProgram->setCurrentItem(g_saveOutputProgram->m_pRoot);  // the name field starts empty
        select({2, 3});
        const QList<int> expected = g_screenView->selectedPorts() + QList<int>{1};
        Answers answers;
        answerNames({QStringLiteral("B"), QStringLiteral("A")});
        g_screenView->sl_SaveOutPort();
        QCOMPARE(answers.warnings(), 1);
        expectConsistent({b, QStringLiteral("A:") + CStoredText::portListText(expected)});
        QCOMPARE(treeNames(), QStringList({"B", "A"}));
    }

    // Clearing the partitions (directly or for a mode) gives every output of
    // them the default colour, closed ones ("(OFF)") too; deleting one or
    // all of them leaves a closed output its colour.
    void clearingRecoloursClosedOutputs_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closedRecoloured");
        QTest::newRow("clear") << "clear" << true;
        QTest::newRow("a mode's partitions") << "mode" << true;
        QTest::newRow("delete") << "delete" << false;
        QTest::newRow("delete all") << "delete all" << false;
    }

    void clearingRecoloursClosedOutputs()
    {
        QFETCH(QString, how);
        QFETCH(bool, closedRecoloured);
        makePartition(QStringLiteral("A"), {1, 2});
        CSaveOutputProgramChild* a = g_saveOutputProgramGroup->childNamed("A");
        COutPutPort* closed = g_outPutMgr->outPort(2);
        struct Name
        {
            COutPutPort* rec;
            QString old;
            ~Name() { rec->m_strName = old; }
        } keep{closed, closed->m_strName};
        closed->m_strName += QStringLiteral("(OFF)");
        const QColor own = a->m_color;
        QCOMPARE(colorOf(2), own);
        QTreeWidgetItem* item = g_saveOutputProgramGroup->itemsOf(a);

        Answers answers;
        if (how == "clear") {
            QVERIFY(g_saveOutputProgram->clearAll());
        } else if (how == "mode") {
            CCombineCase mode;
            mode.m_strName = QStringLiteral("No partitions");
            g_saveOutputProgram->loadMode(&mode);
        } else {
            g_saveOutputProgram->clearSelection();
            g_saveOutputProgram->setCurrentItem(item);
            item->setSelected(true);
            if (how == "delete")
                g_saveOutputProgram->sl_DelSaveChild();
            else
                g_saveOutputProgram->sl_DelAllProgram();
        }
        expectConsistent({});
        QCOMPARE(colorOf(1), CScreenView::defaultOutputColor());
        QCOMPARE(colorOf(2), closedRecoloured ? CScreenView::defaultOutputColor() : own);
    }

    // A file whose table holds two rows of one name (made without the key)
    // loads one partition, the first; later stores keep one row per name.
    void oneNameOnePartition()
    {
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.run(QStringLiteral("DROP TABLE CSaveProject")));
            QVERIFY(db.run(QStringLiteral("CREATE TABLE CSaveProject (csp_Item VCHAR,csp_NumIn INTERGER,"
                                          "csp_ListID VCHAR,csp_Color VCHAR,csp_Type INTERGER)")));
            for (const QStringList& row : {QStringList{"A", "1,2,"}, QStringList{"B", "5,"}, QStringList{"A", "3,4,"}})
                QVERIFY(db.run(QStringLiteral("INSERT INTO CSaveProject (csp_Item, csp_ListID, csp_Color) "
                                              "VALUES (?, ?, '0,100,180')"),
                               {row[0], row[1]}));
        }
        struct Table
        {
            ~Table()
            {
                CDataBaseProject db(g_dbPath);
                db.run(QStringLiteral("DROP TABLE CSaveProject"));
                db.run(QStringLiteral("CREATE TABLE CSaveProject (csp_Item VCHAR PRIMARY KEY,csp_NumIn INTERGER,"
                                      "csp_ListID VCHAR,csp_Color VCHAR,csp_Type INTERGER)"));
                db.run(QStringLiteral("DELETE FROM CPatitionData"));
            }
        } restore;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("further row of \"A\" is skipped")));
        g_saveOutputProgram->reloadPartitions();
        QCOMPARE(registry(), QStringList({"A:1,2,", "B:5,"}));
        QCOMPARE(treeNames(), QStringList({"A", "B"}));

        // A mode saved now holds every row as stored.
        QVERIFY(g_combineTree->addMode(QStringLiteral("Saved")));
        QCOMPARE(sqlRows("SELECT cpd_Item, cpd_ListID FROM CPatitionData WHERE cpd_ModeName = 'Saved' ORDER BY rowid"),
                 QStringList({"A|1,2,", "B|5,", "A|3,4,"}));
        // The partition's stores by name reach no second partition.
        CSaveOutputProgramChild* a = g_saveOutputProgramGroup->childNamed("A");
        g_saveOutputProgram->setCurrentItem(g_saveOutputProgramGroup->itemsOf(a));
        RoutingFixture::route(7, 1);
        {
            Answers answers;
            g_saveOutputProgram->sl_SaveRelationship();
        }
        RoutingFixture::route(0, 1);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("further row of \"A\" is skipped")));
        g_saveOutputProgram->reloadPartitions();
        QCOMPARE(registry(), QStringList({"A:1,2,", "B:5,"}));
        QCOMPARE(g_saveOutputProgramGroup->childNamed("A")->m_nInput, 7);
        // Deleted, the name leaves nothing behind that loads again.
        g_saveOutputProgram->clearSelection();
        QTreeWidgetItem* item = g_saveOutputProgramGroup->itemsOf(g_saveOutputProgramGroup->childNamed("A"));
        item->setSelected(true);
        {
            Answers answers;
            g_saveOutputProgram->sl_DelSaveChild();
        }
        g_saveOutputProgram->reloadPartitions();
        expectConsistent({"B:5,"});
        g_combineTree->clearSelection();
        g_combineTree->itemOf(QStringLiteral("Saved"))->setSelected(true);
        QVERIFY(g_combineTree->deleteSelectedModes());
    }

    // Answered No, the merge changes nothing; decided by the standard button.
    void mergeAnsweredNo()
    {
        makePartition(QStringLiteral("A"), {1, 2});
        const QStringList before = registry();
        select({2, 3});
        Answers answers;
        answers.button = QMessageBox::No;
        g_screenView->sl_SaveOutPort();
        expectConsistent(before);
    }

    void renameAndDelete()
    {
        makePartition(QStringLiteral("A"), {1, 2});
        makePartition(QStringLiteral("B"), {3, 4});
        makePartition(QStringLiteral("C"), {5, 6});
        const QString a12 = entry("A").mid(1), b34 = entry("B"), c56 = entry("C");
        QTreeWidgetItem* a = g_saveOutputProgramGroup->itemsOf(g_saveOutputProgramGroup->childNamed("A"));
        g_saveOutputProgram->setCurrentItem(a);
        {
            // A name in use is refused with the warning; the dialog stays open
            // until a free name comes.
            Answers answers;
            answerNames({QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("Front")});
            g_saveOutputProgram->sl_RelSaveChild();
            QCOMPARE(answers.warnings(), 2);
            QCOMPARE(answers.asked.first().title, QStringLiteral("Velmora"));
        }
        expectConsistent({"Front" + a12, b34, c56});
        QCOMPARE(a->text(0), QStringLiteral("Front"));

        // Delete, answered No then Yes: the selected partitions go, the root stays.
        const QColor bColor = colorOf(3);
        g_saveOutputProgram->clearSelection();
        g_saveOutputProgram->m_pRoot->setSelected(true);
        g_saveOutputProgramGroup->itemsOf(g_saveOutputProgramGroup->childNamed("B"))->setSelected(true);
        {
            Answers answers;
            answers.button = QMessageBox::No;
            g_saveOutputProgram->sl_DelSaveChild();
        }
        expectConsistent({"Front" + a12, b34, c56});
        QCOMPARE(colorOf(3), bColor);
        {
            Answers answers;
            g_saveOutputProgram->sl_DelSaveChild();
        }
        expectConsistent({"Front" + a12, c56});
        QCOMPARE(colorOf(3), CScreenView::defaultOutputColor());
        QCOMPARE(g_saveOutputProgram->currentItem(), g_saveOutputProgram->m_pRoot);

        // Delete all needs a partition as the current item.
        {
            Answers answers;
            g_saveOutputProgram->sl_DelAllProgram();
        }
        expectConsistent({"Front" + a12, c56});
        g_saveOutputProgram->setCurrentItem(g_saveOutputProgram->m_pRoot->child(1));
        {
            Answers answers;
            g_saveOutputProgram->sl_DelAllProgram();
        }
        expectConsistent({});
        QCOMPARE(colorOf(1), CScreenView::defaultOutputColor());
        QCOMPARE(colorOf(6), CScreenView::defaultOutputColor());
    }

    // A name in use and a statement the database refuses leave the
    // database, the registry and the tree as they were, and say so.
    void failuresChangeNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("event");  // injected failure; empty: a name in use
        QTest::newRow("new partition, name in use") << "new" << "";
        QTest::newRow("new partition, insert refused") << "new" << "INSERT";
        QTest::newRow("merge, insert refused") << "merge" << "INSERT";
        QTest::newRow("merge, delete refused") << "merge" << "DELETE";
        QTest::newRow("delete refused") << "delete" << "DELETE";
        QTest::newRow("delete all refused") << "deleteAll" << "DELETE";
        QTest::newRow("rename refused") << "rename" << "UPDATE";
        QTest::newRow("save routing refused") << "saveRouting" << "UPDATE";
    }

    void failuresChangeNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, event);
        makePartition(QStringLiteral("A"), {1, 2});
        makePartition(QStringLiteral("B"), {3, 4});
        const QStringList before = registry();
        const QColor aColor = colorOf(1);
        CSaveOutputProgramChild* b = g_saveOutputProgramGroup->childNamed("B");
        QTreeWidgetItem* bItem = g_saveOutputProgramGroup->itemsOf(b);
        if (!event.isEmpty())
            injectFailure(event.toLatin1().constData());
        const int bFirst = b->m_outputs.first();
        RoutingFixture::route(9, bFirst);

        Answers answers;
        const int itemCount = g_saveOutputProgramMgr->m_items.size();
        if (operation == "new") {
            select({7, 8});
            answerNames({event.isEmpty() ? QStringLiteral("A") : QStringLiteral("New"), QString()});
            g_screenView->sl_NewScr();
        } else if (operation == "merge") {
            select({2, 7});
            answerNames({QStringLiteral("New")});
            g_screenView->sl_SaveOutPort();
        } else if (operation == "delete") {
            g_saveOutputProgram->clearSelection();
            bItem->setSelected(true);
            g_saveOutputProgram->sl_DelSaveChild();
        } else if (operation == "deleteAll" || operation == "rename" || operation == "saveRouting") {
            g_saveOutputProgram->setCurrentItem(bItem);
            if (operation == "deleteAll") {
                g_saveOutputProgram->sl_DelAllProgram();
            } else if (operation == "rename") {
                answerNames({QStringLiteral("Renamed")});
                g_saveOutputProgram->sl_RelSaveChild();
            } else {
                g_saveOutputProgram->sl_SaveRelationship();
            }
        }
        removeFailure();
        RoutingFixture::route(0, bFirst);
        expectConsistent(before);
        QCOMPARE(answers.warnings(), 1);
        QCOMPARE(g_saveOutputProgramMgr->m_items.size(), itemCount);
        QCOMPARE(colorOf(1), aColor);
        QCOMPARE(colorOf(7), CScreenView::defaultOutputColor());
        QCOMPARE(b->m_nInput, 0);
        QCOMPARE(sqlRows("SELECT csp_NumIn FROM CSaveProject WHERE csp_Item = 'B'"), QStringList("NULL"));
    }

    // A partition dragged onto the wall sends its saved input by its saved
    // type to all its outputs, serial first, whatever the tile or selection.
    void recall_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("expected");  // empty: nothing sent
        QTest::newRow("audio and video") << 12 << 1 << routingBytes(12, {5, 6, 11}, "B");
        QTest::newRow("reverse RS-232") << 12 << 6 << routingBytes(12, {5, 6, 11}, "~R");
        QTest::newRow("all") << 3 << 8 << routingBytes(3, {5, 6, 11}, "W");
        QTest::newRow("no input") << 0 << 1 << QByteArray();
        QTest::newRow("no type") << 4 << 0 << QByteArray();
        QTest::newRow("type out of range") << 4 << 9 << QByteArray();
    }

    void recall()
    {
        QFETCH(int, input);
        QFETCH(int, type);
        QFETCH(QByteArray, expected);
        makePartition(QStringLiteral("Wall"), {5, 6, 11});
        CSaveOutputProgramChild* p = g_saveOutputProgramGroup->childNamed("Wall");
        p->m_outputs = {5, 6, 11};
        p->m_nInput = input;
        p->m_nType = type;
        select({2});
        m_sent->clear();
        g_saveOutputProgram->setCurrentItem(g_saveOutputProgramGroup->itemsOf(p));
        g_saveOutputProgram->m_bDragSource = true;
        dropOn(14);
        QVERIFY(!g_saveOutputProgram->m_bDragSource);
        expectSent(expected);
    }

    // A recall too long for one command goes out as several full ones, each
    // to both links, serial first. A full partition of the largest model
    // (288 outputs, input 288) is 1048 bytes and fits, so the list is set in
    // memory: 999 outputs with input 12 would be 3891 bytes as one command;
    // "12V1,...,538." is exactly 2047 bytes, one more output would not fit,
    // and "12V539,...,999." (1847 bytes) follows.
    void longRecallIsSplit()
    {
        makePartition(QStringLiteral("Wall"), {5, 6});
        CSaveOutputProgramChild* p = g_saveOutputProgramGroup->childNamed("Wall");
        QList<int> first;
        QList<int> second;
        for (int out = 1; out <= 999; ++out)
            (out <= 538 ? first : second) << out;
        p->m_outputs = first + second;
        p->m_nInput = 12;
        p->m_nType = COutPutMgr::SwitchVideo;
        const QByteArray one = routingBytes(12, first, "V");
        const QByteArray two = routingBytes(12, second, "V");
        QCOMPARE(one.size(), kCommandBufferSize - 1);
        m_sent->clear();
        g_saveOutputProgram->setCurrentItem(g_saveOutputProgramGroup->itemsOf(p));
        g_saveOutputProgram->m_bDragSource = true;
        dropOn(1);
        QCOMPARE(m_sent->size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE((*m_sent)[i].serial, i % 2 == 0);
            QCOMPARE((*m_sent)[i].bytes, i < 2 ? one : two);
        }
        for (CDeviceSimulator* device : {m_devices.serial.get(), m_devices.tcp.get()}) {
            QVERIFY(device->waitForReceived(one.size() + two.size(), 5000));
            QCOMPARE(device->received(), one + two);
        }
    }

    // Every row of the project file keeps its record, whatever its routing:
    // the tree shows it, its name stays taken, and a later store writes it
    // back as read. What is sent and shown is this model's only: outputs 1
    // to the port count, each once, a known switch type (else nothing is
    // recalled), an input of the model (else the recall sends nothing). A
    // mode's reader reads its rows alike.
    void loadedRowsKeepTheirRecord_data()
    {
        QTest::addColumn<QString>("outputs");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QList<int>>("shown");  // the outputs sent and shown
        QTest::addColumn<int>("recalledType");
        QTest::newRow("stored routing") << "3,4,11," << QVariant(12) << QVariant(2) << QList<int>{3, 4, 11} << 2;
        QTest::newRow("no routing stored") << "5,6," << QVariant() << QVariant() << QList<int>{5, 6} << 0;
        QTest::newRow("first and last port, input 0") << "1,16," << QVariant(0) << QVariant(8) << QList<int>{1, 16}
                                                      << 8;
        QTest::newRow("input is the last port") << "2," << QVariant(16) << QVariant(1) << QList<int>{2} << 1;
        QTest::newRow("output no number") << "3,x,11," << QVariant(12) << QVariant(2) << QList<int>{3, 11} << 2;
        QTest::newRow("output 0") << "0,3," << QVariant(12) << QVariant(2) << QList<int>{3} << 2;
        QTest::newRow("output past the model") << "3,17," << QVariant(12) << QVariant(2) << QList<int>{3} << 2;
        QTest::newRow("output 500") << "500," << QVariant(12) << QVariant(2) << QList<int>{} << 2;
        QTest::newRow("output past a 32-bit number") << "4294967301," << QVariant(12) << QVariant(2) << QList<int>{}
                                                     << 2;
        QTest::newRow("outputs negative and 0") << "-1,-2,0," << QVariant(12) << QVariant(2) << QList<int>{} << 2;
        QTest::newRow("output twice") << "3,4,3," << QVariant(12) << QVariant(2) << QList<int>{3, 4} << 2;
        QTest::newRow("list without commas at its end") << "7, 9" << QVariant(12) << QVariant(2) << QList<int>{7, 9}
                                                        << 2;
        // Another model's input is kept and recalled as none.
        QTest::newRow("input 99999") << "3,4," << QVariant(99999) << QVariant(2) << QList<int>{3, 4} << 2;
        QTest::newRow("input past the model") << "3,4," << QVariant(17) << QVariant(2) << QList<int>{3, 4} << 2;
        QTest::newRow("input negative") << "3,4," << QVariant(-1) << QVariant(2) << QList<int>{3, 4} << 2;
        QTest::newRow("input no number") << "3,4," << QVariant("x") << QVariant(2) << QList<int>{3, 4} << 2;
        QTest::newRow("type 9") << "3,4," << QVariant(12) << QVariant(9) << QList<int>{3, 4} << 0;
        QTest::newRow("type negative") << "3,4," << QVariant(12) << QVariant(-1) << QList<int>{3, 4} << 0;
        QTest::newRow("type no number") << "3,4," << QVariant(12) << QVariant("V") << QList<int>{3, 4} << 0;
    }

    void loadedRowsKeepTheirRecord()
    {
        QFETCH(QString, outputs);
        QFETCH(QVariant, input);
        QFETCH(QVariant, type);
        QFETCH(QList<int>, shown);
        QFETCH(int, recalledType);
        const QString insert = QStringLiteral(
            "INSERT INTO CSaveProject (csp_Item, csp_ListID, csp_Color, csp_NumIn, csp_Type) VALUES (?, ?, ?, ?, ?)");
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.run(QStringLiteral("DELETE FROM CSaveProject")));
            QVERIFY(db.run(insert, {QStringLiteral("Good"), QStringLiteral("7,8,"), QStringLiteral("0,100,180"), 2, 2}));
            QVERIFY(db.run(insert, {QStringLiteral("Row"), outputs, QStringLiteral("0,100,180"), input, type}));
            QVERIFY(db.run(QStringLiteral("INSERT INTO CPatitionData (cpd_ModeName, cpd_Item, cpd_ListID, cpd_Color, "
                                          "cpd_NumIn, cpd_Type) VALUES (?, ?, ?, ?, ?, ?)"),
                           {QStringLiteral("Checked"), QStringLiteral("Row"), outputs, QStringLiteral("0,100,180"),
                            input, type}));
            QList<CModeStore::PartitionRow> modeRows;
            QList<CPartitionStore::Row> checked;
            int skipped = -1;
            const bool read = CModeStore::partitionRows(db, QStringLiteral("Checked"), &modeRows, &skipped, &checked);
            QVERIFY(db.run(QStringLiteral("DELETE FROM CPatitionData WHERE cpd_ModeName = ?"),
                           {QStringLiteral("Checked")}));
            QVERIFY(read);
            QCOMPARE(modeRows.size(), 1);
            QCOMPARE(skipped, 0);
            QCOMPARE(checked.size(), 1);
            QCOMPARE(checked[0].outputs, shown);
            QCOMPARE(checked[0].type, recalledType);
        }
        g_saveOutputProgram->reloadPartitions();
        QCOMPARE(treeNames(), (QStringList{"Good", "Row"}));
        CSaveOutputProgramChild* p = g_saveOutputProgramGroup->childNamed("Row");
        QVERIFY(p);
        QCOMPARE(p->m_outputs, shown);
        QCOMPARE(p->m_nInput, input.toInt());
        QCOMPARE(p->m_nType, recalledType);

        // A press shows this model's outputs only (the root pressed first,
        // so that no press makes a double click with the row before's).
        QTreeWidgetItem* item = g_saveOutputProgramGroup->itemsOf(p);
        for (QTreeWidgetItem* pressed : {g_saveOutputProgram->m_pRoot, item})
            QTest::mouseClick(g_saveOutputProgram->viewport(), Qt::LeftButton, Qt::NoModifier,
                              g_saveOutputProgram->visualItemRect(pressed).center());
        QList<int> selected;
        for (QGraphicsItem* tile : g_outPutMgr->m_pScene->selectedItems())
            selected << static_cast<CScreenItem*>(tile)->m_nPort;
        std::sort(selected.begin(), selected.end());
        QList<int> expected = shown;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(selected, expected);

        m_sent->clear();
        g_saveOutputProgram->setCurrentItem(item);
        g_saveOutputProgram->m_bDragSource = true;
        dropOn(1);
        const char* kind = CMacCode::routingKind(recalledType);
        const bool sendable = input.toInt() >= 1 && input.toInt() <= g_nPorts && kind && !shown.isEmpty();
        expectSent(sendable ? routingBytes(input.toInt(), shown, kind) : QByteArray());

        // Its name stays taken: a new partition of it is refused.
        g_saveOutputProgram->setCurrentItem(g_saveOutputProgram->m_pRoot);  // the name field starts empty
        {
            Answers answers;
            select({9, 10});
            answerNames({QStringLiteral("Row"), QString()});
            g_screenView->sl_NewScr();
            QCOMPARE(answers.warnings(), 1);
        }
        QCOMPARE(treeNames(), (QStringList{"Good", "Row"}));
        // Written anew from the registry, the row is as it was read.
        m_window->clearProject();
        QCOMPARE(sqlRows("SELECT csp_ListID FROM CSaveProject WHERE csp_Item = 'Row'"), QStringList{outputs});
    }

    // However its rows are damaged, each partition of the table stays one:
    // loaded from the table or brought by a mode, the tree shows every one
    // and the table keeps every row as stored.
    void everyDamagedRowStaysAPartition_data()
    {
        QTest::addColumn<bool>("byMode");
        QTest::newRow("loaded from the table") << false;
        QTest::newRow("brought by a mode") << true;
    }

    void everyDamagedRowStaysAPartition()
    {
        QFETCH(bool, byMode);
        const QStringList damaged{"500,", "4294967301,", "-1,-2,0,"};
        QStringList names;
        QStringList rows;
        // The picture as it is, for afterwards: the mode brings its own.
        if (byMode)
            QVERIFY(g_combineTree->addMode(QStringLiteral("Before")));
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.transaction());
            QVERIFY(db.run(QStringLiteral("DELETE FROM CSaveProject")));
            if (byMode) {
                QVERIFY(db.run(QStringLiteral("INSERT INTO CExerciseData (ced_Name, ced_Scale) VALUES ('Damaged', 100)")));
                // The wall of sixteen tiles, as the mode keeps it.
                for (int port = 1; port <= 16; ++port)
                    QVERIFY(db.run(QStringLiteral("INSERT INTO CSceneData VALUES (NULL, 'Damaged', ?, 4, 4, ?, 0, "
                                                  "'#112233', 200, 100, ?, ?, '', 0)"),
                                   {QStringLiteral("Out %1").arg(port), port, (port - 1) % 4 * 200,
                                    (port - 1) / 4 * 100}));
            }
            for (int i = 0; i < 20; ++i) {
                const QString name = QStringLiteral("Zone %1").arg(i + 1);
                const QString list = damaged.at(i % damaged.size());
                names << name;
                rows << name + QLatin1Char('|') + list;
                QVERIFY(db.run(byMode ? QStringLiteral("INSERT INTO CPatitionData (cpd_ModeName, cpd_Item, "
                                                       "cpd_ListID, cpd_Color) VALUES ('Damaged', ?, ?, '1,2,3')")
                                      : QStringLiteral("INSERT INTO CSaveProject (csp_Item, csp_ListID, csp_Color) "
                                                       "VALUES (?, ?, '1,2,3')"),
                               {name, list}));
            }
            QVERIFY(db.finish(true));
        }
        if (byMode) {
            g_combineTree->loadModes();
            QTreeWidgetItem* mode = g_combineTree->itemOf(QStringLiteral("Damaged"));
            QVERIFY(mode);
            Answers answers;
            dragTreeItemOntoTile(g_combineTree, mode, 1, &g_combineTree->m_bDragSource);
            QCOMPARE(answers.warnings(), 0);
        } else {
            g_saveOutputProgram->reloadPartitions();
        }
        QCOMPARE(treeNames(), names);
        QCOMPARE(tableRows(), rows);
        for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children))
            QVERIFY(p->m_outputs.isEmpty());
        g_saveOutputProgram->setCurrentItem(g_saveOutputProgram->m_pRoot);
        {
            Answers answers;
            select({9, 10});
            answerNames({QStringLiteral("Zone 7"), QString()});
            g_screenView->sl_NewScr();
            QCOMPARE(answers.warnings(), 1);
        }
        QCOMPARE(tableRows(), rows);
        if (byMode) {
            dragTreeItemOntoTile(g_combineTree, g_combineTree->itemOf(QStringLiteral("Before")), 1,
                                 &g_combineTree->m_bDragSource);
            g_combineTree->clearSelection();
            for (const char* mode : {"Damaged", "Before"})
                g_combineTree->itemOf(QString::fromLatin1(mode))->setSelected(true);
            Answers yes;
            QVERIFY(g_combineTree->deleteSelectedModes());
        }
    }

    // A merge takes in what a partition names beyond this model's outputs:
    // the merged row keeps it after the wall's outputs.
    void mergeKeepsOutputsOfAnotherModel()
    {
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.run(QStringLiteral("INSERT INTO CSaveProject (csp_Item, csp_ListID, csp_Color) "
                                          "VALUES ('Far', '3,500,x,', '1,2,3')")));
        }
        g_saveOutputProgram->reloadPartitions();
        select({3, 4});
        const QList<int> ports = g_screenView->selectedPorts();
        Answers answers;
        answerNames({QStringLiteral("Both")});
        g_screenView->sl_SaveOutPort();
        QCOMPARE(treeNames(), QStringList{"Both"});
        QCOMPARE(entry("Both"), QStringLiteral("Both:") + CStoredText::portListText(ports));
        QCOMPARE(tableRows(), QStringList{QStringLiteral("Both|") + CStoredText::portListText(ports) + "500,x,"});
    }

    // The routing stored by the tree is what a later drop recalls; a drop
    // that no tree started, a locked screen and the root send nothing.
    void saveRoutingThenRecall()
    {
        makePartition(QStringLiteral("Wall"), {4, 9});
        CSaveOutputProgramChild* p = g_saveOutputProgramGroup->childNamed("Wall");
        const QList<int> outputs = p->m_outputs;
        QTreeWidgetItem* item = g_saveOutputProgramGroup->itemsOf(p);
        g_saveOutputProgram->setCurrentItem(item);
        g_outPutMgr->m_nSwitchType = 4;
        RoutingFixture::route(7, outputs.first());
        {
            Answers answers;
            g_saveOutputProgram->sl_SaveRelationship();
        }
        RoutingFixture::route(0, outputs.first());
        QCOMPARE(sqlRows("SELECT csp_NumIn, csp_Type FROM CSaveProject"), QStringList("7|4"));
        QCOMPARE(p->m_nInput, 7);

        m_sent->clear();
        dropOn(1);  // no tree started it
        expectSent(QByteArray());
        m_window->m_bLocked = true;
        g_saveOutputProgram->m_bDragSource = true;
        dropOn(1);
        expectSent(QByteArray());
        m_window->m_bLocked = false;
        g_saveOutputProgram->setCurrentItem(g_saveOutputProgram->m_pRoot);
        g_saveOutputProgram->m_bDragSource = true;
        dropOn(1);
        expectSent(QByteArray());
        m_sent->clear();
        dragPartition(item, 1);
        expectSent(routingBytes(7, outputs, "R"));

        // A button released without a drag clears the flag too.
        g_saveOutputProgram->m_bDragSource = true;
        QTest::mouseRelease(g_saveOutputProgram->viewport(), Qt::LeftButton, Qt::NoModifier,
                            g_saveOutputProgram->visualItemRect(item).center());
        QVERIFY(!g_saveOutputProgram->m_bDragSource);
    }

    // While locked, a partition is not dragged: one notice per press, and
    // the flag stays clear.
    void lockedTreeStartsNoDrag()
    {
        makePartition(QStringLiteral("A"), {1, 2});
        QTreeWidgetItem* item = g_saveOutputProgram->m_pRoot->child(0);
        const QPoint at = g_saveOutputProgram->visualItemRect(item).center();
        Answers answers;
        m_window->m_bLocked = true;
        QTest::mousePress(g_saveOutputProgram->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        for (int dx = 5; dx <= 40; dx += 5) {
            QMouseEvent move(QEvent::MouseMove, at + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(g_saveOutputProgram->viewport(), &move);
        }
        QTest::mouseRelease(g_saveOutputProgram->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        m_window->m_bLocked = false;
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY(!g_saveOutputProgram->m_bDragSource);
    }

    // A dropped input still goes to the whole partition of the target tile;
    // a double-click to the selected outputs of it.
    void inputRoutingWithRealPartitions()
    {
        makePartition(QStringLiteral("Wall"), {4, 5, 6});
        const QList<int> outputs = g_saveOutputProgramGroup->childNamed("Wall")->m_outputs;
        select({5});
        QTreeWidgetItem* in3 = g_inputMgr->m_itemOfPort.value(3);
        g_inputTree->setCurrentItem(in3);
        m_sent->clear();
        g_inputTree->m_bDragSource = true;
        dropOn(5);
        expectSent(routingBytes(3, outputs, "V"));
        m_sent->clear();
        m_devices.clearReceived();
        QTest::mouseDClick(g_inputTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                           g_inputTree->visualItemRect(in3).center());
        expectSent(routingBytes(3, {5}, "V"));
    }

    // Pressing the root selects every enabled tile of every partition and
    // leaves the select modes; pressing a partition selects only its tiles.
    void pressInTheTree()
    {
        makePartition(QStringLiteral("A"), {1, 2});
        makePartition(QStringLiteral("B"), {7, 8, 9});
        const CSaveOutputProgramChild* a = g_saveOutputProgramGroup->childNamed("A");
        const CSaveOutputProgramChild* b = g_saveOutputProgramGroup->childNamed("B");
        tile(8)->setEnabled(false);
        for (int port : {1, 2, 7, 9})
            g_outPutMgr->outPort(port)->m_color = Qt::white;
        m_window->m_pSelectNone->setCheckable(true);
        m_window->m_pSelectNone->setChecked(true);
        select({12});

        auto press = [](QTreeWidgetItem* item) {
            QTest::mouseClick(g_saveOutputProgram->viewport(), Qt::LeftButton, Qt::NoModifier,
                              g_saveOutputProgram->visualItemRect(item).center());
        };
        press(g_saveOutputProgram->m_pRoot);
        QList<int> selected;
        for (QGraphicsItem* i : g_outPutMgr->m_pScene->selectedItems())
            selected << static_cast<CScreenItem*>(i)->m_nPort;
        std::sort(selected.begin(), selected.end());
        QCOMPARE(selected, QList<int>({1, 2, 7, 9}));
        QVERIFY(!m_window->isSelectNoneChecked() && !m_window->isSelectAllChecked());
        QCOMPARE(colorOf(1), a->m_color);
        QCOMPARE(colorOf(9), b->m_color);

        press(g_saveOutputProgramGroup->itemsOf(const_cast<CSaveOutputProgramChild*>(a)));
        selected.clear();
        for (QGraphicsItem* i : g_outPutMgr->m_pScene->selectedItems())
            selected << static_cast<CScreenItem*>(i)->m_nPort;
        std::sort(selected.begin(), selected.end());
        QCOMPARE(selected, QList<int>({1, 2}));
    }

    // While locked, a press on the root or a partition shows the locked
    // notice and changes nothing: no tile colour, no selection, no select mode.
    void lockedPressChangesNothing_data()
    {
        QTest::addColumn<bool>("root");
        QTest::newRow("the root") << true;
        QTest::newRow("a partition") << false;
    }

    void lockedPressChangesNothing()
    {
        QFETCH(bool, root);
        makePartition(QStringLiteral("A"), {1, 2});
        QTreeWidgetItem* item = root ? g_saveOutputProgram->m_pRoot : g_saveOutputProgram->m_pRoot->child(0);
        for (int port : {1, 2})
            g_outPutMgr->outPort(port)->m_color = Qt::white;
        select({12});
        m_window->m_pSelectNone->setCheckable(true);
        m_window->m_pSelectNone->setChecked(true);

        Answers answers;
        m_window->m_bLocked = true;
        QTest::mouseClick(g_saveOutputProgram->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g_saveOutputProgram->visualItemRect(item).center());
        m_window->m_bLocked = false;
        QCOMPARE(answers.asked.size(), 1);
        QCOMPARE(answers.asked[0].text, uiText("/screen_is_locked"));
        QCOMPARE(answers.asked[0].choices, QStringList{uiText("/lock_sure")});
        QCOMPARE(g_outPutMgr->m_pScene->selectedItems(), QList<QGraphicsItem*>{tile(12)});
        QCOMPARE(colorOf(1), QColor(Qt::white));
        QCOMPARE(colorOf(2), QColor(Qt::white));
        QVERIFY(m_window->isSelectNoneChecked());
    }

    // The background colour goes to every enabled tile; a disabled one keeps
    // its colour and the walk goes on past it.
    void backgroundColourSkipsDisabledTiles()
    {
        tile(3)->setEnabled(false);
        tile(10)->setEnabled(false);
        const QColor closed(10, 10, 10);
        g_outPutMgr->outPort(3)->m_color = closed;
        CModalSeam::setHandler([](const CModalSeam::Request& r) {
            CModalSeam::Answer a;
            a.ok = r.kind == CModalSeam::Color;
            a.color = QColor(200, 50, 50);
            return a;
        });
        g_saveOutputProgram->sl_SetDefaultColor();
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        QCOMPARE(g_saveOutputProgramGroup->m_defaultColor, QColor(200, 50, 50));
        for (int port = 1; port <= 16; ++port)
            QCOMPARE(colorOf(port), port == 3 ? closed : port == 10 ? QColor(0, 100, 180) : QColor(200, 50, 50));
        g_saveOutputProgramGroup->m_defaultColor = QColor(0, 100, 180);
    }

    // A partition recoloured from the wall takes the colour in memory; its
    // stored row keeps the colour it had. A card report then shows the
    // partition's current colour on its outputs.
    void recolourLeavesTheStoredColour()
    {
        makePartition(QStringLiteral("A"), {1, 2});
        CSaveOutputProgramChild* a = g_saveOutputProgramGroup->childNamed("A");
        const QStringList stored = sqlRows("SELECT csp_Color FROM CSaveProject");
        injectFailure("UPDATE");
        CScreenView::recolourPartition(a, QColor(1, 2, 3));
        removeFailure();
        QCOMPARE(sqlRows("SELECT csp_Color FROM CSaveProject"), stored);
        QCOMPARE(a->m_color, QColor(1, 2, 3));
        QCOMPARE(colorOf(2), QColor(1, 2, 3));

        QStringList names;
        for (int port = 1; port <= 16; ++port)
            names << g_outPutMgr->outPort(port)->m_strName;
        const char cards[] = {'1', '1'};
        CReplyApplier().applyOutputCardTypes(cards);
        QCOMPARE(colorOf(1), QColor(1, 2, 3));
        QCOMPARE(colorOf(2), QColor(1, 2, 3));
        for (int port = 1; port <= 16; ++port)
            g_outPutMgr->outPort(port)->m_strName = names.at(port - 1);
        g_outPutMgr->m_outCardTypes.clear();
    }

    // On the root only the background colour; on a partition all but it.
    void contextMenu()
    {
        makePartition(QStringLiteral("A"), {1, 2});
        for (bool onRoot : {true, false}) {
            g_saveOutputProgram->setCurrentItem(onRoot ? g_saveOutputProgram->m_pRoot
                                                       : g_saveOutputProgram->m_pRoot->child(0));
            QMenu menu;
            g_saveOutputProgram->fillContextMenu(&menu);
            const QList<QAction*> actions = menu.actions();
            QCOMPARE(actions.size(), 5);
            QCOMPARE(actions[3]->text(), uiText(QStringLiteral("/set_background")));
            QCOMPARE(actions[3]->isVisible(), onRoot);
            for (int i : {0, 1, 2, 4})
                QCOMPARE(actions[i]->isEnabled(), !onRoot);
        }
    }

    // However a partition goes, the monitor window linked to it is unlinked
    // and no linkage names it; a later report for its outputs leaves the
    // window alone.
    void removedPartitionUnlinksItsWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("delete") << "delete";
        QTest::newRow("delete all") << "delete all";
        QTest::newRow("merged away") << "merge";
        QTest::newRow("a mode's partitions") << "mode";
    }

    void removedPartitionUnlinksItsWindow()
    {
        QFETCH(QString, how);
        makePartition(QStringLiteral("Linked"), {1, 2});
        CSaveOutputProgramChild* linked = g_saveOutputProgramGroup->childNamed("Linked");
        QVERIFY(g_monitorView);
        const int window = 20;
        CMonitorPort* record = g_monitorMgr->portRecord(window);
        QVERIFY(record);
        RoutingFixture::route(3, 1);
        RoutingFixture::route(3, 2);
        g_monitorView->linkPartition(linked, window);
        record->m_nLinkageFlag = true;
        QCOMPARE(record->m_nLinkage, 3);

        Answers answers;
        g_saveOutputProgram->setCurrentItem(g_saveOutputProgramGroup->itemsOf(linked));
        if (how == QLatin1String("delete")) {
            g_saveOutputProgram->clearSelection();
            g_saveOutputProgramGroup->itemsOf(linked)->setSelected(true);
            g_saveOutputProgram->sl_DelSaveChild();
        } else if (how == QLatin1String("delete all")) {
            g_saveOutputProgram->sl_DelAllProgram();
        } else if (how == QLatin1String("merge")) {
            select({1, 2, 3});
            answerNames({QStringLiteral("Merged")});
            g_screenView->sl_SaveOutPort();
            QVERIFY(g_saveOutputProgramGroup->childNamed("Merged"));
        } else {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.run(QStringLiteral("DELETE FROM CPatitionData")));
            QVERIFY(db.run(QStringLiteral("INSERT INTO CPatitionData (cpd_ModeName, cpd_Item, cpd_ListID, cpd_Color) "
                                          "VALUES (?, ?, ?, ?)"),
                           {"M", "Linked", "1,2,", "1,2,3"}));
            CCombineCase mode;
            mode.m_strName = QStringLiteral("M");
            g_saveOutputProgram->loadMode(&mode);
            // A new partition of the same name, not linked until a mode's
            // window links it (checked below with every registered one).
            QVERIFY(g_saveOutputProgramGroup->childNamed("Linked"));
        }
        // The old partition is freed, and a new one may take its address: no
        // pointer of it is compared. Only registered partitions are linked.
        if (how != QLatin1String("mode"))
            QVERIFY(!g_saveOutputProgramGroup->childNamed("Linked"));
        for (const CSaveOutputProgramChild* p : g_monitorMgr->m_linkage.keys())
            QVERIFY(g_saveOutputProgramGroup->m_children.contains(const_cast<CSaveOutputProgramChild*>(p)));
        QVERIFY(!record->m_nLinkageFlag);
        QCOMPARE(record->m_nLinkage, 0);
        CReplyApplier().applySwitchReport(7, 1);
        CReplyApplier().applySwitchReport(7, 2);
        QCOMPARE(record->m_nLinkage, 0);
        for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children))
            QCOMPARE(g_monitorMgr->linkageOf(p), 0);
    }

    // Applying a mode replaces the partitions by the mode's rows, texts as
    // saved; a mode without rows leaves the root alone. Saving all writes
    // the stored forms.
    void modeReplacesThePartitions()
    {
        makePartition(QStringLiteral("Old"), {1, 2});
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.run(QStringLiteral("INSERT INTO CPatitionData (cpd_ModeName, cpd_Item, cpd_NumIn, "
                                                "cpd_ListID, cpd_Color, cpd_Type) VALUES (?, ?, ?, ?, ?, ?)"),
                                 {"Show", "Left", "12", "3,4,7,", "255,0,0", "6"}));
            QVERIFY(db.run(QStringLiteral("INSERT INTO CPatitionData (cpd_ModeName, cpd_Item, cpd_NumIn, "
                                                "cpd_ListID, cpd_Color, cpd_Type) VALUES (?, ?, ?, ?, ?, ?)"),
                                 {"Show", "Right", "", "9,", "1,2", ""}));
        }
        const QColor oldColor = colorOf(1);
        QVERIFY(oldColor != CScreenView::defaultOutputColor());
        CCombineCase show;
        show.m_strName = QStringLiteral("Show");
        g_saveOutputProgram->loadMode(&show);
        expectConsistent({"Left:3,4,7,", "Right:9,"});
        QCOMPARE(colorOf(1), CScreenView::defaultOutputColor());
        const CSaveOutputProgramChild* left = g_saveOutputProgramGroup->childNamed("Left");
        QCOMPARE(left->m_color, QColor(255, 0, 0));
        QCOMPARE(left->m_nInput, 12);
        QCOMPARE(left->m_nType, 6);
        const CSaveOutputProgramChild* right = g_saveOutputProgramGroup->childNamed("Right");
        QCOMPARE(right->m_color, QColor(1, 2, 0));
        QCOMPARE(right->m_nInput, 0);

        QVERIFY(g_saveOutputProgram->clearAll());
        makePartition(QStringLiteral("Three"), {3, 4});
        CSaveOutputProgramChild* three = g_saveOutputProgramGroup->childNamed("Three");
        three->m_outputs = {3, 4, 7};
        three->m_color = QColor(0, 100, 180);
        QVERIFY(CPartitionStore::clear());
        QVERIFY(g_saveOutputProgram->saveToDb());
        QCOMPARE(sqlRows("SELECT csp_Item, csp_ListID, csp_Color FROM CSaveProject"),
                 QStringList("Three|3,4,7,|0,100,180"));

        CCombineCase empty;
        empty.m_strName = QStringLiteral("Nothing");
        g_saveOutputProgram->loadMode(&empty);
        expectConsistent({});
        QCOMPARE(g_saveOutputProgram->currentItem(), g_saveOutputProgram->m_pRoot);
    }

    // Typed into the naming dialog, a name replaces the one it shows: opened
    // while a partition is current (a rename, or a new partition made from
    // the wall), it shows that name selected; Return takes the typed one.
    void typedNameReplacesTheShownOne_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("typed");
        QTest::newRow("rename") << true << "Left Wall";
        QTest::newRow("new partition") << false << "Stage";
    }

    void typedNameReplacesTheShownOne()
    {
        QFETCH(bool, rename);
        QFETCH(QString, typed);
        makePartition(QStringLiteral("Left"), {1, 2});
        const QString outputs = entry("Left").section(QLatin1Char(':'), 1);
        auto seen = std::make_shared<TypedName>();
        QTreeWidgetItem* item = g_saveOutputProgram->m_pRoot->child(0);
        QTest::mouseClick(g_saveOutputProgram->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g_saveOutputProgram->visualItemRect(item).center());
        QCOMPARE(g_saveOutputProgram->currentItem(), item);
        typeName(typed, seen);
        if (rename) {
            g_saveOutputProgram->sl_RelSaveChild();
        } else {
            select({5, 6});
            g_screenView->sl_NewScr();
        }
        if (rename)
            expectConsistent({typed + QLatin1Char(':') + outputs});
        else
            expectConsistent({QStringLiteral("Left:") + outputs, entry("Stage")});
        QVERIFY(g_saveOutputProgramGroup->childNamed(typed));
        QCOMPARE(seen->shown, QStringLiteral("Left"));
        QCOMPARE(seen->selected, QStringLiteral("Left"));
        QVERIFY(seen->focused);
    }

    // The naming dialog: OK waits for a typed name; an emptied field keeps
    // the last one; the port layout takes 1 to 1000.
    void namingDialog()
    {
        g_saveOutputProgram->setCurrentItem(g_saveOutputProgram->m_pRoot);
        g_saveOutputProgramMgr->m_nDialogMode = 1;
        {
            CDlgSavePortMessageBox dialog;
            QVERIFY(dialog.m_pNameEdit->text().isEmpty());
            QVERIFY(!dialog.m_pOkButton->isEnabled());
            QTest::keyClick(dialog.m_pNameEdit, Qt::Key_X);
            QVERIFY(dialog.m_pOkButton->isEnabled());
            QVERIFY(dialog.m_pNameCheck->isChecked());
            dialog.m_pNameEdit->clear();
            QVERIFY(dialog.m_pOkButton->isEnabled());
            QCOMPARE(dialog.m_strName, QStringLiteral("x"));
            QCOMPARE(dialog.size(), QSize(250, 120));
        }
        makePartition(QStringLiteral("Stage"), {1, 2});
        {
            CDlgSavePortMessageBox dialog;  // opened for a rename
            QCOMPARE(dialog.m_pNameEdit->text(), QStringLiteral("Stage"));
            QVERIFY(!dialog.m_pOkButton->isEnabled());
        }
        g_saveOutputProgramMgr->m_nDialogMode = 3;
        {
            CDlgSavePortMessageBox dialog;
            QCOMPARE(dialog.size(), QSize(250, 142));
            dialog.m_pPortEdit->setText(QStringLiteral("1000"));
            QVERIFY(dialog.m_pOkButton->isEnabled());
            QCOMPARE(dialog.m_nPort, 1000);
            dialog.m_pPortEdit->setText(QStringLiteral("0"));
            QVERIFY(!dialog.m_pOkButton->isEnabled());
            dialog.m_pPortEdit->setText(QStringLiteral("1001"));
            QVERIFY(!dialog.m_pOkButton->isEnabled());
            QCOMPARE(dialog.m_nPort, 1000);
        }
        g_saveOutputProgramMgr->m_nDialogMode = 1;
    }
};

// Partitions made in one run are there when the program opens the project again.
class TestPartitionRestart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<CMainWindow> m_window;

    void start()
    {
        startDefaultProject(m_dir, m_window);
    }

private slots:
    void initTestCase()
    {
        useFastPasswordHashes();
        QVERIFY(useProgramFolder(m_dir));
    }

    void cleanupTestCase()
    {
        teardownProgram(m_window);
        CModalSeam::setHandler(nullptr);
    }

    void partitionsSurviveARestart()
    {
        start();
        select({3, 4, 11});
        answerNames({QStringLiteral("Left")});
        g_screenView->sl_NewScr();
        select({20, 21});
        answerNames({QStringLiteral("Right")});
        g_screenView->sl_NewScr();
        QStringList first = registry();
        QCOMPARE(first.size(), 2);
        QList<QColor> colours;
        for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children))
            colours << p->m_color;
        teardownProgram(m_window);
        QVERIFY(g_saveOutputProgramGroup->m_children.isEmpty());
        QVERIFY(!g_saveOutputProgram);

        start();
        QCOMPARE(registry(), first);
        QCOMPARE(treeNames(), QStringList({"Left", "Right"}));
        for (int i = 0; i < colours.size(); ++i)
            QCOMPARE(g_saveOutputProgramGroup->m_children[i]->m_color, colours[i]);
        teardownProgram(m_window);
    }

    // A 72-port device listed beside the 32-port project routes input 50.
    // Every reader of a stored input keeps what holds it (a mode's tiles,
    // windows and partitions when the mode is dropped on the wall, the
    // partition table when the project opens, the changeovers when they
    // load) and sends that input to no device: this model has no input 50.
    void inputAboveThePortCountIsKept_data()
    {
        QTest::addColumn<QString>("reader");
        for (const char* reader : {"tile", "window", "mode's partition", "partition table", "changeover"})
            QTest::newRow(reader) << QString::fromLatin1(reader);
    }

    void inputAboveThePortCountIsKept()
    {
        QFETCH(QString, reader);
        QTemporaryDir dir;
        QVERIFY(useProgramFolder(dir));
        const auto restoreFolder = qScopeGuard([this] {
            teardownProgram(m_window);
            useProgramFolder(m_dir);
        });
        CDeviceSimulator wide("KORVA-NEX7272");
        QVERIFY(wide.listenTcp());
        const auto linkWide = [&] {
            CTcpClient* tcp = m_window->createTcpClient();
            tcp->m_strHost = QStringLiteral("127.0.0.1");
            tcp->m_nPort = wide.tcpPort();
            g_tcpClientMgr->addClient(tcp);
            tcp->reconnect();
            QVERIFY(QTest::qWaitFor([&] { return tcp->m_bReplySeen; }, 5000));
            tcp->m_pTimer->setInterval(3600 * 1000);
            QVERIFY(sendMarker(wide));
            wide.clearReceived();
        };
        // What reached the device since the last look names inputs 0 to 32 only.
        const auto sentOnlyThisModel = [&](const char* what) {
            const QByteArray sent = receivedBeforeMarker(wide);
            wide.clearReceived();
            for (const QString& command : QString::fromLatin1(sent).split(QLatin1Char('.'))) {
                const int kind = command.indexOf(QRegularExpression(QStringLiteral("[A-Z~]")));
                if (kind <= 0)
                    continue;
                const int input = command.left(kind).toInt();
                QVERIFY2(input <= 32, qPrintable(QStringLiteral("%1: %2").arg(what, QString::fromLatin1(sent))));
            }
        };
        const auto applyShow = [&] {
            g_combineTree->clearSelection();
            // Tile 3 stands on every wall here, a changeover's too.
            dragTreeItemOntoTile(g_combineTree, g_combineTree->itemOf(QStringLiteral("Show")), 3,
                                 &g_combineTree->m_bDragSource);
            sentOnlyThisModel("the mode's resend");
        };
        const auto recallStage = [&] {
            CSaveOutputProgramChild* stage = g_saveOutputProgramGroup->childNamed(QStringLiteral("Stage"));
            QVERIFY(stage);
            QList<int> outputs = stage->m_outputs;
            std::sort(outputs.begin(), outputs.end());
            QCOMPARE(outputs, (QList<int>{3, 4}));
            const QStringList before = registry();
            QCOMPARE(stage->m_nInput, 50);
            QCOMPARE(sqlRows("SELECT csp_Item, csp_NumIn FROM CSaveProject"), QStringList{"Stage|50"});
            dragTreeItemOntoTile(g_saveOutputProgram, g_saveOutputProgramGroup->itemsOf(stage), 1,
                                 &g_saveOutputProgram->m_bDragSource);
            sentOnlyThisModel("the partition's recall");
            // The name is taken: a new partition of it is refused by the
            // naming dialog, not by the file.
            Answers answers;
            select({5, 6});
            answerNames({QStringLiteral("Stage"), QString()});
            g_screenView->sl_NewScr();
            QCOMPARE(registry(), before);
            for (const CModalSeam::Request& r : answers.asked)
                QVERIFY2(!r.text.contains(QLatin1String("UNIQUE")), qPrintable(r.text));
        };
        // The wall and the strip of an applied mode show the device's routing
        // as it reports it; the mode's rows keep input 50.
        const auto afterApply = [&] {
            if (reader == QLatin1String("tile")) {
                QVERIFY(g_outPutMgr->screenItem(3));
                QCOMPARE(sqlRows("SELECT csd_nIn FROM CSceneData WHERE csd_nPort = 3"), QStringList{"50"});
            } else if (reader == QLatin1String("window")) {
                QVERIFY(g_monitorMgr->portRecord(33));
                QVERIFY(g_monitorMgr->portRecord(33)->m_nLinkageFlag);
                const CSaveOutputProgramChild* stage = g_saveOutputProgramGroup->childNamed(QStringLiteral("Stage"));
                QVERIFY(stage);
                QCOMPARE(g_monitorMgr->linkageOf(stage), 33);
                QCOMPARE(sqlRows("SELECT cmd_Linkage FROM CMonitorData WHERE cmd_nPort = 33"), QStringList{"50"});
            } else if (reader == QLatin1String("mode's partition")) {
                recallStage();
            }
        };

        startDefaultProject(dir, m_window);
        linkWide();
        g_tcpClientMgr->sendSwitchAudioVideo(50, {3, 4});
        QTRY_COMPARE(g_outPutMgr->inputOfOutput(4), 50);
        QCOMPARE(g_outPutMgr->inputOfOutput(3), 50);
        QVERIFY(sendMarker(wide));
        wide.clearReceived();
        select({3, 4});
        answerNames({QStringLiteral("Stage")});
        g_screenView->sl_NewScr();
        CSaveOutputProgramChild* stage = g_saveOutputProgramGroup->childNamed(QStringLiteral("Stage"));
        QVERIFY(stage);
        g_saveOutputProgram->setCurrentItem(g_saveOutputProgramGroup->itemsOf(stage));
        {
            Answers yes;
            g_saveOutputProgram->sl_SaveRelationship();
        }
        QCOMPARE(sqlRows("SELECT csp_NumIn FROM CSaveProject"), QStringList{"50"});
        g_monitorView->linkPartition(stage, 33);
        g_monitorMgr->portRecord(33)->m_nLinkageFlag = true;
        QVERIFY(g_combineTree->addMode(QStringLiteral("Show")));
        {
            // A changeover stored from the same wall.
            CDataBaseProject db(g_dbPath);
            QVERIFY(CChangoverStore::storeChangovers(
                db, {{1, QStringLiteral("Swap"), QStringLiteral("1")}},
                {{1, QStringLiteral("Swap"), 4, 8, 200, 100, 3, QStringLiteral("Out 3"), QStringLiteral("0,100,180"),
                  0.0, 0.0, 50}}));
        }
        applyShow();
        afterApply();

        teardownProgram(m_window);
        startDefaultProject(dir, m_window);
        linkWide();
        if (reader == QLatin1String("partition table"))
            recallStage();
        if (reader == QLatin1String("changeover")) {
            QVERIFY(g_changoverTree->loadFromDb());
            g_changoverTree->setCurrentItem(g_changoverTree->topLevelItem(1));
            QCOMPARE(g_changoverTree->currentItem()->text(0), QStringLiteral("Swap"));
            QCOMPARE(g_changoverMgr->caseFor(g_changoverTree->currentItem())->inputOfOutput(3), 50);
            g_changoverTree->recallCase();
            sentOnlyThisModel("the changeover's recall");
            QVERIFY(g_changoverTree->saveToDb());
            QCOMPARE(sqlRows("SELECT ccoa_Port, ccoa_In FROM CChangOverAttribute"), QStringList{"3|50"});
        }
        applyShow();
        afterApply();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    {
        TestPartitions partitions;
        failed |= QTest::qExec(&partitions, argc, argv);
    }
    {
        TestPartitionRestart restart;
        failed |= QTest::qExec(&restart, argc, argv);
    }
    return failed;
}

#include "tst_partitions.moc"
