// A full status of a 288-port device applied (models, tiles, keypad) after a
// long session; the paint of the whole 288-tile wall offscreen with every
// tile showing its routed input's name (beside its own older form without
// the keypad and a plain scene's texts set from the same reports), unchanged and after a selection or
// colour change; the grid rebuilt (Edit, rows and columns); and a drop of an
// input on a tile until the tile shows the device's report. Each goal is
// measured beside its reference in the same run.
#include "CDeviceSimulator.h"
#include "panels/CDlgDebugTool.h"
#include "WidgetBenchMain.h"
#include "link/CLinkEvents.h"
#include "link/CTcpClientMgr.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "project/CModalSeam.h"
#include "project/CSaveOutputProgramMgr.h"
#include "BenchInputs.h"
#include "BenchPaint.h"
#include "BenchPlain.h"
#include "panels/CDlgKeyboard.h"
#include "project/CInputMgr.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CReplyApplier.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "link/CTcpClient.h"
#include "mainwindow/CViewWiring.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QMainWindow>
#include <QMap>
#include <QPaintEvent>
#include <QTcpSocket>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

std::string fullStatus(int shift)
{
    std::string s;
    char report[16];
    for (int out = 1; out <= 288; ++out) {
        std::snprintf(report, sizeof report, " AV:%03d->%03d", (out + shift) % 288 + 1, out);
        s += report;
    }
    return s;
}

// The 288-port model with the wall, the keypad and the input names live,
// after a long session: many statuses applied, the operator's select-all
// lists on a few inputs, every output routed.
struct Wall288
{
    QTemporaryDir dir;
    CViewWiring wiring;
    Inputs288 inputs;
    std::unique_ptr<CScreenView> view;
    std::unique_ptr<CDlgKeyboard> keypad;
    std::unique_ptr<CDlgDebugTool> console;
    CTcpClient client;  // never connected: only its receive path is used

    explicit Wall288(bool withKeypad = true, bool withConsole = false)
    {
        useBenchProject(dir, QStringLiteral("wall.db"));
        view = std::make_unique<CScreenView>();
        if (withKeypad) {
            keypad = std::make_unique<CDlgKeyboard>();
            g_dlgKeyboard = keypad.get();
        }
        if (withConsole) {
            console = std::make_unique<CDlgDebugTool>();
            g_dlgDebugTool = console.get();
        }
        if (keypad) {
            for (int input : {1, 5, 9}) {
                keypad->m_pInputBtn[input - 1]->click();
                keypad->m_pSelectAllBtn->click();
            }
            keypad->m_pInputBtn[8]->click();
        }
        for (int shift = 0; shift < 200; ++shift) {
            const std::string bytes = fullStatus(shift * 13);
            client.receiveChunk(bytes.data(), unsigned(bytes.size()));
        }
        QCoreApplication::processEvents();
    }
    ~Wall288()
    {
        g_dlgKeyboard = nullptr;
        g_dlgDebugTool = nullptr;
        CScreenScene* scene = view->m_pScene;
        view->sl_DelAllScr();
        view.reset();
        delete scene;
        g_outPutMgr->m_pScene = nullptr;
        CModalSeam::setHandler(nullptr);
    }
};

// The input a status of that shift routes to the output.
int inputOfStatus(int shift, int output)
{
    return (output + shift) % 288 + 1;
}

const int kStatusShifts[2] = {0, 7};

// Applies the two statuses in turn; then every output and its tile hold the
// status applied last.
void applyStatuses(benchmark::State& state, Wall288& wall)
{
    const std::string bytes[2] = {fullStatus(kStatusShifts[0]), fullStatus(kStatusShifts[1])};
    int which = 0;
    for (auto _ : state) {
        which = 1 - which;
        wall.client.receiveChunk(bytes[which].data(), unsigned(bytes[which].size()));
    }
    const int shift = kStatusShifts[which];
    for (int out = 1; out <= 288; ++out) {
        const int input = inputOfStatus(shift, out);
        if (g_outPutMgr->inputOfOutput(out) != input
            || g_outPutMgr->screenItem(out)->routedInputName() != QStringLiteral("Camera %1 hall").arg(input)) {
            state.SkipWithError("an output or its tile does not hold the status applied last");
            return;
        }
    }
    state.counters["reports"] = 288;
}

// The goal: parse, models, tile updates and keypad.
void BM_ApplyFullStatus288(benchmark::State& state)
{
    Wall288 wall;
    applyStatuses(state, wall);
}

// Reference: the same without a keypad.
void BM_ApplyFullStatus288_NoKeypad(benchmark::State& state)
{
    Wall288 wall(false);
    applyStatuses(state, wall);
}

// What the operator gets with the command console open too.
void BM_ApplyFullStatus288_Console(benchmark::State& state)
{
    Wall288 wall(true, true);
    applyStatuses(state, wall);
}

// The floor: the same statuses read plainly (each report's input and
// output) into a plain scene of 288 tiles, each text set to its input's name.
void BM_ApplyFullStatus288_PlainSceneTexts(benchmark::State& state)
{
    QGraphicsScene scene;
    QList<QGraphicsSimpleTextItem*> texts;
    QStringList names;
    for (int i = 1; i <= 288; ++i)
        names << QStringLiteral("Camera %1 hall").arg(i);
    for (int out = 1; out <= 288; ++out) {
        auto* tile = scene.addRect(0, 0, 200, 100, QPen(Qt::black), QBrush(QColor(0, 100, 180)));
        tile->setPos(((out - 1) % 8) * 200.0, ((out - 1) / 8) * 100.0);
        texts << new QGraphicsSimpleTextItem(tile);
    }
    const std::string bytes[2] = {fullStatus(kStatusShifts[0]), fullStatus(kStatusShifts[1])};
    int which = 0;
    for (auto _ : state) {
        which = 1 - which;
        const std::string& b = bytes[which];
        for (size_t at = b.find("->"); at != std::string::npos; at = b.find("->", at + 2)) {
            size_t from = at;
            while (from > 0 && b[from - 1] >= '0' && b[from - 1] <= '9')
                --from;
            const int input = std::atoi(b.c_str() + from);
            const int output = std::atoi(b.c_str() + at + 2);
            if (input >= 1 && input <= 288 && output >= 1 && output <= 288)
                texts[output - 1]->setText(names[input - 1]);
        }
    }
    for (int out = 1; out <= 288; ++out) {
        if (texts[out - 1]->text() != names[inputOfStatus(kStatusShifts[which], out) - 1]) {
            state.SkipWithError("a text does not name the input of the status applied last");
            return;
        }
    }
}

void paintWall(benchmark::State& state, QGraphicsScene* scene)
{
    const QRectF rect = scene->itemsBoundingRect();
    QImage image(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        scene->render(&painter, QRectF(), rect);
    }
    state.counters["tiles"] = scene->items().size();
}

// The goal: every tile shows its routed input's name.
void BM_PaintWall288(benchmark::State& state)
{
    Wall288 wall;
    paintWall(state, wall.view->m_pScene);
}

// The same paint right after a status that routed another input to every
// output: each tile lays out its new input name again.
void BM_PaintWall288_AfterStatus(benchmark::State& state)
{
    Wall288 wall;
    QGraphicsScene* scene = wall.view->m_pScene;
    const QRectF rect = scene->itemsBoundingRect();
    QImage image(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    const std::string a = fullStatus(3);
    const std::string b = fullStatus(11);
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string& bytes = flip ? a : b;
        flip = !flip;
        wall.client.receiveChunk(bytes.data(), unsigned(bytes.size()));
        state.ResumeTiming();
        QPainter painter(&image);
        scene->render(&painter, QRectF(), rect);
    }
}

// Reference: the same wall with nothing routed (no input names).
void BM_PaintWall288_NoNames(benchmark::State& state)
{
    Wall288 wall(false);
    for (int out = 1; out <= 288; ++out)
        CReplyApplier().applySwitchReport(0, out);
    paintWall(state, wall.view->m_pScene);
}

// Reference: the tile's texts drawn the plain way (text layout at every
// paint) for all 288 tiles, with the same rectangles.
void BM_PaintTexts288_Reference(benchmark::State& state)
{
    Wall288 wall(false);
    const QRectF rect = wall.view->m_pScene->itemsBoundingRect();
    QImage image(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        for (int port = 1; port <= 288; ++port) {
            const CScreenItem* tile = g_outPutMgr->screenItem(port);
            const COutPutPort* rec = g_outPutMgr->outPort(port);
            painter.save();
            painter.translate(tile->pos());
            const QFontMetrics metrics(rec->m_font);
            const int fh = metrics.height();
            const int w = int(rec->m_dWidth);
            const int h = int(rec->m_dHeight);
            painter.setPen(QPen(Qt::black, 3));
            painter.setBrush(rec->m_color);
            painter.drawRect(0, 0, w, h);
            painter.setPen(Qt::white);
            painter.setFont(rec->m_font);
            painter.drawText(QRect(0, h - fh - 4, w, fh + 4), Qt::AlignCenter, rec->m_strName);
            painter.drawText(QRect(2, 2, w, fh + 6), Qt::AlignLeft | Qt::AlignTop, QString::number(port));
            const QString input = tile->routedInputName();
            metrics.horizontalAdvance(input);
            painter.drawText(QRect(0, 0, w, h - fh - 4), Qt::AlignCenter, input);
            painter.restore();
        }
    }
}

// The paint after every tile's fill changed: select all and clear in turn,
// as the operator does; the selection itself is not timed.
void paintAfterFillChange(benchmark::State& state, const std::function<void(bool)>& change)
{
    Wall288 wall;
    QGraphicsScene* scene = wall.view->m_pScene;
    const QRectF rect = scene->itemsBoundingRect();
    QImage image(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        scene->render(&painter, QRectF(), rect);
    }
    bool on = false;
    for (auto _ : state) {
        state.PauseTiming();
        on = !on;
        change(on);
        state.ResumeTiming();
        QPainter painter(&image);
        scene->render(&painter, QRectF(), rect);
    }
    // The last paint shows the last change: tile 288's fill, clear of its texts.
    const CScreenItem* tile = g_outPutMgr->screenItem(288);
    const COutPutPort* rec = g_outPutMgr->outPort(288);
    const QColor expected = tile->isSelected() ? rec->m_color.lighter(150) : rec->m_color;
    const QPoint inside = (tile->scenePos() - rect.topLeft()).toPoint() + QPoint(185, 50);
    if (image.pixelColor(inside).rgb() != expected.rgb())
        state.SkipWithError("the paint does not show the change");
}

// The goal: the paint right after a selection change (select all, clear).
void BM_PaintWall288_AfterSelection(benchmark::State& state)
{
    paintAfterFillChange(state, [](bool on) {
        for (int port = 1; port <= 288; ++port)
            g_outPutMgr->screenItem(port)->setSelected(on);
    });
}

// The same after every output took another colour (partition highlighting,
// recolouring).
void BM_PaintWall288_AfterRecolour(benchmark::State& state)
{
    paintAfterFillChange(state, [](bool on) {
        for (int port = 1; port <= 288; ++port)
            g_outPutMgr->outPort(port)->m_color = on ? QColor(12, 34, 56) : QColor(0, 100, 180);
    });
}

// Edit, rows and columns on the 288-port model: every tile and record goes,
// the 36 x 8 grid comes again (as sl_RowCol does after its dialog).
void BM_GridRebuild288(benchmark::State& state)
{
    Wall288 wall(false);
    CScreenView& view = *wall.view;
    for (auto _ : state) {
        view.sl_DelAllScr();
        view.fillGrid(36, 8);
    }
    if (view.m_pScene->items().size() != 288 || g_saveOutputProgramMgr->m_wallPorts.size() != 288
        || g_saveOutputProgramMgr->m_wallPorts.last() != 288 || !g_outPutMgr->outPort(288))
        state.SkipWithError("the grid is not 288 tiles numbered 1 to 288");
}

// Reference: the same tiles and records made and dropped with nothing of the
// wall's own (numbering, placing and registering by a running count).
void BM_GridRebuild288_Reference(benchmark::State& state)
{
    Wall288 wall(false);
    CScreenView& view = *wall.view;
    view.sl_DelAllScr();
    QGraphicsScene* scene = view.m_pScene;
    for (auto _ : state) {
        const QList<QGraphicsItem*> items = scene->items();
        for (QGraphicsItem* item : items) {
            g_outPutMgr->deleteOutPortOfItem(item);
            delete item;
        }
        g_outPutMgr->clearOutPortMap();
        g_outPutMgr->clearScreens();
        for (int port = 1; port <= 288; ++port) {
            auto* tile = new CScreenItem;
            tile->setPos(((port - 1) % 8) * 200.0, ((port - 1) / 8) * 100.0);
            scene->addItem(tile);
            tile->m_nPort = port;
            g_outPutMgr->setScreenItem(tile);
            COutPutPort* rec = g_outPutMgr->newOutPortForItem(tile);
            rec->m_nPort = port;
            g_outPutMgr->setOutPort(rec);
            rec->m_strName = QString::number(port);
        }
    }
    if (scene->items().size() != 288)
        state.SkipWithError("not 288 tiles");
    view.sl_DelAllScr();
    view.fillGrid(36, 8);
}

// The 288-port program with its window shown, its default input tree and a
// loopback device that answers, for a drop from the input tree on tile 1.
struct DropProgram
{
    QTemporaryDir dir;
    std::unique_ptr<CMainWindow> window;
    CDeviceSimulator sim{QStringLiteral("KORVA-NEX288288")};
    CTcpClient* client = nullptr;

    DropProgram()
    {
        useBenchProject(dir, QStringLiteral("bench.db"));
        window = std::make_unique<CMainWindow>();
        g_mainWindow = window.get();
        window->applyWindowLook();  // as the program starts it
        g_inputTree->f_initTree();
        window->showMainWindow();
        window->resize(1600, 1000);
        QElapsedTimer exposed;
        exposed.start();
        while (!(window->windowHandle() && window->windowHandle()->isExposed()) && exposed.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        sim.listenTcp();
        client = window->createTcpClient();
        client->m_strHost = QStringLiteral("127.0.0.1");
        client->m_nPort = sim.tcpPort();
        g_tcpClientMgr->addClient(client);
        client->reconnect();
        client->waitForConnected(3000);
        client->m_pTimer->stop();
        QElapsedTimer wait;
        wait.start();
        while ((sim.connectionCount() == 0 || !client->m_bReplySeen) && wait.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchVideo;
        g_outPutMgr->m_pScene->clearSelection();
        g_outPutMgr->screenItem(1)->setSelected(true);
    }
    ~DropProgram()
    {
        while (!g_tcpClientMgr->m_clients.isEmpty())
            g_tcpClientMgr->eraseClient(0);
        CScreenScene* scene = g_outPutMgr->m_pScene;
        window->hide();
        g_screenView->sl_DelAllScr();
        g_mainWindow = nullptr;
        window.reset();
        delete scene;
        g_outPutMgr->m_pScene = nullptr;
        CModalSeam::setHandler(nullptr);
    }

    // The input pressed in the tree and dragged a little (the tree marks
    // itself the source), then dropped on tile 1 of the wall.
    void drop(int input)
    {
        QTreeWidgetItem* item = g_inputMgr->m_itemOfPort.value(input);
        QWidget* tree = g_inputTree->viewport();
        const QPoint inTree = g_inputTree->visualItemRect(item).center();
        QMouseEvent press(QEvent::MouseButtonPress, inTree, tree->mapToGlobal(inTree), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree, &press);
        QMouseEvent nudge(QEvent::MouseMove, inTree + QPoint(1, 0), tree->mapToGlobal(inTree), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree, &nudge);
        std::unique_ptr<QMimeData> mime(
            g_inputTree->model()->mimeData(g_inputTree->selectionModel()->selectedIndexes()));
        QWidget* wall = g_screenView->viewport();
        const QPoint at = g_screenView->mapFromScene(g_outPutMgr->screenItem(1)->sceneBoundingRect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wall, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wall, &move);
        QDropEvent dropped(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wall, &dropped);
        QMouseEvent release(QEvent::MouseButtonRelease, inTree, tree->mapToGlobal(inTree), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree, &release);
    }
};

// An input other than the one routed to the output now.
int otherInput(int routed)
{
    return routed == 5 ? 6 : 5;
}

// Times of one drop, from the drop event's arrival.
struct DropTimes : QObject
{
    QElapsedTimer clock;
    qint64 handled = -1;   // the drop handler returned (the command written)
    qint64 device = -1;    // the device has the whole command
    qint64 reply = -1;     // the report's bytes reached the program
    qint64 route = -1;     // the routing table holds it
    qint64 paint = -1;     // the wall's viewport is painted with it
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && route >= 0 && paint < 0)
            paint = clock.nsecsElapsed();
        return false;
    }
};

// The goal: a drop until the tile is painted with the device's report.
// Counters (ms, per drop): the drop handler, the device's receipt, the
// report back, the table, the paint.
void BM_DropToTilePaint(benchmark::State& state)
{
    DropProgram owned;
    DropProgram* program = &owned;
    DropTimes t;
    g_screenView->viewport()->installEventFilter(&t);
    QObject context;
    QObject::connect(&program->sim, &CDeviceSimulator::commandReceived, &context, [&t](const QByteArray& c) {
        if (t.device < 0 && c.contains('V'))
            t.device = t.clock.nsecsElapsed();
    });
    QObject::connect(CLinkEvents::instance(), &CLinkEvents::chunkReceived, &context, [&t](const QByteArray&) {
        if (t.reply < 0 && t.device >= 0)
            t.reply = t.clock.nsecsElapsed();
    });
    QObject::connect(g_outPutMgr, &COutPutMgr::routeChanged, &context, [&t](int, int output) {
        if (t.route < 0 && output == 1)
            t.route = t.clock.nsecsElapsed();
    });
    double handled = 0, device = 0, reply = 0, route = 0, paint = 0;
    bool failed = false;
    for (auto _ : state) {
        const int input = otherInput(g_outPutMgr->inputOfOutput(1));  // each drop changes the tile
        t.handled = t.device = t.reply = t.route = t.paint = -1;
        t.clock.start();
        program->drop(input);
        t.handled = t.clock.nsecsElapsed();
        while (t.paint < 0 && t.clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (t.paint < 0 || g_outPutMgr->inputOfOutput(1) != input || program->sim.inputOf(1) != input) {
            failed = true;
            break;
        }
        handled += t.handled;
        device += t.device;
        reply += t.reply;
        route += t.route;
        paint += t.paint;
    }
    g_screenView->viewport()->removeEventFilter(&t);
    if (failed) {
        state.SkipWithError("the tile did not show the drop's routing");
        return;
    }
    const double n = double(state.iterations()) * 1e6;
    state.counters["handled_ms"] = handled / n;
    state.counters["device_ms"] = device / n;
    state.counters["reply_ms"] = reply / n;
    state.counters["route_ms"] = route / n;
    state.counters["paint_ms"] = paint / n;
}

// Reference: a command written straight to the link, until the routing
// table holds the device's report (the device and loopback alone).
void BM_DropToTilePaint_DeviceRoundTrip(benchmark::State& state)
{
    DropProgram program;
    bool failed = false;
    for (auto _ : state) {
        const int input = otherInput(g_outPutMgr->inputOfOutput(2));
        const QByteArray command = QByteArray::number(input) + "V2.";
        program.client->write(command);
        program.client->flush();
        QElapsedTimer clock;
        clock.start();
        while (g_outPutMgr->inputOfOutput(2) != input && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (g_outPutMgr->inputOfOutput(2) != input) {
            failed = true;
            break;
        }
    }
    if (failed)
        state.SkipWithError("no report");
}

// The goal: Edit, Select All, then an input dropped on tile 1, until the
// last tile in view is painted with the device's report (all 288 routed).
void BM_SelectAllDropToLastTile(benchmark::State& state)
{
    DropProgram owned;
    DropProgram* program = &owned;
    QList<QGraphicsItem*> tiles;
    for (int port = 1; port <= 288; ++port)
        tiles << g_outPutMgr->screenItem(port);
    PaintWatch watch;
    int input = 5;
    const int last = lastTileInView(g_screenView, tiles, &watch.rect);
    watch.ready = [&input, last] { return g_outPutMgr->inputOfOutput(last) == input; };
    g_screenView->viewport()->installEventFilter(&watch);
    bool failed = last == 0;
    for (auto _ : state) {
        if (failed)
            break;
        input = otherInput(g_outPutMgr->inputOfOutput(last));
        watch.painted = false;
        program->window->m_pSelectAll->trigger();
        program->drop(input);
        if (!watch.wait()) {
            failed = true;
            break;
        }
        state.PauseTiming();
        for (int out = 1; out <= 288 && !failed; ++out)
            failed = g_outPutMgr->inputOfOutput(out) != input || program->sim.inputOf(out) != input;
        program->window->m_pSelectNone->trigger();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    g_screenView->viewport()->removeEventFilter(&watch);
    if (failed)
        state.SkipWithError("the last tile did not show the drop's routing on every output");
}

// Its reference: the plain Qt program (BenchPlain.h) of the same size;
// every tile selected, the same command to the same device through its
// socket, its reports read and the tiles renamed, until the last tile in
// view is painted.
void BM_SelectAllDropToLastTile_PlainQt(benchmark::State& state)
{
    CDeviceSimulator sim(QStringLiteral("KORVA-NEX288288"));
    sim.listenTcp();
    PlainProgram plain(sim.tcpPort());
    PaintWatch watch;
    int input = 5;
    const int last = lastTileInView(plain.view, plain.tiles, &watch.rect);
    watch.ready = [&plain, &input, last] { return plain.routed.value(last) == input; };
    plain.view->viewport()->installEventFilter(&watch);
    QByteArray all;
    for (int out = 1; out <= 288; ++out)
        all += (out > 1 ? "," : "") + QByteArray::number(out);
    bool failed = last == 0;
    for (auto _ : state) {
        if (failed)
            break;
        input = otherInput(sim.inputOf(last));
        watch.painted = false;
        for (QGraphicsItem* tile : qAsConst(plain.tiles))
            tile->setSelected(true);
        plain.socket.write(QByteArray::number(input) + "V" + all + ".");
        if (!watch.wait()) {
            failed = true;
            break;
        }
        state.PauseTiming();
        for (int out = 1; out <= 288 && !failed; ++out)
            failed = plain.routed.value(out) != input || sim.inputOf(out) != input;
        plain.scene.clearSelection();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    plain.view->viewport()->removeEventFilter(&watch);
    if (failed)
        state.SkipWithError("the last tile did not show the routing on every output");
}

} // namespace

BENCHMARK(BM_ApplyFullStatus288)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyFullStatus288_NoKeypad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyFullStatus288_Console)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyFullStatus288_PlainSceneTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintWall288)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWall288_AfterStatus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWall288_NoNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTexts288_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWall288_AfterSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWall288_AfterRecolour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridRebuild288)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridRebuild288_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropToTilePaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropToTilePaint_DeviceRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllDropToLastTile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectAllDropToLastTile_PlainQt)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

VELMORA_WIDGET_BENCHMARK_MAIN()
