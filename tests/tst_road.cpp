// The operator's first road through the program, as the README describes it:
// the start dialog against the simulator opens the main window, a click on a
// tile selects it, an input dragged from the tree onto it is routed and the
// tile shows the input. Also where the wall opens and stays scrolled.
#include "CDeviceSimulator.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CDlgAbout.h"
#include "mainwindow/CDlgChangePassword.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgDebugTool.h"
#include "mainwindow/CDlgFeedBack.h"
#include "project/CDlgNetControlSet.h"
#include "project/CDlgStartSet.h"
#include "project/CCombineMgr.h"
#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "project/CModalSeam.h"
#include "project/COutPutMgr.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "link/CTcpClientMgr.h"
#include "project/MyIpAddrEdit.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QAction>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// The program as the start dialog's accept step leaves it, for one simulated
// device; the teardown leaves the globals as the next start expects them.
class Program
{
public:
    explicit Program(const QString& model) : sim(model) {}
    ~Program() { close(); }

    bool open(const QString& project)
    {
        if (!sim.listenTcp())
            return false;
        window = std::make_unique<CMainWindow>();
        g_mainWindow = window.get();
        // The offscreen screen is 800 x 600: the wall keeps the room that the
        // partition dock would take, as on the desktop the road is written for.
        window->m_pPartitionDock->hide();
        CDlgStartSet start;
        bool answered = false;
        // The connection dialog: the address becomes the simulator's before
        // anything connects.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CDlgNetControlSet*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dlg->m_pIpEdit->settext(QStringLiteral("127.0.0.1"));
            dlg->m_pPortEdit->setText(QString::number(sim.tcpPort()));
            dlg->sl_autoCheck();
            if (!QTest::qWaitFor([&] { return dlg->m_strProbedModel == sim.model(); }, 5000))
                return;
            dlg->m_pProjectEdit->setText(project);
            dlg->sl_sure();
            answered = true;
        });
        start.m_pAddButton->click();
        if (!answered || start.m_pNetTree->topLevelItemCount() != 1)
            return false;
        start.m_pOkButton->click();
        if (start.result() != 1 || !g_screenView || !window->isVisible())
            return false;
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        // The device's status reply has been applied once tile 1 shows input 1.
        return QTest::qWaitFor([] { return g_outPutMgr->inputOfOutput(1) == 1; }, 5000);
    }

    void close() { teardownProgram(window); }

    CScreenItem* tile(int port) const { return g_outPutMgr->screenItem(port); }

    // Where a tile's centre is in the wall's viewport.
    QPoint viewPosOf(int port) const
    {
        return g_screenView->mapFromScene(tile(port)->sceneBoundingRect().center());
    }

    // A plain left click on a tile, as the mouse gives it to the viewport.
    void click(int port) const
    {
        QVERIFY2(g_screenView->viewport()->rect().contains(viewPosOf(port)), "the tile is out of sight");
        QTest::mouseClick(g_screenView->viewport(), Qt::LeftButton, Qt::NoModifier, viewPosOf(port));
    }

    // Presses the input in the tree and drags it onto a tile: the tree's
    // drag carries its item data and keeps the tree marked as the source
    // until the drop; the viewport gets what the drag delivers.
    void dragInput(int input, int port) const
    {
        QTreeWidgetItem* item = g_inputMgr->m_itemOfPort.value(input);
        QVERIFY(item);
        g_inputTree->scrollToItem(item);
        const QPoint inTree = g_inputTree->visualItemRect(item).center();
        QTest::mousePress(g_inputTree->viewport(), Qt::LeftButton, Qt::NoModifier, inTree);
        QCOMPARE(g_inputTree->currentInputPort(), input);
        std::unique_ptr<QMimeData> mime(
            g_inputTree->model()->mimeData(g_inputTree->selectionModel()->selectedIndexes()));
        QVERIFY(mime);
        g_inputTree->m_bDragSource = true;

        QWidget* viewport = g_screenView->viewport();
        const QPoint at = viewPosOf(port);
        QVERIFY2(viewport->rect().contains(at), "the tile is out of sight");
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        g_inputTree->m_bDragSource = false;  // the drag has ended
    }

    // The routing commands the device received since the last clear.
    QList<QByteArray> routings() const
    {
        QList<QByteArray> out;
        static const QRegularExpression form(QStringLiteral("^\\d+B[\\d,]+\\.$"));
        for (const QByteArray& c : sim.commands())
            if (form.match(QString::fromLatin1(c)).hasMatch())
                out << c;
        return out;
    }

    QList<int> selectedPorts() const
    {
        QList<int> ports;
        for (QGraphicsItem* item : g_screenView->m_pScene->selectedItems())
            ports << static_cast<CScreenItem*>(item)->m_nPort;
        std::sort(ports.begin(), ports.end());
        return ports;
    }

    CDeviceSimulator sim;
    std::unique_ptr<CMainWindow> window;
};

// Output 1 stands at the top-left corner of the wall's viewport.
void expectTopLeft(const char* when)
{
    CScreenView* v = g_screenView;
    const QString what = QString::fromLatin1(when);
    QVERIFY2(v->horizontalScrollBar()->value() == v->horizontalScrollBar()->minimum(), qPrintable(what));
    QVERIFY2(v->verticalScrollBar()->value() == v->verticalScrollBar()->minimum(), qPrintable(what));
    const QPoint corner = v->mapFromScene(g_outPutMgr->screenItem(1)->scenePos());
    QVERIFY2(corner == QPoint(0, 0),
             qPrintable(what + QStringLiteral(": output 1 at %1,%2").arg(corner.x()).arg(corner.y())));
}

// The same, ending the test at the first failure.
#define EXPECT_TOP_LEFT(when)                                                                                    \
    do {                                                                                                         \
        expectTopLeft(when);                                                                                       \
        if (QTest::currentTestFailed())                                                                          \
            return;                                                                                              \
    } while (false)

} // namespace

class TestRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(useProgramFolder(m_dir));
    }

    void cleanupTestCase() { CModalSeam::setHandler(nullptr); }

    // Click a tile, drag an input onto it: the device switches and the tile
    // shows the input. That first press leaves the select modes for the rest
    // of the run: select none and select all still stop or widen routing
    // through the selection they leave, but neither is checked.
    void clickDragRoute()
    {
        Program p(QStringLiteral("KORVA-NEX3232"));
        QVERIFY(p.open(QStringLiteral("Road")));
        QCOMPARE(g_nPorts, 32);
        const QString in7 = g_inputMgr->inputPort(7)->m_strName;
        const QString in9 = g_inputMgr->inputPort(9)->m_strName;
        QVERIFY(!in7.isEmpty());
        QVERIFY(sendMarker(p.sim));
        p.sim.clearReceived();

        p.click(2);
        QCOMPARE(p.selectedPorts(), QList<int>{2});
        p.dragInput(7, 2);
        QVERIFY(p.sim.waitForCommands(1, 3000));
        QCOMPARE(p.routings(), QList<QByteArray>{routingBytes(7, {2}, "B")});
        QCOMPARE(p.sim.inputOf(2), 7);
        QTRY_COMPARE_WITH_TIMEOUT(p.tile(2)->routedInputName(), in7, 3000);

        // Select none: the drop routes nowhere, until a press on the wall.
        g_mainWindow->m_pSelectNone->trigger();
        QVERIFY(!g_mainWindow->isSelectNoneChecked());
        QVERIFY(p.selectedPorts().isEmpty());
        p.sim.clearReceived();
        p.dragInput(9, 1);
        QVERIFY(sendMarker(p.sim));
        QVERIFY(p.routings().isEmpty());
        p.click(1);
        QVERIFY(!g_mainWindow->isSelectNoneChecked());
        QCOMPARE(p.selectedPorts(), QList<int>{1});
        p.dragInput(9, 1);
        QVERIFY(p.sim.waitForCommands(1, 3000));
        QCOMPARE(p.routings(), QList<QByteArray>{routingBytes(9, {1}, "B")});
        QTRY_COMPARE_WITH_TIMEOUT(p.tile(1)->routedInputName(), in9, 3000);

        // Select all: every tile, until a press picks one again.
        g_mainWindow->m_pSelectAll->trigger();
        QVERIFY(!g_mainWindow->isSelectAllChecked());
        QCOMPARE(p.selectedPorts().size(), 32);
        p.sim.clearReceived();
        p.dragInput(7, 1);
        QVERIFY(p.sim.waitForCommands(1, 3000));
        // Every selected tile, in the scene's order of selected items.
        QCOMPARE(p.routings().size(), 1);
        QVERIFY(p.routings().first().startsWith("7B") && p.routings().first().endsWith('.'));
        QList<int> outputs;
        for (const QByteArray& port : p.routings().first().mid(2).chopped(1).split(','))
            outputs << port.toInt();
        std::sort(outputs.begin(), outputs.end());
        QList<int> all;
        for (int port = 1; port <= 32; ++port)
            all << port;
        QCOMPARE(outputs, all);
        QTRY_COMPARE_WITH_TIMEOUT(p.tile(32)->routedInputName(), in7, 3000);
        p.click(1);
        QVERIFY(!g_mainWindow->isSelectAllChecked());
        QCOMPARE(p.selectedPorts(), QList<int>{1});
        p.sim.clearReceived();
        p.dragInput(9, 1);
        QVERIFY(p.sim.waitForCommands(1, 3000));
        QCOMPARE(p.routings(), QList<QByteArray>{routingBytes(9, {1}, "B")});
    }

    // The project's modes are in the mode tree once the start dialog is accepted.
    void modesLoadAtStart()
    {
        const QString projects = g_projectDir;  // an accepted start makes it the model's folder
        {
            Program p(QStringLiteral("KORVA-NEX1616"));
            QVERIFY(p.open(QStringLiteral("Kept modes")));
            QCOMPARE(g_combineTree->topLevelItemCount(), 1);
            QVERIFY(g_combineTree->addMode(QStringLiteral("Evening")));
        }
        g_projectDir = projects;
        Program p(QStringLiteral("KORVA-NEX1616"));
        QVERIFY(p.open(QStringLiteral("Kept modes")));
        QVERIFY(g_combineTree->itemOf(QStringLiteral("Evening")));
        QCOMPARE(g_combineMgr->m_items.size(), 1);
    }

    void opensAtTopLeft_data()
    {
        QTest::addColumn<QString>("model");
        for (const char* model : {"KORVA-NEX0808", "KORVA-NEX1616", "KORVA-NEX3232", "KORVA-NEX7272",
                                  "KORVA-NEX144144", "KORVA-NEX288288"})
            QTest::newRow(model) << QString::fromLatin1(model);
    }

    // The wall opens with output 1 in its top-left corner and returns there
    // after a resize; zooming from there keeps it there.
    void opensAtTopLeft()
    {
        QFETCH(QString, model);
        Program p(model);
        QVERIFY(p.open(QStringLiteral("Scroll")));
        QCoreApplication::processEvents();
        EXPECT_TOP_LEFT("opened");
        CScreenView* v = g_screenView;
        const int ports = g_nPorts;
        if (ports >= 72) {
            // The wall is taller than the view: its bottom row can be reached.
            QVERIFY(v->verticalScrollBar()->maximum() > 0);
            v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum());
            QVERIFY(v->viewport()->rect().contains(p.viewPosOf(ports - 7)));
        }

        p.window->showNormal();
        p.window->resize(640, 480);
        QTRY_COMPARE(v->m_viewRect.width(), v->width());
        QCoreApplication::processEvents();
        EXPECT_TOP_LEFT("resized");

        v->zoomIn(50);
        QCoreApplication::processEvents();
        EXPECT_TOP_LEFT("zoomed in");
        v->zoomOut(100);
        QCoreApplication::processEvents();
        EXPECT_TOP_LEFT("zoomed out");
        v->zoomIn(50);
        if (ports >= 72) {
            v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum());
            QVERIFY(v->viewport()->rect().contains(p.viewPosOf(ports - 7)));
        }
        p.window->showMaximized();
        QTRY_COMPARE(v->m_viewRect.width(), v->width());
        QCoreApplication::processEvents();
        EXPECT_TOP_LEFT("maximised");

        // A view wider than the wall.
        p.window->showNormal();
        p.window->resize(2400, 700);
        QTRY_COMPARE(v->m_viewRect.width(), v->width());
        QVERIFY(v->width() > 1600);
        QCoreApplication::processEvents();
        EXPECT_TOP_LEFT("wide");
        v->zoomOut(50);
        QCoreApplication::processEvents();
        EXPECT_TOP_LEFT("wide, zoomed");
        if (ports >= 72) {
            v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum());
            QVERIFY(v->viewport()->rect().contains(p.viewPosOf(ports - 7)));
        }
    }
};

QTEST_MAIN(TestRoad)
#include "tst_road.moc"
