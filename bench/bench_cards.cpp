// The output card dialog on a 288-port project as the operator has it: the
// window with its style sheet, the wall of 288 tiles named after their
// outputs, the keypad, the shown console, the input names, every output
// card present and a loopback device on a thread of its own that answers.
// Opening the dialog from the wall's menu entry for tile 10, until the turn
// of the event loop that painted the dialog returns; the device then holds
// "10SETOUT." and nothing else. Beside a plain dialog of the same lists
// (the tiles' names, the port numbers, the card's resolutions, the video
// modes and colour standards), over the plain Qt program, that writes the
// same command on its plain socket to the same kind of device.
#include "BenchDevice.h"
#include "BenchInputs.h"
#include "BenchPlain.h"
#include "BenchWindow.h"
#include "WidgetBenchMain.h"
#include "panels/CCardCodes.h"
#include "panels/CDlgSetOutputAttribute.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/globals.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPorts = 288;
constexpr int kPort = 10;  // the tile the menu is opened on
constexpr int kVgaCard = 4;

QString tileName(int port)
{
    return QStringLiteral("Screen %1 hall").arg(port);
}

// Turns the event loop until the device holds at least bytes' size; true
// when it holds exactly bytes.
bool deviceHolds(BenchDevice& device, const QByteArray& bytes)
{
    QElapsedTimer wait;
    wait.start();
    QByteArray got;
    while ((got = device.received()).size() < bytes.size() && wait.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return got == bytes;
}

// Runs open(), which shows a modal dialog of type D and returns once it is
// closed; the dialog is closed once the turn of the event loop that painted
// it returned. The nanoseconds from the call to that moment; -1 when no such
// dialog was painted.
template <typename D, typename Open> qint64 openUntilPainted(Open open)
{
    struct Paints : QObject
    {
        bool painted = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !painted && watched->isWidgetType()
                && qobject_cast<D*>(static_cast<QWidget*>(watched)->window()))
                painted = true;
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    QElapsedTimer clock;
    qint64 paintedNs = -1;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!paints.painted)
            return;
        paintedNs = clock.nsecsElapsed();
        poll.stop();
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget()))
            dialog->close();
    });
    poll.start();
    clock.start();
    open();
    poll.stop();
    qApp->removeEventFilter(&paints);
    return paintedNs;
}

// The timing of both cases: open(&port, &entries) opens a dialog of type
// D, tells the port it shows and the entries of its two port lists, and
// returns once it is closed. Each opening must show the tile's output among
// every output and leave the device holding its selection alone.
template <typename D, typename Open> void timeOpenings(benchmark::State& state, BenchDevice& device, Open open)
{
    const QByteArray select = QByteArray::number(kPort) + "SETOUT.";
    const char* failure = nullptr;
    for (auto _ : state) {
        device.clearReceived();
        int shownPort = 0;
        int listed = 0;
        const qint64 ns = openUntilPainted<D>([&] { open(&shownPort, &listed); });
        if (ns < 0)
            failure = "the dialog was not painted";
        else if (shownPort != kPort || listed != 2 * kPorts)
            failure = "the dialog does not show the tile's output among every output";
        else if (!deviceHolds(device, select))
            failure = "the device got other bytes than the output's selection";
        if (failure)
            break;
        state.SetIterationTime(double(ns) / 1e9);
    }
    if (failure)
        state.SkipWithError(failure);
}

struct Program
{
    QTemporaryDir dir;
    std::unique_ptr<CMainWindow> window;
    std::unique_ptr<Inputs288> inputs;
    std::unique_ptr<BenchDevice> device;

    Program()
    {
        useBenchProject(dir, QStringLiteral("cards.db"));
        window = showOperatorWindow();
        inputs = std::make_unique<Inputs288>();
        for (int out = 1; out <= kPorts; ++out)
            g_outPutMgr->outPort(out)->m_strName = tileName(out);
        // Every output card present, as the card report of a full device says.
        g_outPutMgr->m_outCardTypes = QList<int>();
        for (int card = 0; card < kPorts / 8; ++card)
            g_outPutMgr->m_outCardTypes << kVgaCard;
        device = std::make_unique<BenchDevice>(true, false);
        connectOperatorClient(window.get(), *device);
        if (CScreenItem* tile = g_outPutMgr->screenItem(kPort))
            tile->setSelected(true);
        QCoreApplication::processEvents();
    }
    ~Program()
    {
        while (!g_tcpClientMgr->m_clients.isEmpty())
            g_tcpClientMgr->eraseClient(0);
        device.reset();
        g_outPutMgr->m_outCardTypes.clear();
        CScreenScene* scene = g_outPutMgr->m_pScene;
        window->hide();
        g_screenView->sl_DelAllScr();
        delete g_dlgDebugTool;
        g_dlgDebugTool = nullptr;
        delete g_dlgKeyboard;
        g_dlgKeyboard = nullptr;
        inputs.reset();
        g_mainWindow = nullptr;
        window.reset();
        delete scene;
        g_outPutMgr->m_pScene = nullptr;
        CModalSeam::setHandler(nullptr);
    }
};

void BM_OpenOutputCardDialog288(benchmark::State& state)
{
    Program p;
    if (!g_outPutMgr->screenItem(kPort) || !g_outPutMgr->screenItem(kPort)->isSelected()) {
        state.SkipWithError("the tile is not on the wall");
        return;
    }
    timeOpenings<CDlgSetOutputAttribute>(state, *p.device, [](int* shownPort, int* listed) {
        QTimer::singleShot(0, [=] {
            if (auto* dialog = qobject_cast<CDlgSetOutputAttribute*>(QApplication::activeModalWidget())) {
                *shownPort = dialog->m_nPort;
                *listed = dialog->m_pNameCombo->count() + dialog->m_pNumberCombo->count();
            }
        });
        g_screenView->sl_Attribute();
    });
}
BENCHMARK(BM_OpenOutputCardDialog288)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Its reference: a plain dialog built and filled the plain way, with the
// same captions and list texts taken in hand, writing the selection on the
// plain program's socket as it opens.
void BM_OpenOutputCardDialog288_PlainQt(benchmark::State& state)
{
    BenchDevice device(true, false);
    PlainProgram plain(device.port(), QSize(1400, 900));
    QElapsedTimer wait;
    wait.start();
    while (device.connectionCount() == 0 && wait.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QStringList names, numbers;
    for (int port = 1; port <= kPorts; ++port) {
        names << tileName(port);
        numbers << QString::number(port);
    }
    const QStringList resolutions = CCardCodes::outputResolutions(kVgaCard);
    const QStringList modes = CCardCodes::outputVideoModes();
    const QStringList standards = CCardCodes::cvStandards();
    QStringList captions;
    for (const char* key : {"/port_name", "/port_number", "/resolution", "/video_mode", "/cv_video_mode",
                            "/sure_attribute", "/cancel_attribute"})
        captions << uiText(QLatin1String(key));
    timeOpenings<QDialog>(state, device, [&](int* shownPort, int* listed) {
        QDialog dialog;
        auto* nameList = new QComboBox;
        nameList->addItems(names);
        auto* numberList = new QComboBox;
        numberList->addItems(numbers);
        numberList->setCurrentIndex(kPort - 1);
        nameList->setCurrentIndex(kPort - 1);
        auto* resolutionList = new QComboBox;
        resolutionList->addItems(resolutions);
        auto* modeList = new QComboBox;
        modeList->addItems(modes);
        auto* standardList = new QComboBox;
        standardList->addItems(standards);
        auto* ports = new QHBoxLayout;
        ports->addWidget(new QLabel(captions[0]));
        ports->addWidget(nameList);
        ports->addWidget(new QLabel(captions[1]));
        ports->addWidget(numberList);
        auto* resolution = new QHBoxLayout;
        resolution->addWidget(new QLabel(captions[2]));
        resolution->addWidget(resolutionList);
        auto* video = new QHBoxLayout;
        video->addWidget(new QLabel(captions[3]));
        video->addWidget(modeList);
        video->addWidget(new QLabel(captions[4]));
        video->addWidget(standardList);
        auto* buttons = new QHBoxLayout;
        auto* ok = new QPushButton(captions[5]);
        auto* cancel = new QPushButton(captions[6]);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::close);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::close);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addLayout(ports);
        layout->addLayout(resolution);
        layout->addLayout(video);
        layout->addLayout(buttons);
        plain.socket.write(QByteArray::number(numberList->currentText().toInt()) + "SETOUT.");
        dialog.exec();
        *shownPort = numberList->currentText().toInt();
        *listed = nameList->count() + numberList->count();
    });
}
BENCHMARK(BM_OpenOutputCardDialog288_PlainQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

VELMORA_WIDGET_BENCHMARK_MAIN()
