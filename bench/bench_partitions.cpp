// Partitions on a 288-port project in the window as the program starts it:
// selecting every tile (until the last tile in view is painted selected),
// making one partition of them (name dialog answered,
// row stored; the first dialog of the run made before the timing) and
// recalling it onto a loopback device that answers, until the device holds
// the whole command, byte for byte, and the last tile in view is painted
// with the device's report. Select All and the recall beside the plain Qt
// program doing the same.
#include "BenchPaint.h"
#include "BenchPlain.h"
#include "CDeviceSimulator.h"
#include "WidgetBenchMain.h"
#include "link/CTcpClient.h"
#include "link/CTcpClientMgr.h"
#include "mainwindow/CDlgSavePortMessageBox.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "project/CModalSeam.h"
#include "project/COutPutMgr.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsItem>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>

namespace {

// Drives a real main window with a 288-port wall and measures it against a bare Qt program.
// Project288 takes over the global window, scene and client list for one benchmark and gives them
// up when it goes out of scope, so two must not live at once. The selection and recall loops put a
// PaintWatch on the viewport: painted is cleared, the action started, and wait() tells whether the
// watched tile was painted in the state that ready describes. Checks and resets run with the clock
// paused. In these loops a failure is kept in a pointer and reported after the event filter is
// off.
struct Project288
{
    QTemporaryDir dir;
    std::unique_ptr<CMainWindow> window;
    CDeviceSimulator sim{QStringLiteral("KORVA-NEX288288")};

    Project288()
    {
        useBenchProject(dir, QStringLiteral("bench.db"));
        window = std::make_unique<CMainWindow>();
        g_mainWindow = window.get();
        window->applyWindowLook();
        g_inputTree->f_initTree();  // every tile names its routed input
        window->showMainWindow();
        window->resize(1600, 1000);
        QElapsedTimer exposed;
        exposed.start();
        // The window handle can be null until the native window exists, so it is tested before
        // isExposed(). After 3 seconds the set-up goes on regardless.
        while (!(window->windowHandle() && window->windowHandle()->isExposed()) && exposed.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The simulator listens first because its port is handed to the client below. It stays
        // silent here; only the recall benchmark lets it answer.
        sim.listenTcp();
        sim.setSilent(true);
        auto* client = window->createTcpClient();
        client->m_strHost = QStringLiteral("127.0.0.1");
        client->m_nPort = sim.tcpPort();
        g_tcpClientMgr->addClient(client);
        client->reconnect();
        client->waitForConnected(3000);
        // Stopped once the connection is up, so that this timer does not fire inside a measured
        // pass.
        client->m_pTimer->stop();
        QElapsedTimer wait;
        wait.start();
        // waitForConnected() covers the client's end only. The simulator lives in this same
        // process, so events have to run before it counts the connection.
        while (sim.connectionCount() == 0 && wait.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ~Project288()
    {
        // Index 0 is erased each time because the list shrinks under the loop; the loop ends only
        // when the list is empty.
        while (!g_tcpClientMgr->m_clients.isEmpty())
            g_tcpClientMgr->eraseClient(0);
        // The scene is remembered here and deleted after the window, so the view never outlives
        // the scene it shows while the window is being torn down.
        CScreenScene* scene = g_outPutMgr->m_pScene;
        window->hide();
        g_screenView->sl_DelAllScr();
        g_mainWindow = nullptr;
        window.reset();
        delete scene;
        g_outPutMgr->m_pScene = nullptr;
        CModalSeam::setHandler(nullptr);
    }

    static void selectAll() { g_mainWindow->sl_selectAllItems(); }

    // sl_NewScr with the name typed into the dialog once it is up; false
    // when no dialog came.
    static bool newPartition(const QString& name)
    {
        // The first function opens the dialog and the second answers it. The text is set before
        // the click, since the click accepts whatever the field holds. The name is captured by
        // value, so the answer does not depend on the caller's string.
        return answerModalWhenUp<CDlgSavePortMessageBox>([] { g_screenView->sl_NewScr(); },
                                                         [name](CDlgSavePortMessageBox* dialog) {
                                                             dialog->m_pNameEdit->setText(name);
                                                             dialog->m_pOkButton->click();
                                                         });
    }
};

// Select All until the last tile in view is painted selected.
void BM_SelectAll288(benchmark::State& state)
{
    Project288 p;
    QList<QGraphicsItem*> tiles;
    for (int port = 1; port <= 288; ++port)
        tiles << g_outPutMgr->screenItem(port);
    PaintWatch watch;
    // last is a port number counted from 1, with 0 for no tile in view; its tile is at last - 1,
    // so port 288 is tiles[287]. The call also fills the rectangle to watch.
    const int last = lastTileInView(g_screenView, tiles, &watch.rect);
    watch.ready = [&tiles, last] { return last > 0 && tiles[last - 1]->isSelected(); };
    g_screenView->viewport()->installEventFilter(&watch);
    const char* failure = last == 0 ? "no tile in view" : nullptr;
    for (auto _ : state) {
        if (failure)
            break;
        // Cleared before the selection, or a paint from the previous pass could count for this
        // one.
        watch.painted = false;
        Project288::selectAll();
        if (!watch.wait()) {
            failure = "the last tile in view was not painted selected";
            break;
        }
        // The count covers the tiles outside the view, which the paint says nothing about.
        // Clearing the selection and running the events here keeps the repaint of the deselected
        // tiles out of the next measurement.
        state.PauseTiming();
        if (g_outPutMgr->m_pScene->selectedItems().size() != 288)
            failure = "not every tile selected";
        g_outPutMgr->m_pScene->clearSelection();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // watch was declared after p and is destroyed before it, so the filter comes off while both
    // still exist.
    g_screenView->viewport()->removeEventFilter(&watch);
    // The library accepts leaving the loop early only if the run is marked as skipped, so this
    // must follow every break above. It also catches a failure found in the last pass.
    if (failure)
        state.SkipWithError(failure);
}
BENCHMARK(BM_SelectAll288)->Unit(benchmark::kMicrosecond);

// Its reference: every tile of the plain Qt program (BenchPlain.h) selected,
// until the last tile in view is painted selected.
void BM_SelectAll288_PlainQt(benchmark::State& state)
{
    CDeviceSimulator sim(QStringLiteral("KORVA-NEX288288"));
    sim.listenTcp();
    // The simulator must be listening before its port is read, and it is declared first so that it
    // outlives the program connected to it.
    PlainProgram plain(sim.tcpPort());
    PaintWatch watch;
    const int last = lastTileInView(plain.view, plain.tiles, &watch.rect);
    watch.ready = [&plain, last] { return last > 0 && plain.tiles[last - 1]->isSelected(); };
    plain.view->viewport()->installEventFilter(&watch);
    const char* failure = last == 0 ? "no tile in view" : nullptr;
    for (auto _ : state) {
        if (failure)
            break;
        watch.painted = false;
        // The 288 separate calls are part of the measured time. qAsConst keeps the loop from
        // detaching the list.
        for (QGraphicsItem* tile : qAsConst(plain.tiles))
            tile->setSelected(true);
        if (!watch.wait()) {
            failure = "the last tile in view was not painted selected";
            break;
        }
        state.PauseTiming();
        if (plain.scene.selectedItems().size() != 288)
            failure = "not every tile selected";
        plain.scene.clearSelection();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    plain.view->viewport()->removeEventFilter(&watch);
    if (failure)
        state.SkipWithError(failure);
}
BENCHMARK(BM_SelectAll288_PlainQt)->Unit(benchmark::kMicrosecond);

// Only the dialog round trip is timed; selecting the tiles, checking the row and clearing the list
// are paused.
void BM_NewPartition288(benchmark::State& state)
{
    Project288 p;
    // The first name dialog of the run builds what every later one reuses.
    Project288::selectAll();
    if (!Project288::newPartition(QStringLiteral("Warm-up")) || g_saveOutputProgramGroup->m_children.size() != 1) {
        state.SkipWithError("no partition made");
        return;
    }
    // Empties the list, so that in each pass the new partition is the only child and sits at index
    // 0.
    g_saveOutputProgram->clearAll();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Project288::selectAll();
        // The number changes with each pass (All 1, All 2), so a matching name proves that the row
        // comes from this pass.
        const QString name = QStringLiteral("All %1").arg(++n);
        state.ResumeTiming();
        const bool answered = Project288::newPartition(name);
        state.PauseTiming();
        const CSaveOutputProgramChild* child = g_saveOutputProgramGroup->m_children.value(0);
        // The size is tested before child is used: value(0) gives null on an empty list, and the
        // later conditions are then not reached.
        if (!answered || g_saveOutputProgramGroup->m_children.size() != 1 || child->m_strName != name
            || child->m_outputs.size() != 288) {
            state.SkipWithError("no partition of the whole wall made under its name");
            return;
        }
        g_saveOutputProgram->clearAll();
        // The clock is started again although the next pass pauses it at once, because
        // PauseTiming() and the end of the loop both expect it to be running.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewPartition288)->Unit(benchmark::kMillisecond);

void BM_Recall288(benchmark::State& state)
{
    Project288 p;
    Project288::selectAll();
    Project288::newPartition(QStringLiteral("Everything"));
    CSaveOutputProgramChild* child = g_saveOutputProgramGroup->m_children.value(0);
    // This also covers a dialog that never came, since the result of newPartition() is not looked
    // at above.
    if (!child || child->m_outputs.size() != 288) {
        state.SkipWithError("no partition of the whole wall made");
        return;
    }
    child->m_nType = 1;
    // dropPartition() takes no argument, so the partition is made the current item here and the
    // drag flag is set before each drop.
    g_saveOutputProgram->setCurrentItem(g_saveOutputProgramGroup->itemsOf(child));
    // The expected list follows the order stored in the partition, with commas between the numbers
    // and none at the end.
    QByteArray outputs;
    for (int i = 0; i < child->m_outputs.size(); ++i)
        outputs += (i ? "," : "") + QByteArray::number(child->m_outputs[i]);
    // The device answers with its reports; the recall alternates two inputs,
    // so that each one changes every tile.
    p.sim.setSilent(false);
    QList<QGraphicsItem*> tiles;
    for (int port = 1; port <= 288; ++port)
        tiles << g_outPutMgr->screenItem(port);
    PaintWatch watch;
    int input = 17;
    const int last = lastTileInView(g_screenView, tiles, &watch.rect);
    // input is captured by reference so that the condition follows the change made in each pass.
    // The state tested comes from the program's own record of the routing.
    watch.ready = [&input, last] { return g_outPutMgr->inputOfOutput(last) == input; };
    g_screenView->viewport()->installEventFilter(&watch);
    const char* failure = last == 0 ? "no tile in view" : nullptr;
    qint64 bytes = 0;
    for (auto _ : state) {
        if (failure)
            break;
        state.PauseTiming();
        // Switched before use, so the first pass recalls input 18 and the second 17.
        input = input == 17 ? 18 : 17;
        child->m_nInput = input;
        const QByteArray command = QByteArray::number(input) + "B" + outputs + ".";
        // Without this the bytes of the previous recall would still be in the buffer and the
        // comparison below would fail.
        p.sim.clearReceived();
        watch.painted = false;
        state.ResumeTiming();
        g_saveOutputProgram->m_bDragSource = true;
        CScreenView::dropPartition();
        if (!watch.wait()) {
            failure = "the last tile in view did not show the recall";
            break;
        }
        state.PauseTiming();
        if (p.sim.received() != command)
            failure = "the device got other bytes than the recall's command";
        // The loop stops at the first wrong output, and is not entered when the bytes already
        // differed, so the first message is the one reported.
        for (int out = 1; out <= 288 && !failure; ++out)
            if (g_outPutMgr->inputOfOutput(out) != input)
                failure = "an output does not show the recalled input";
        bytes = command.size();
        state.ResumeTiming();
    }
    g_screenView->viewport()->removeEventFilter(&watch);
    // Silent again, as the constructor left it, before p is torn down.
    p.sim.setSilent(true);
    if (failure) {
        state.SkipWithError(failure);
        return;
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Recall288)->Unit(benchmark::kMillisecond);

// Its reference: the recall's command for outputs 1 to 288 written by the
// plain Qt program (BenchPlain.h) to the same kind of device, its reports
// read and the tiles renamed, until the last tile in view is painted.
void BM_Recall288_PlainQt(benchmark::State& state)
{
    CDeviceSimulator sim(QStringLiteral("KORVA-NEX288288"));
    sim.listenTcp();
    PlainProgram plain(sim.tcpPort());
    QByteArray outputs;
    // With outputs 1 to 288 the digits take 9 + 180 + 567 = 756 bytes and the commas 287. The
    // input, the B and the final dot add 4, which makes a command of 1047 bytes.
    for (int out = 1; out <= 288; ++out)
        outputs += (out > 1 ? "," : "") + QByteArray::number(out);
    PaintWatch watch;
    int input = 17;
    const int last = lastTileInView(plain.view, plain.tiles, &watch.rect);
    watch.ready = [&plain, &input, last] { return plain.routed.value(last) == input; };
    plain.view->viewport()->installEventFilter(&watch);
    const char* failure = last == 0 ? "no tile in view" : nullptr;
    QElapsedTimer connected;
    connected.start();
    // Connecting is waited for here so that it does not count towards the first pass.
    while (sim.connectionCount() == 0 && connected.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto _ : state) {
        if (failure)
            break;
        state.PauseTiming();
        input = input == 17 ? 18 : 17;
        const QByteArray command = QByteArray::number(input) + "B" + outputs + ".";
        sim.clearReceived();
        watch.painted = false;
        state.ResumeTiming();
        plain.socket.write(command);
        if (!watch.wait()) {
            failure = "the last tile in view did not show the recall";
            break;
        }
        state.PauseTiming();
        if (sim.received() != command)
            failure = "the device got other bytes than the recall's command";
        // Both ends are compared: what the program took from the reports and what the simulator
        // itself has routed.
        for (int out = 1; out <= 288 && !failure; ++out)
            if (plain.routed.value(out) != input || sim.inputOf(out) != input)
                failure = "an output does not show the recalled input";
        state.ResumeTiming();
    }
    plain.view->viewport()->removeEventFilter(&watch);
    if (failure)
        state.SkipWithError(failure);
}
BENCHMARK(BM_Recall288_PlainQt)->Unit(benchmark::kMillisecond);

} // namespace

VELMORA_WIDGET_BENCHMARK_MAIN();
