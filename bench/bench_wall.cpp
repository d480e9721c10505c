// A full status of a 288-port device applied (models, tiles, keypad), and the
// paint of the whole 288-tile wall offscreen.
#include "panels/CDlgKeyboard.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "link/CTcpClient.h"
#include "mainwindow/CViewWiring.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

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

struct Wall288
{
    CViewWiring wiring;
    std::unique_ptr<CScreenView> view;
    std::unique_ptr<CDlgKeyboard> keypad;
    Wall288()
    {
        g_nPorts = 288;
        view = std::make_unique<CScreenView>();
        keypad = std::make_unique<CDlgKeyboard>();
        g_dlgKeyboard = keypad.get();
    }
    ~Wall288() { g_dlgKeyboard = nullptr; }
};

void BM_ApplyFullStatus288(benchmark::State& state)
{
    Wall288 wall;
    CTcpClient client;  // never connected: only its receive path is used
    const std::string a = fullStatus(0);
    const std::string b = fullStatus(7);
    bool flip = false;
    for (auto _ : state) {
        const std::string& bytes = flip ? a : b;
        flip = !flip;
        client.receiveChunk(bytes.data(), unsigned(bytes.size()));
    }
    state.counters["reports"] = 288;
}

void BM_PaintWall288(benchmark::State& state)
{
    Wall288 wall;
    QGraphicsScene* scene = wall.view->m_pScene;
    const QRectF rect = scene->itemsBoundingRect();
    QImage image(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        scene->render(&painter, QRectF(), rect);
    }
    state.counters["tiles"] = scene->items().size();
}

} // namespace

BENCHMARK(BM_ApplyFullStatus288)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintWall288)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerMacCodes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
