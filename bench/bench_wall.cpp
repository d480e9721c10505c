// A full status of a 288-port device applied (models, tiles, keypad) after a
// long session, and the paint of the whole 288-tile wall offscreen with every
// tile showing its routed input's name. Each goal is measured beside its
// reference in the same run.
#include "panels/CDlgDebugTool.h"
#include "WidgetBenchMain.h"
#include "BenchInputs.h"
#include "panels/CDlgKeyboard.h"
#include "project/CInputMgr.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "link/CTcpClient.h"
#include "mainwindow/CViewWiring.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <benchmark/benchmark.h>

#include <cstdio>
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
    CViewWiring wiring;
    Inputs288 inputs;
    std::unique_ptr<CScreenView> view;
    std::unique_ptr<CDlgKeyboard> keypad;
    std::unique_ptr<CDlgDebugTool> console;
    CTcpClient client;  // never connected: only its receive path is used

    explicit Wall288(bool withKeypad = true, bool withConsole = false)
    {
        g_nPorts = 288;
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
    }
};

void applyStatuses(benchmark::State& state, Wall288& wall)
{
    const std::string a = fullStatus(0);
    const std::string b = fullStatus(7);
    bool flip = false;
    for (auto _ : state) {
        const std::string& bytes = flip ? a : b;
        flip = !flip;
        wall.client.receiveChunk(bytes.data(), unsigned(bytes.size()));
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
        g_outPutMgr->clearInputOfOutput(out);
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

} // namespace

BENCHMARK(BM_ApplyFullStatus288)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyFullStatus288_NoKeypad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyFullStatus288_Console)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintWall288)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWall288_AfterStatus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWall288_NoNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTexts288_Reference)->Unit(benchmark::kMillisecond);

VELMORA_WIDGET_BENCHMARK_MAIN()
