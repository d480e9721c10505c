// The TCP and serial links against the device simulator (loopback and a
// pseudo-terminal): heartbeat, watchdog, reconnection, receiving and sending.
#include "CDeviceSimulator.h"
#include "link/CLinkEvents.h"
#include "link/CLinks.h"
#include "link/CMacCodeKorvaNex.h"
#include "project/COutPutMgr.h"
#include "link/CReceiveRing.h"
#include "link/CSerialPort.h"
#include "ProgramSupport.h"
#include "link/CDescriptorHeadroom.h"
#include "panels/CTimerRun.h"
#include "project/globals.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QByteArray kHeartbeat(CLinkClient::kHeartbeat, 11);

// A flood rate far beyond what the parse takes (and a device's pacing in
// writes of about a megabyte).
const int kFullSpeed = 256 << 20;
// What the flood may add to the resident size: the link's read buffer, the
// device's backlog and a few of its writes.
const long kFlatKiB = 32 * 1024;
// What the link takes of a full-speed flood while its memory is watched:
// many times what the flat bound allows, so that a link that held it
// unread would pass that bound.
const qint64 kFloodCountedBytes = 64 * 1000 * 1000;

// Rounds of routing reports, one to each of 288 outputs per round (another
// input each round), and what they decode to.
QByteArray reportRounds(int rounds, QStringList* expected)
{
    QByteArray burst;
    for (int round = 0; round < rounds; ++round) {
        for (int out = 1; out <= 288; ++out) {
            const int in = (out + round) % 288 + 1;
            burst += CDeviceSimulator::routingReport("B", in, out, true);
            *expected << QStringLiteral("sw %1 %2").arg(in).arg(out);
        }
    }
    return burst;
}

// Records the reports and, at the first one, runs hold inside the parse;
// held says whether it held what it waited for.
class HoldingSink : public RecordingSink
{
public:
    HoldingSink() : RecordingSink(false) {}
    std::function<bool()> hold;
    bool held = false;
    void switchReport(int input, int output) override
    {
        RecordingSink::switchReport(input, output);
        if (hold) {
            const auto once = std::move(hold);
            hold = nullptr;
            held = once();
        }
    }
};

// A listening socket on loopback whose one place in the accept queue is
// taken by a connection nobody accepts, so that the next handshake waits:
// the system drops its tries until the place is free. -1 on failure.
struct FullBacklog
{
    int listener = -1;
    int filler = -1;
    quint16 port = 0;

    FullBacklog()
    {
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener, 0) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port = ntohs(addr.sin_port);
        filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (filler >= 0 && ::connect(filler, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
            ::close(filler);
            filler = -1;
        }
    }
    ~FullBacklog()
    {
        if (filler >= 0)
            ::close(filler);
        if (listener >= 0)
            ::close(listener);
    }
    bool ok() const { return listener >= 0 && filler >= 0; }
    // The listener goes to the device, which accepts what waits.
    int handOver()
    {
        const int fd = listener;
        listener = -1;
        return fd;
    }
};

// While it lives the process can open no file: no socket can be made.
struct NoFileDescriptors
{
    rlimit saved = {};
    bool ok = false;
    NoFileDescriptors()
    {
        if (::getrlimit(RLIMIT_NOFILE, &saved) != 0)
            return;
        rlimit none = saved;
        none.rlim_cur = 0;
        ok = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
    }
    ~NoFileDescriptors()
    {
        if (ok)
            ::setrlimit(RLIMIT_NOFILE, &saved);
    }
};

// While it lives the process's soft open-file limit leaves exactly `free`
// descriptors to be opened (ok once that was checked by opening them), as
// on a program whose limit was lowered while it runs.
struct LowOpenFileLimit
{
    rlimit saved = {};
    bool ok = false;
    bool lowered = false;
    explicit LowOpenFileLimit(int free)
    {
        if (::getrlimit(RLIMIT_NOFILE, &saved) != 0)
            return;
        // The listing counts its own descriptor: the limit is set, the
        // descriptors are opened and counted, and the limit mended.
        QVector<int> open;
        for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
            open << entry.toInt();
        rlim_t limit = 0;
        for (int freeBelow = 0; freeBelow < free; ++limit)
            freeBelow += !open.contains(int(limit));
        for (int round = 0; round < 8 && limit <= saved.rlim_cur; ++round) {
            rlimit low = saved;
            low.rlim_cur = limit;
            if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
                return;
            lowered = true;
            const int now = freeNow();
            if (now == free) {
                ok = true;
                return;
            }
            limit = rlim_t(qint64(limit) + free - now);
        }
    }
    ~LowOpenFileLimit() { restore(); }
    void restore()
    {
        if (lowered)
            ::setrlimit(RLIMIT_NOFILE, &saved);
        lowered = false;
    }
    // The descriptors that can be opened now, found by opening them.
    static int freeNow()
    {
        QVector<int> taken;
        for (int fd; taken.size() < 4096 && (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken << fd;
        for (int fd : qAsConst(taken))
            ::close(fd);
        return taken.size();
    }
    // The descriptors open now, by number.
    static QStringList openNow()
    {
        QStringList open = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
        open.sort();
        return open;
    }
};

// An X server of the test's own (Xvfb) on a display it finds free, taking
// local connections only.
struct XServer
{
    QProcess process;
    QString display;
    QString why;
    bool start()
    {
        process.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        if (!process.waitForStarted(10000)) {
            why = QStringLiteral("Xvfb did not start: ") + process.errorString();
            return false;
        }
        // It writes the display's number once it takes connections.
        QByteArray out;
        while (!out.contains('\n') && process.waitForReadyRead(60000))
            out += process.readAllStandardOutput();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok) {
            why = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(process.readAllStandardError());
            return false;
        }
        display = QStringLiteral(":%1").arg(number);
        return true;
    }
    ~XServer()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished();
    }
};

// The program under X of windowsAtTheOpenFileLimit: the ports of its
// devices, comma separated.
const char kUnderXEnv[] = "VELMORA_LINKS_UNDER_X";
const int kDevicesUnderX = 4;
// How long the program under X may stay silent before it counts as stopped.
const int kSilenceMs = 120000;

QStringList stepsUnderX()
{
    return {"window shown", "links up", "limit lowered", "every link told", "context menu painted",
            "File menu painted", "Tools menu painted", "About painted", "clock ran on", "limit raised",
            "links back"};
}

// A step of the program under X, for the test that started it.
void say(const char* step)
{
    std::fputs(step, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Counts the paints a widget gets.
class PaintCount : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }
};

// Runs open (which may return only once the window is closed) and closes
// the window that find gives once it has painted on the screen: its
// backing store was made. False when no such window painted.
bool paintsWhenOpened(const std::function<void()>& open, const std::function<QWidget*()>& find)
{
    bool painted = false;
    PaintCount count;
    QPointer<QWidget> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = find();
        if (!w || !w->isVisible())
            return;
        if (seen != w) {
            seen = w;
            w->installEventFilter(&count);
            w->update();
            return;
        }
        if (count.paints > 0 && w->windowHandle() && w->windowHandle()->isExposed()) {
            painted = true;
            poll.stop();
            w->close();
        }
    });
    poll.start(20);
    open();
    (void)QTest::qWaitFor([&] { return painted; }, kSilenceMs);
    if (seen)
        seen->removeEventFilter(&count);
    return painted;
}

// The program under X (see windowsAtTheOpenFileLimit); says each step it
// got through, and "failed: ..." where one went wrong.
int programUnderX(int argc, char** argv)
{
    QApplication app(argc, argv);
    useFastPasswordHashes();
    QTemporaryDir dir;
    if (!dir.isValid() || !useProgramFolder(dir))
        return say("failed: no program folder"), 2;
    std::unique_ptr<CMainWindow> window = std::make_unique<CMainWindow>();
    g_mainWindow = window.get();
    {
        CDlgStartSet start;
        start.m_pOkButton->click();
        if (start.result() != 1)
            return say("failed: the start dialog did not open the project"), 2;
    }
    if (!QTest::qWaitForWindowExposed(window.get(), kSilenceMs))
        return say("failed: the window was not shown"), 2;
    say("window shown");
    CModalSeam::setHandler(CModalSeam::Handler());  // the real boxes

    QList<CTcpClient*> clients;
    for (const QString& port : qEnvironmentVariable(kUnderXEnv).split(QLatin1Char(','))) {
        auto* client = new CTcpClient;
        client->m_strHost = QStringLiteral("127.0.0.1");
        client->m_nPort = port.toInt();
        g_tcpClientMgr->addClient(client);
        client->m_pTimer->setInterval(3600 * 1000);
        client->reconnect();
        clients << client;
    }
    const auto answered = [&] {
        return std::all_of(clients.begin(), clients.end(),
                           [](CTcpClient* c) { return c->m_bReplySeen && c->m_nMissed == 0; });
    };
    if (!QTest::qWaitFor(answered, kSilenceMs))
        return say("failed: the links did not come up"), 2;
    say("links up");

    auto* clock = window->findChild<CTimerRun*>();
    if (!clock)
        return say("failed: no clock"), 2;
    int ticks = 0;
    QObject::connect(clock->m_pTimer, &QTimer::timeout, [&ticks] { ++ticks; });
    clock->m_pTimer->setInterval(100);

    // The boxes are answered as the operator does, once they painted.
    QStringList told;
    PaintCount boxPaints;
    QPointer<QMessageBox> watched;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (watched != box) {
            watched = box;
            boxPaints.paints = 0;
            box->installEventFilter(&boxPaints);
            box->update();
            return;
        }
        if (boxPaints.paints == 0 || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        box->removeEventFilter(&boxPaints);
        told << box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    boxes.start(20);

    // The links drop: their last heartbeat counts as unanswered.
    for (CTcpClient* client : qAsConst(clients)) {
        client->abort();
        client->m_bReplySeen = false;
    }
    LowOpenFileLimit limit(clients.size());
    if (!limit.ok)
        return say("failed: the limit was not lowered"), 2;
    say("limit lowered");
    for (CTcpClient* client : qAsConst(clients))
        client->m_pTimer->setInterval(500);  // the watchdog makes the links anew
    const auto everyLinkTold = [&] {
        const QString text = told.join(QLatin1Char('\n'));
        return std::all_of(clients.begin(), clients.end(),
                           [&](CTcpClient* c) { return text.contains(c->deviceName()); });
    };
    if (!QTest::qWaitFor([&] { return everyLinkTold() || answered(); }, kSilenceMs))
        return say("failed: the links were neither told nor back"), 2;
    say(everyLinkTold() ? "every link told" : "links made again at the limit");

    QWidget* viewport = g_screenView->viewport();
    g_screenView->centerOn(tile(1));
    const QPoint at = g_screenView->mapFromScene(tile(1)->sceneBoundingRect().center());
    const auto popup = [] { return static_cast<QWidget*>(qobject_cast<QMenu*>(QApplication::activePopupWidget())); };
    if (!paintsWhenOpened(
            [&] {
                QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, at);
                QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, at);
                QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
                QApplication::sendEvent(viewport, &event);
            },
            popup))
        return say("failed: no context menu"), 2;
    say("context menu painted");
    QMenuBar* bar = window->menuBar();
    const auto openFromBar = [&](QMenu* menu) {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    };
    if (!paintsWhenOpened([&] { openFromBar(window->m_pFileMenu); }, popup))
        return say("failed: no File menu"), 2;
    say("File menu painted");
    if (!paintsWhenOpened([&] { openFromBar(window->m_pToolMenu); }, popup))
        return say("failed: no Tools menu"), 2;
    say("Tools menu painted");
    QMenu* help = window->m_pAboutMenu;
    if (!paintsWhenOpened(
            [&] {
                openFromBar(help);
                if (QTest::qWaitFor([&] { return help->isVisible(); }, kSilenceMs))
                    QTest::mouseClick(help, Qt::LeftButton, Qt::NoModifier,
                                      help->actionGeometry(window->m_pAbout).center());
            },
            [] { return static_cast<QWidget*>(g_dlgAbout); }))
        return say("failed: no About"), 2;
    say("About painted");
    const int ticksNow = ticks;
    if (!QTest::qWaitFor([&] { return ticks >= ticksNow + 5; }, kSilenceMs))
        return say("failed: the clock stood still"), 2;
    say("clock ran on");

    limit.restore();
    say("limit raised");
    if (!QTest::qWaitFor(answered, kSilenceMs))
        return say("failed: the links did not come back"), 2;
    say("links back");
    boxes.stop();
    teardownProgram(window);
    return 0;
}

// Records Qt's warnings that a socket was written while not connected.
struct SocketWriteWarnings
{
    static inline QStringList seen;
    static inline QtMessageHandler previous = nullptr;
    SocketWriteWarnings()
    {
        seen.clear();
        previous = qInstallMessageHandler(&SocketWriteWarnings::handle);
    }
    ~SocketWriteWarnings() { qInstallMessageHandler(previous); }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (text.contains(QStringLiteral("was not called in QAbstractSocket::ConnectedState")))
            seen << text;
        if (previous)
            previous(type, context, text);
    }
};

// A listed client of a device at port on loopback, its watchdog idle (ticks
// are made by hand), not yet connecting; null when refused.
CTcpClient* idleClientOf(quint16 port, const QVector<int>& lifetimes = {})
{
    linksToModels();
    auto* client = new CTcpClient;
    client->m_strHost = QStringLiteral("127.0.0.1");
    client->m_nPort = port;
    if (!lifetimes.isEmpty())
        client->m_connectLifetimesMs = lifetimes;
    g_tcpClientMgr->addClient(client);
    if (!g_tcpClientMgr->m_bAddOk)
        return nullptr;
    client->m_pTimer->setInterval(3600 * 1000);
    return client;
}

// A send operation run the same way on either manager.
struct SendCase
{
    const char* name;
    std::function<void(CTcpClientMgr&)> tcp;
    std::function<void(CSerialClientMgr&)> serial;
    QByteArray expected;
    int switchType;
};

template <class F>
SendCase sendCase(const char* name, F f, const QByteArray& expected, int switchType = 1)
{
    return {name, [f](CTcpClientMgr& m) { f(m); }, [f](CSerialClientMgr& m) { f(m); }, expected, switchType};
}

const unsigned char kPrefix[] = {'1', '2'};

QList<int> range(int first, int last)
{
    QList<int> l;
    for (int i = first; i <= last; ++i)
        l << i;
    return l;
}

const QList<SendCase>& sendCases()
{
    static const QList<SendCase> cases = {
        sendCase("status", [](auto& m) { m.sendGetStatus(); }, "/*Status."),
        sendCase("search board type", [](auto& m) { m.sendSearchBoardType(); }, "SearchBoardType."),
        sendCase("connected state", [](auto& m) { m.sendGetConnectedState(); }, "/^Version;"),
        sendCase("close port type 1", [](auto& m) { m.sendClosePort(7); }, "0V7.", 1),
        sendCase("close port type 2", [](auto& m) { m.sendClosePort(7); }, "0A7.", 2),
        sendCase("close port type 3", [](auto& m) { m.sendClosePort(7); }, "0B7.", 3),
        sendCase("close port type 4", [](auto& m) { m.sendClosePort(7); }, "0R7.", 4),
        sendCase("close port type 5", [](auto& m) { m.sendClosePort(7); }, "0Q7.", 5),
        sendCase("close port type 6", [](auto& m) { m.sendClosePort(7); }, "0T7.", 6),
        sendCase("close port type 7", [](auto& m) { m.sendClosePort(12); }, "012.", 7),
        sendCase("close port type 8", [](auto& m) { m.sendClosePort(12); }, "012.", 8),
        sendCase("text 57", [](auto& m) { m.sendText57("/^Version;"); }, "/^Version;"),
        sendCase("text 58", [](auto& m) { m.sendText58("1V2."); }, "1V2."),
        sendCase("text 59", [](auto& m) { m.sendText59("05C21."); }, "05C21."),
        sendCase("set in port", [](auto& m) { m.sendSetInPort(3); }, "3SETIN."),
        sendCase("set out port", [](auto& m) { m.sendSetOutPort(12); }, "12SETOUT."),
        sendCase("input card resolution", [](auto& m) { m.sendResetInputCardResolution("1SETIN.03C08.EXITSET."); }, "1SETIN.03C08.EXITSET."),
        sendCase("output card resolution", [](auto& m) { m.sendResetOutputCardResolution("2SETOUT.05C08.EXITSET."); }, "2SETOUT.05C08.EXITSET."),
        sendCase("switch video", [](auto& m) { m.sendSwitchVideo(12, {1, 20}); }, "12V1,20."),
        sendCase("switch audio", [](auto& m) { m.sendSwitchAudio(12, {1, 20}); }, "12A1,20."),
        sendCase("switch audio video", [](auto& m) { m.sendSwitchAudioVideo(12, {1, 20}); }, "12B1,20."),
        sendCase("switch all", [](auto& m) { m.sendSwitchAll(12, {1, 20}); }, "12W1,20."),
        sendCase("switch rs232", [](auto& m) { m.sendSwitchRs232(12, {1, 20}); }, "12R1,20."),
        sendCase("switch reverse rs232", [](auto& m) { m.sendSwitchRevRs232(3, {7}); }, "3~R7."),
        sendCase("switch infrared", [](auto& m) { m.sendSwitchInfrared(12, {1, 20}); }, "12Q1,20."),
        sendCase("switch reverse infrared", [](auto& m) { m.sendSwitchRevInfrared(3, {7}); }, "3~Q7."),
        sendCase("switch of type 1", [](auto& m) { m.sendSwitchOfType(1, 4, {2}); }, "4B2."),
        sendCase("switch of type 2", [](auto& m) { m.sendSwitchOfType(2, 4, {2}); }, "4V2."),
        sendCase("switch of type 3", [](auto& m) { m.sendSwitchOfType(3, 4, {2}); }, "4A2."),
        sendCase("switch of type 4", [](auto& m) { m.sendSwitchOfType(4, 4, {2}); }, "4R2."),
        sendCase("switch of type 5", [](auto& m) { m.sendSwitchOfType(5, 4, {2}); }, "4Q2."),
        sendCase("switch of type 6", [](auto& m) { m.sendSwitchOfType(6, 4, {2}); }, "4~R2."),
        sendCase("switch of type 7", [](auto& m) { m.sendSwitchOfType(7, 4, {2}); }, "4~Q2."),
        sendCase("switch of type 8", [](auto& m) { m.sendSwitchOfType(8, 4, {2}); }, "4W2."),
        sendCase("switch of type 9", [](auto& m) { m.sendSwitchOfType(9, 4, {2}); }, ""),
        sendCase("switch by code 1", [](auto& m) { m.sendSwitchByType(4, 2, 1); }, "4A2."),
        sendCase("switch by code 2", [](auto& m) { m.sendSwitchByType(4, 2, 2); }, "4V2."),
        sendCase("switch by code 3", [](auto& m) { m.sendSwitchByType(4, 2, 3); }, "4B2."),
        sendCase("switch by code 4", [](auto& m) { m.sendSwitchByType(4, 2, 4); }, ""),
        sendCase("empty output list", [](auto& m) { m.sendSwitchVideo(5, {}); }, ""),
        sendCase("routing that does not fit", [](auto& m) { m.sendSwitchVideo(5, range(1, 999)); }, ""),
        sendCase("set out list", [](auto& m) { m.sendSetOutList({4, 12}); }, "4,12SETOUT."),
        sendCase("set input mode", [](auto& m) { m.sendSetInputMode(3, 2); }, "3SETIN.12C02.EXITSET."),
        sendCase("set output mode", [](auto& m) { m.sendSetOutputMode(1, 0); }, "1SETOUT.05C02.EXITSET."),
        sendCase("set output mode 4", [](auto& m) { m.sendSetOutputMode(1, 4); }, ""),
        sendCase("save", [](auto& m) { m.sendSave(7); }, "Save7."),
        sendCase("recall", [](auto& m) { m.sendRecall(7); }, "Recall7."),
        sendCase("save 2", [](auto& m) { m.sendSave2(7); }, "Save7"),
        sendCase("recall 2", [](auto& m) { m.sendRecall2(7); }, "Recall7"),
        sendCase("clear", [](auto& m) { m.sendClear(7); }, "Clear7"),
        sendCase("lock", [](auto& m) { m.sendLock(); }, "/%Lock;"),
        sendCase("unlock", [](auto& m) { m.sendUnlock(); }, "/%Unlock;"),
        sendCase("bell off", [](auto& m) { m.sendBellOff(); }, "/:BellOff;"),
        sendCase("bell on", [](auto& m) { m.sendBellOn(); }, "/:BellOn;"),
        sendCase("message off", [](auto& m) { m.sendMessageOff(); }, "/:MessageOff;"),
        sendCase("message on", [](auto& m) { m.sendMessageOn(); }, "/:MessageOn;"),
        sendCase("set net port", [](auto& m) { m.sendSetNetPort(); }, "<#SPORT[5000]>"),
        sendCase("net default", [](auto& m) { m.sendNetDefault(); }, "<#NETDEFAULT>"),
        sendCase("set ip", [](auto& m) { m.sendSetIp("10.1.2.3"); }, "<#SIPR10.1.2.3>"),
        sendCase("set gateway", [](auto& m) { m.sendSetGateway("10.1.2.254"); }, "<#GAR10.1.2.254>"),
        sendCase("set subnet mask", [](auto& m) { m.sendSetSubnetMask("255.255.255.0"); }, "<#SUBR255.255.255.0>"),
        sendCase("set mac address", [](auto& m) { m.sendSetMacAddress("00.1A.2B.3C.4D.5E"); }, "<#SHAR0x00.0x1A.0x2B.0x3C.0x4D.0x5E>"),
        sendCase("query version", [](auto& m) { m.sendQueryVersion(); }, "/^Version;"),
        sendCase("query type", [](auto& m) { m.sendQueryType(); }, "/*Type;"),
        sendCase("query net port", [](auto& m) { m.sendQueryNetPort(); }, "<^SPORT>"),
        sendCase("query ip", [](auto& m) { m.sendQueryIp(); }, "<^SIPR>"),
        sendCase("query subnet mask", [](auto& m) { m.sendQuerySubnetMask(); }, "<^SUBR>"),
        sendCase("query gateway", [](auto& m) { m.sendQueryGateway(); }, "<^GAR>"),
        sendCase("query mac address", [](auto& m) { m.sendQueryMacAddress(); }, "<^SHAR>"),
        sendCase("standard switch", [](auto& m) { m.sendStandardSwitch(); }, "Standardswitch."),
        sendCase("fast switch", [](auto& m) { m.sendFastSwitch(); }, "Fastswitch."),
        sendCase("read write edid", [](auto& m) { m.sendReadWriteEdid(); }, "RWEDID."),
        sendCase("default edid", [](auto& m) { m.sendDefaultEdid(); }, "DefaultEDID."),
        sendCase("exit set", [](auto& m) { m.sendExitSet(); }, "EXITSET."),
        sendCase("set in", [](auto& m) { m.sendSetIn(kPrefix, 2); }, "12SETIN."),
        sendCase("set out", [](auto& m) { m.sendSetOut(kPrefix, 2); }, "12SETOUT."),
        sendCase("menu C08", [](auto& m) { m.sendMenuC08(11); }, "11C08."),
        sendCase("menu C02", [](auto& m) { m.sendMenuC02(5); }, "05C02."),
        sendCase("menu C15", [](auto& m) { m.sendMenuC15(3); }, "03C15."),
        sendCase("menu C30", [](auto& m) { m.sendMenuC30(13); }, "03C30."),
        sendCase("menu C21", [](auto& m) { m.sendMenuC21(21); }, "21C21."),
        sendCase("menu C22", [](auto& m) { m.sendMenuC22(22); }, "22C22."),
        sendCase("menu C23", [](auto& m) { m.sendMenuC23(23); }, "23C23."),
        sendCase("menu C24", [](auto& m) { m.sendMenuC24(24); }, "24C24."),
        sendCase("menu C25", [](auto& m) { m.sendMenuC25(25); }, "25C25."),
        sendCase("menu C26", [](auto& m) { m.sendMenuC26(42); }, "42C26."),
        sendCase("menu C27", [](auto& m) { m.sendMenuC27(5); }, "05C27."),
    };
    return cases;
}

// The ways a link lets commands go unsent.
enum EDropWay { HeldTooLong, GivenUp, HeldBound, SocketBound, SerialBound, SerialGivenUp };

} // namespace

class TestLinks : public QObject
{
    Q_OBJECT

    static void runCase(const SendCase& c, CDeviceSimulator& sim, bool serial)
    {
        g_outPutMgr->m_nSwitchType = c.switchType;
        sim.clearReceived();
        if (serial)
            c.serial(*g_serialClientMgr);
        else
            c.tcp(*g_tcpClientMgr);
        QCOMPARE(receivedBeforeMarker(sim), c.expected);
    }

private slots:
    void initTestCase()
    {
        loadShippedLanguage();
        registerMacCodes();
        g_nPorts = 32;
    }

    void cleanup()
    {
        resetLinks();
        g_outPutMgr->m_nSwitchType = 1;
        g_nPorts = 32;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- connecting ---

    void heartbeatOnConnect()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(linkUp(sim, client));
        QCOMPARE(receivedBeforeMarker(sim), kHeartbeat);
        QCOMPARE(client->m_nMissed, 0);
        QCOMPARE(client->lastTitle(), linkTitle(true));
        QVERIFY(!uiText("/window_connected").isEmpty());
        // Commands are not held back by Nagle's algorithm.
        QCOMPARE(client->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    }

    void answeredHeartbeatsKeepTheLink()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        QSignalSpy connections(&sim, &CDeviceSimulator::connectionCountChanged);
        CTcpClient* client = connectTcp(sim);
        QVERIFY(linkUp(sim, client));
        client->m_pTimer->setInterval(150);
        QVERIFY(QTest::qWaitFor([&] { return sim.received().count(kHeartbeat) >= 4; }, 5000));
        QCOMPARE(connections.count(), 1);
        QCOMPARE(client->m_nMissed, 0);
        QCOMPARE(client->lastTitle(), linkTitle(true));
    }

    void silentDeviceIsReconnected()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        sim.setSilent(true);
        QSignalSpy connections(&sim, &CDeviceSimulator::connectionCountChanged);
        CTcpClient* client = connectTcp(sim);
        QVERIFY(sim.waitForReceived(11, 5000));
        client->m_pTimer->setInterval(3600 * 1000);  // ticks are driven by hand
        // One unanswered heartbeat: the next tick turns the title and reconnects.
        client->sl_timerOut();
        QCOMPARE(client->m_nMissed, 1);
        QCOMPARE(client->lastTitle(), linkTitle(false));
        QTRY_VERIFY_WITH_TIMEOUT(connections.count() >= 3, 3000);  // up, down, up again
        // The new connection sends its heartbeat at once; still unanswered.
        QTRY_COMPARE_WITH_TIMEOUT(sim.received(), kHeartbeat.repeated(2), 3000);
        client->sl_timerOut();
        QCOMPARE(client->m_nMissed, 2);
        QCOMPARE(client->lastTitle(), linkTitle(false));
        // The device answers again: the link is back after the next reconnect.
        sim.setSilent(false);
        client->m_pTimer->setInterval(200);
        client->sl_timerOut();
        QTRY_COMPARE_WITH_TIMEOUT(client->m_nMissed, 0, 5000);
        QCOMPARE(client->lastTitle(), linkTitle(true));
    }

    // A device that takes the connection but never answers: the title never
    // says connected, reconnects or not; the first heartbeat reply turns it.
    void silentDevicesTitle()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        sim.setSilent(true);
        QSignalSpy states(CLinkEvents::instance(), &CLinkEvents::linkStateChanged);
        CTcpClient* client = connectTcp(sim);
        client->m_pTimer->setInterval(100);
        QTRY_VERIFY_WITH_TIMEOUT(sim.received().count(kHeartbeat) >= 3, 5000);  // heartbeats, reconnects
        QVERIFY(sim.connectionCount() >= 1);
        QVERIFY(!states.isEmpty());
        for (const QList<QVariant>& state : qAsConst(states))
            QVERIFY2(!state[0].toBool(), qPrintable(state[1].toString()));
        QCOMPARE(client->lastTitle(), linkTitle(false));

        sim.setSilent(false);
        QTRY_COMPARE_WITH_TIMEOUT(client->lastTitle(), linkTitle(true), 5000);
        QVERIFY(client->m_bReplySeen);
        QCOMPARE(client->m_nMissed, 0);
    }

    void reopenedDeviceIsReconnected()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(linkUp(sim, client));
        client->m_pTimer->setInterval(200);
        const quint16 port = sim.tcpPort();
        sim.stopListening();
        QTRY_COMPARE_WITH_TIMEOUT(client->lastTitle(), linkTitle(false), 3000);
        QTest::qWait(500);  // a few refused reconnects
        // The device answers the heartbeat a little after the connection
        // stands; the ticks are far enough apart to let it.
        sim.setChunkSize(1);
        sim.setChunkGapMs(30);
        client->m_pTimer->setInterval(600);
        QVERIFY(sim.listenTcp(port));
        // The title turns connected, and the miss count goes back to 0, once
        // the heartbeat is answered.
        QTRY_COMPARE_WITH_TIMEOUT(client->lastTitle(), linkTitle(true), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(client->m_nMissed, 0, 5000);
        QCOMPARE(client->lastTitle(), linkTitle(true));
    }

    void duplicateAndNullClients()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        CTcpClient* first = connectTcp(sim);
        QVERIFY(first);
        QPointer<CTcpClient> second = new CTcpClient;
        second->m_strHost = QStringLiteral("127.0.0.1");
        second->m_nPort = sim.tcpPort();
        g_tcpClientMgr->addClient(second);
        QVERIFY(!g_tcpClientMgr->m_bAddOk);
        QCOMPARE(g_tcpClientMgr->m_clients, QList<CTcpClient*>{first});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(second.isNull());  // a refused client is deleted
        // Another device on the same host answers on another port.
        CDeviceSimulator other("KORVA-NEX0808");
        QVERIFY(other.listenTcp());
        CTcpClient* third = connectTcp(other);
        QVERIFY(third);
        QCOMPARE(g_tcpClientMgr->m_clients, (QList<CTcpClient*>{third, first}));
        g_tcpClientMgr->eraseClient(0);
        g_tcpClientMgr->m_bAddOk = true;
        g_tcpClientMgr->addClient(nullptr);
        QVERIFY(g_tcpClientMgr->m_bAddOk);
        g_tcpClientMgr->eraseClient(5);
        g_tcpClientMgr->eraseClient(-1);
        QCOMPARE(g_tcpClientMgr->m_clients.size(), 1);
        QCOMPARE(g_tcpClientMgr->indexOfClient(first), 0);
    }

    // --- receiving ---

    void receive_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<QByteArray>("noise");
        QTest::newRow("whole replies") << 0 << QByteArray();
        QTest::newRow("1-byte chunks") << 1 << QByteArray();
        QTest::newRow("5-byte chunks with noise") << 5 << QByteArray("\x01~I V1x Out");
        QTest::newRow("noise") << 0 << QByteArray("garbage C  \r\n");
    }

    void receive()
    {
        QFETCH(int, chunk);
        QFETCH(QByteArray, noise);
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(linkUp(sim, client));
        RecordingSink sink(false);
        client->setReplyHook(&sink);
        sim.setChunkSize(chunk);
        sim.setChunkGapMs(0);
        sim.setNoise(noise);
        sim.setCardTypes("1236", "1F23");
        g_tcpClientMgr->sendGetStatus();
        g_tcpClientMgr->sendSearchBoardType();
        QStringList expected;
        for (int out = 1; out <= 32; ++out)
            expected << QStringLiteral("sw %1 %1").arg(out);
        expected << "in 1236" << "out 1F23";
        QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), expected.size(), 10000);
        QCOMPARE(sink.events, expected);
        client->setReplyHook(nullptr);
    }

    // More than the ring holds, in one burst: everything decodes, in order.
    void burstLargerThanRing()
    {
        g_nPorts = 288;
        CDeviceSimulator sim("KORVA-NEX288288");
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(linkUp(sim, client));
        RecordingSink sink(false);
        client->setReplyHook(&sink);
        QStringList expected;
        const QByteArray burst = reportRounds(12, &expected);
        QVERIFY(burst.size() > int(kRingSize));
        sim.inject(burst);
        QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), expected.size(), 10000);
        QCOMPARE(sink.events, expected);
        client->setReplyHook(nullptr);
        g_nPorts = 32;
    }

    // A flood far beyond what one turn reads, with reports amid it: what
    // one turn leaves is read on the next, so every report arrives, in order.
    void floodIsReadToTheEnd_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::newRow("tcp") << false;
        QTest::newRow("serial") << true;
    }

    void floodIsReadToTheEnd()
    {
        QFETCH(bool, serial);
        g_nPorts = 288;
        CDeviceSimulator sim("KORVA-NEX288288");
        CLinkClient* client = linkTo(sim, serial);
        QVERIFY(client);
        RecordingSink sink(false);
        client->setReplyHook(&sink);
        const int kPieces = 8;
        const int pieceLength = 20 * CLinkClient::kChunksPerTurn * int(kRingSize) / kPieces;
        QByteArray flood;
        QStringList expected;
        for (int i = 1; i <= kPieces; ++i) {
            flood += CDeviceSimulator::floodText(flood.size(), pieceLength, i % 2);
            flood += CDeviceSimulator::routingReport("V", i, 280 + i, false);
            expected << QStringLiteral("sw %1 %2").arg(i).arg(280 + i);
        }
        sim.inject(flood);
        QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), expected.size(), 30000);
        QCOMPARE(sink.events, expected);
        client->setReplyHook(nullptr);
        g_nPorts = 32;
    }

    // Each report tells that the device has read what was written before
    // it: the system is asked what it still holds only while something
    // written may not have reached the device, not once for every report.
    void reportsAskTheSystemOnlyWhileInDoubt_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<int>("chunk");  // 0: replies whole
        QTest::newRow("tcp") << false << 0;
        QTest::newRow("serial") << true << 0;
        QTest::newRow("tcp, 7-byte pieces") << false << 7;
        QTest::newRow("serial, 7-byte pieces") << true << 7;
    }

    void reportsAskTheSystemOnlyWhileInDoubt()
    {
        QFETCH(bool, serial);
        QFETCH(int, chunk);
        g_nPorts = 288;
        CDeviceSimulator sim("KORVA-NEX288288");
        CLinkClient* client = linkTo(sim, serial);
        QVERIFY(client);
        sim.setChunkSize(chunk);
        sim.setChunkGapMs(0);
        RecordingSink sink(false);
        client->setReplyHook(&sink);
        int chunks = 0;
        const QMetaObject::Connection counting =
            QObject::connect(CLinkEvents::instance(), &CLinkEvents::chunkReceived, [&chunks] { ++chunks; });
        const qint64 before = CLinkClient::systemUnsentQueries();
        // Every kind of report: the routing of each output, both card lists.
        const QByteArray inCards = QByteArray("123678").repeated(6);
        const QByteArray outCards = QByteArray("124567").repeated(6);
        sim.setCardTypes(inCards, outCards);
        if (serial) {
            QVERIFY(g_serialClientMgr->sendGetStatus() > 0);
            QVERIFY(g_serialClientMgr->sendSearchBoardType() > 0);
        } else {
            QVERIFY(g_tcpClientMgr->sendGetStatus() > 0);
            QVERIFY(g_tcpClientMgr->sendSearchBoardType() > 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), 290, 10000);
        QCOMPARE(sink.events.mid(288), (QStringList{"in " + QString::fromLatin1(inCards), "out " + QString::fromLatin1(outCards)}));
        const qint64 asked = CLinkClient::systemUnsentQueries() - before;
        QObject::disconnect(counting);
        // At most once a read, and twice more (the first report after the
        // queries, a heartbeat answered meanwhile).
        QVERIFY2(asked <= chunks + 2, qPrintable(QStringLiteral("%1 queries, %2 reads").arg(asked).arg(chunks)));
        // However the replies are cut, each write (the two queries, and a
        // heartbeat the watchdog may send meanwhile) asks at most at the
        // reads until a whole report follows it, a report being within
        // three pieces, and at that report.
        const int writes = 3;
        QVERIFY2(asked <= 4 * writes, qPrintable(QStringLiteral("%1 queries").arg(asked)));
        QCOMPARE(client->takenBytes(), client->writtenBytes());
        client->setReplyHook(nullptr);
        g_nPorts = 32;
    }

    // A device sending as fast as loopback takes, far faster than the parse:
    // the link holds a bounded amount unread, so the resident size stays
    // flat while the program goes on reading, and a routing answered amid
    // the flood still reaches the models.
    void fullSpeedDeviceKeepsMemoryFlat()
    {
        g_nPorts = 288;
        CDeviceSimulator sim("KORVA-NEX288288");
        QVERIFY(sim.listenTcp());
        QVERIFY(linkUp(sim, connectTcp(sim)));
        qint64 taken = 0;
        QObject counting;
        QObject::connect(CLinkEvents::instance(), &CLinkEvents::chunkReceived, &counting,
                         [&](const QByteArray& chunk) { taken += chunk.size(); });
        sim.setFlood(kFullSpeed);
        QTest::qWait(500);
        const long before = liveResidentKiB();
        const qint64 takenBefore = taken;
        long peak = before;
        const auto grewWithin = [&] {
            peak = qMax(peak, liveResidentKiB());
            qInfo("resident size %ld KiB, at most %ld KiB more under the flood; %lld MB read", before,
                  peak - before, (taken - takenBefore) / 1000000);
            return peak - before < kFlatKiB;
        };
        // Read throughout: what the link took is counted, however long a
        // loaded machine takes to take it.
        QVERIFY(QTest::qWaitFor(
            [&] {
                peak = qMax(peak, liveResidentKiB());
                return taken - takenBefore > kFloodCountedBytes;
            },
            120000));
        QVERIFY(grewWithin());
        g_tcpClientMgr->sendSwitchVideo(7, {281});
        QVERIFY(QTest::qWaitFor(
            [&] {
                peak = qMax(peak, liveResidentKiB());
                return g_outPutMgr->inputOfOutput(281) == 7;
            },
            30000));
        sim.setFlood(0);
        QVERIFY(grewWithin());
        // The link was read throughout, not stalled.
        QVERIFY(taken - takenBefore > kFloodCountedBytes);
        g_nPorts = 32;
    }

    // Two serial clients on the one shared port, and the program held inside
    // a parse (a hook that turns the event loop, as a question would) while
    // the device goes on sending: the port then holds more than the rest of
    // the turn's chunks. A burst of reports only, so that every chunk ends
    // inside a report: what the turn leaves is read next turn by the same
    // client, and every report arrives once, in order.
    void serialClientsShareOneStream()
    {
        g_nPorts = 288;
        CDeviceSimulator sim("KORVA-NEX288288");
        CSerialClient* first = openSerial(sim);
        QVERIFY(linkUp(sim, first));
        auto* second = new CSerialClient;
        second->m_strPortName = QStringLiteral("other");
        g_serialClientMgr->addSerial(second);
        QVERIFY(g_serialClientMgr->m_bAddOk);
        // Beyond three chunks: what the held turn still takes.
        const qint64 held = 3 * qint64(kRingSize) + 64;
        QVERIFY(held < CLinkClient::kReadBufferBytes);
        HoldingSink sink;
        sink.hold = [&] { return QTest::qWaitFor([&] { return g_serialPort->bytesAvailable() >= held; }, 10000); };
        first->setReplyHook(&sink);
        second->setReplyHook(&sink);
        QStringList expected;
        const QByteArray burst = reportRounds(40, &expected);
        QVERIFY(burst.size() > 2 * held);
        sim.inject(burst);
        QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), expected.size(), 20000);
        QVERIFY(sink.held);
        QCOMPARE(sink.events, expected);
        first->setReplyHook(nullptr);
        second->setReplyHook(nullptr);
        g_nPorts = 32;
    }

    // --- sending ---

    void sendTcp_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < sendCases().size(); ++i)
            QTest::newRow(sendCases()[i].name) << i;
    }

    void sendTcp()
    {
        QFETCH(int, index);
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        sim.setSilent(true);
        CTcpClient* client = connectTcp(sim);
        QVERIFY(sim.waitForReceived(11, 5000));
        QVERIFY(client);
        runCase(sendCases()[index], sim, false);
    }

    void sendSerial_data() { sendTcp_data(); }

    void sendSerial()
    {
        QFETCH(int, index);
        CDeviceSimulator sim("KORVA-NEX3232");
        sim.setSilent(true);
        QVERIFY(openSerial(sim));
        QVERIFY(sim.waitForReceived(11, 5000));
        runCase(sendCases()[index], sim, true);
    }

    void noClientsSendNothing()
    {
        QCOMPARE(g_tcpClientMgr->sendGetStatus(), 0);
        QCOMPARE(g_serialClientMgr->sendSearchBoardType(), 0);
    }

    void routingGoesSerialFirst()
    {
        CDeviceSimulator serialSim("KORVA-NEX1616");
        CDeviceSimulator tcpSim("KORVA-NEX1616");
        QVERIFY(tcpSim.listenTcp());
        CSerialClient* serial = openSerial(serialSim);
        QVERIFY(serial);
        CTcpClient* tcp = connectTcp(tcpSim);
        QVERIFY(linkUp(tcpSim, tcp));
        QVERIFY(serialSim.waitForReceived(11, 3000));
        serialSim.clearReceived();
        tcpSim.clearReceived();
        CommandRecorder sent;
        CLinks::sendRouting(COutPutMgr::SwitchVideo, 5, {1, 2});
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent[0].serial && sent[0].client == serial);
        QVERIFY(!sent[1].serial && sent[1].client == tcp);
        QVERIFY(serialSim.waitForReceived(6, 3000));
        QVERIFY(tcpSim.waitForReceived(6, 3000));
        QCOMPARE(serialSim.received().left(6), QByteArray("5V1,2."));
        QCOMPARE(tcpSim.received().left(6), QByteArray("5V1,2."));
    }

    void newestTcpClientFirst()
    {
        CDeviceSimulator older("KORVA-NEX0808");
        CDeviceSimulator newer("KORVA-NEX0808");
        QVERIFY(older.listenTcp());
        QVERIFY(newer.listenTcp());
        CTcpClient* a = connectTcp(older, QStringLiteral("127.0.0.1"));
        CTcpClient* b = connectTcp(newer, QStringLiteral("localhost"));
        QVERIFY(a && b);
        QVERIFY(linkUp(older, a));
        QVERIFY(linkUp(newer, b));
        CommandRecorder sent;
        g_tcpClientMgr->sendSwitchAudio(2, {3});
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].client, static_cast<const void*>(b));
        QCOMPARE(sent[1].client, static_cast<const void*>(a));
        QVERIFY(older.waitForReceived(11 + 4, 3000));
        QVERIFY(newer.waitForReceived(11 + 4, 3000));
        QVERIFY(older.received().endsWith("2A3."));
        QVERIFY(newer.received().endsWith("2A3."));
        // Removing the top row removes the newest client.
        g_tcpClientMgr->eraseClient(0);
        QCOMPARE(g_tcpClientMgr->m_clients, QList<CTcpClient*>{a});
    }

    // --- a device that stops reading, a link still connecting, no sockets ---

    void deviceThatStopsReading_data() { floodIsReadToTheEnd_data(); }

    // Routings of every output, as fast as the program makes them, to a
    // device that has stopped reading: what the link holds unsent stays
    // within its bound; the link is dropped and opened anew, again at each
    // stall, and the operator is told once, naming the device, also while
    // the device answers heartbeats it never read. Once the device reads
    // again it answers, the link is back, and the next stall is told again.
    void deviceThatStopsReading()
    {
        QFETCH(bool, serial);
        g_nPorts = 288;
        CDeviceSimulator sim("KORVA-NEX288288");
        CLinkClient* client = nullptr;
        QString device;
        if (serial) {
            client = openSerial(sim);
            device = sim.ptyPath();
        } else {
            QVERIFY(sim.listenTcp());
            client = connectTcp(sim);
            device = QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort());
        }
        QVERIFY(linkUp(sim, client));
        client->m_pTimer->setInterval(3600 * 1000);  // no watchdog tick meanwhile
        const auto unsent = [&] {
            return serial ? g_serialPort->bytesToWrite() : static_cast<CTcpClient*>(client)->bytesToWrite();
        };
        const QList<int> outputs = range(1, 288);
        int routings = 0;
        qint64 most = 0;
        // Routes until the link was dropped (drops) times in all.
        int dropped = 0;
        QObject watching;
        if (serial)
            QObject::connect(g_serialPort, &QIODevice::aboutToClose, &watching, [&] { ++dropped; });
        else
            QObject::connect(static_cast<CTcpClient*>(client), &QAbstractSocket::stateChanged, &watching,
                             [&](QAbstractSocket::SocketState s) { dropped += s == QAbstractSocket::UnconnectedState; });
        const auto routeUntilDropped = [&](int drops) {
            for (int sent = 0; dropped < drops && sent < 40000; ++sent) {
                const int input = ++routings % 288 + 1;
                if (serial)
                    g_serialClientMgr->sendSwitchVideo(input, outputs);
                else
                    g_tcpClientMgr->sendSwitchVideo(input, outputs);
                most = qMax(most, unsent());
                if (sent % 64 == 0)
                    QTest::qWait(1);
            }
            qInfo("%d routings, at most %lld bytes unsent, %d drops", routings, most, dropped);
            return dropped >= drops;
        };

        Answers answers;
        sim.setStopReading(true);
        QVERIFY(routeUntilDropped(1));
        QVERIFY(most <= CLinkClient::kWriteBufferBytes);
        QVERIFY(most > CLinkClient::kWriteBufferBytes / 2);  // the bound, not something else, dropped it
        QTRY_COMPARE_WITH_TIMEOUT(answers.warnings(), 1, 3000);
        QVERIFY2(answers.asked[0].text.contains(device), qPrintable(answers.asked[0].text));
        QVERIFY(answers.asked[0].text.contains(QStringLiteral("stopped taking commands")));
        QVERIFY(client->m_nMissed > 0);  // down until a heartbeat is answered
        // The device goes on answering heartbeats it never read: each new
        // link looks back, fills too and is dropped again; nothing more is
        // said, the device took no command meanwhile.
        sim.setUnaskedHeartbeatMs(50);
        for (int drop = 2; drop <= 4; ++drop) {
            QTRY_COMPARE_WITH_TIMEOUT(client->m_nMissed, 0, 5000);
            QVERIFY(routeUntilDropped(drop));
            QVERIFY(most <= CLinkClient::kWriteBufferBytes);
        }
        QTest::qWait(200);
        QCOMPARE(answers.warnings(), 1);
        sim.setUnaskedHeartbeatMs(0);

        // The device reads again: it answers the heartbeat of the new link
        // and the status query that follows it.
        RecordingSink reports(false);
        client->setReplyHook(&reports);
        sim.setStopReading(false);
        // On the serial line the heartbeat sent on reopening follows a
        // command cut short; the watchdog's next one is answered.
        if (serial) {
            QVERIFY(sendMarker(sim));
            static_cast<CSerialClient*>(client)->sl_timerOut();
        }
        // The title says connected once it answered both.
        QTRY_COMPARE_WITH_TIMEOUT(client->m_nMissed, 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!reports.events.isEmpty(), 10000);
        QCOMPARE(client->lastTitle(), linkTitle(true));
        client->setReplyHook(nullptr);
        sim.setStopReading(true);
        QVERIFY(routeUntilDropped(5));
        QTRY_COMPARE_WITH_TIMEOUT(answers.warnings(), 2, 3000);
        QCOMPARE(answers.warnings(), 2);
        sim.setStopReading(false);
        g_nPorts = 32;
    }

    void deviceThatTalksButReadsNothing_data() { floodIsReadToTheEnd_data(); }

    // A device that stops reading but goes on sending the heartbeat's reply
    // unasked, with fewer routings than the system's buffers take (the
    // program holds little or nothing itself): the watchdog still asks for
    // the heartbeat, its unanswered heartbeat turns the title disconnected
    // until the device reads again, and the operator is told once an
    // episode, however often the link is made anew meanwhile.
    void deviceThatTalksButReadsNothing()
    {
        QFETCH(bool, serial);
        g_nPorts = 288;
        CDeviceSimulator sim("KORVA-NEX288288");
        CLinkClient* client = linkTo(sim, serial);
        QVERIFY(client);
        QCOMPARE(client->lastTitle(), linkTitle(true));
        const QList<int> outputs = range(1, 288);
        int routings = 0;
        const auto route = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const int input = ++routings % 288 + 1;
                if (serial)
                    g_serialClientMgr->sendSwitchVideo(input, outputs);
                else
                    g_tcpClientMgr->sendSwitchVideo(input, outputs);
            }
        };
        Answers answers;
        QSignalSpy states(CLinkEvents::instance(), &CLinkEvents::linkStateChanged);
        const auto toldConnected = [&] {
            for (const QList<QVariant>& state : qAsConst(states))
                if (state[0].toBool())
                    return true;
            return false;
        };
        const auto missesAfter = [&](int from) {
            int misses = 0;
            for (int i = from; i < states.size(); ++i)
                misses += !states[i][0].toBool();
            return misses;
        };

        sim.setStopReading(true);
        sim.setUnaskedHeartbeatMs(50);
        // About 56 KB: the system holds a TCP link's share, a pseudo-terminal
        // some of it.
        route(40);
        QVERIFY(client->unsentBytes() > 0);
        if (!serial)
            QVERIFY(static_cast<CTcpClient*>(client)->bytesToWrite() < client->unsentBytes());
        QVERIFY(client->unsentBytes() < CLinkClient::kWriteBufferBytes);
        client->m_pTimer->setInterval(300);
        QTRY_COMPARE_WITH_TIMEOUT(answers.warnings(), 1, 10000);
        QVERIFY2(answers.asked[0].text.contains(client->deviceName()), qPrintable(answers.asked[0].text));
        QVERIFY(answers.asked[0].text.contains(QStringLiteral("stopped taking commands")));
        QCOMPARE(client->lastTitle(), linkTitle(false));

        // More routings, more unanswered heartbeats (the TCP link made anew
        // each time): nothing more is said, the title stays disconnected.
        for (int round = 0; round < 2; ++round) {
            const int from = states.size();
            route(40);
            QVERIFY(QTest::qWaitFor([&] { return missesAfter(from) >= 2; }, 10000));
        }
        QCOMPARE(answers.warnings(), 1);
        QVERIFY(!toldConnected());
        QCOMPARE(client->lastTitle(), linkTitle(false));

        // The device reads again, all that waits (no watchdog tick while it
        // catches up): the heartbeat behind it and the status query that
        // follows are answered.
        client->m_pTimer->setInterval(3600 * 1000);
        sim.setUnaskedHeartbeatMs(0);
        sim.setStopReading(false);
        QTRY_COMPARE_WITH_TIMEOUT(client->lastTitle(), linkTitle(true), 10000);
        QCOMPARE(client->m_nMissed, 0);
        QCOMPARE(answers.warnings(), 1);
        // Its reports to what it read have all come: they would end the
        // next episode (the device took those commands).
        QVERIFY(sendMarker(sim));
        client->m_bReplySeen = false;
        client->sendHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(client->m_bReplySeen, 10000);
        client->m_pTimer->setInterval(300);

        // A new episode is told again.
        sim.setStopReading(true);
        route(40);
        QTRY_COMPARE_WITH_TIMEOUT(answers.warnings(), 2, 10000);
        QCOMPARE(client->lastTitle(), linkTitle(false));
        client->m_pTimer->setInterval(3600 * 1000);
        sim.setStopReading(false);
        g_nPorts = 32;
    }

    // Routings every 250 ms to a device whose handshake waits (its accept
    // queue is full): no routing ends the connection attempt, and the
    // attempt that holds them is not made anew (its answer may be on its
    // way); each is held and goes out, in order and before the heartbeat,
    // once the device takes the connection.
    void routingWhileConnecting()
    {
        FullBacklog backlog;
        QVERIFY(backlog.ok());
        CDeviceSimulator sim("KORVA-NEX3232");
        CTcpClient* client = idleClientOf(backlog.port, {100});
        QVERIFY(client);
        int attempts = 0;
        QObject watching;
        QObject::connect(client, &QAbstractSocket::stateChanged, &watching,
                         [&](QAbstractSocket::SocketState s) { attempts += s == QAbstractSocket::ConnectingState; });
        client->reconnect();
        QCOMPARE(client->state(), QAbstractSocket::ConnectingState);
        const int routings = 8;
        for (int i = 0; i < routings; ++i) {
            g_tcpClientMgr->sendSwitchVideo(5, {1, 2});
            QTest::qWait(250);  // many of the attempt's times
            QCOMPARE(client->state(), QAbstractSocket::ConnectingState);
        }
        QCOMPARE(attempts, 1);
        QVERIFY(sim.adoptListener(backlog.handOver()));
        // The system's next try of the same attempt gets through.
        QVERIFY(QTest::qWaitFor([&] { return client->m_bReplySeen; }, 20000));
        QCOMPARE(attempts, 1);
        QCOMPARE(receivedBeforeMarker(sim), QByteArray("5V1,2.").repeated(routings) + kHeartbeat);
    }

    void unsentGoesTogether_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("tcp, held too long while connecting") << int(HeldTooLong);
        QTest::newRow("tcp, a link given up by reconnect()") << int(GivenUp);
        QTest::newRow("tcp, the unsent bound while connecting") << int(HeldBound);
        QTest::newRow("tcp, the unsent bound of the socket") << int(SocketBound);
        QTest::newRow("serial, the unsent bound of the port") << int(SerialBound);
        QTest::newRow("serial, a port given up by reconnect()") << int(SerialGivenUp);
    }

    // Every way a link lets commands go unsent: what it holds goes
    // together, with the rest of the sequence being written (routings of
    // video, in one turn or in several), so no part of it goes out after a
    // part that did not: the device gets none of what the link held, only
    // what its transport had taken before it stopped reading. The operator
    // is told once, naming the device. The next sequence (routings of
    // audio) goes out whole once the link is back.
    void unsentGoesTogether()
    {
        QFETCH(int, way);
        g_nPorts = 288;
        CDeviceSimulator sim("KORVA-NEX288288");
        const bool serial = way == SerialBound || way == SerialGivenUp;
        const bool connecting = way == HeldTooLong || way == GivenUp || way == HeldBound;
        const QList<int> outputs = range(1, 288);
        // Each routing names all outputs: about 1 KB, told apart by its letter.
        int videos = 0;  // the inputs follow one another through the sequence
        const auto video = [&](int count) {
            for (int i = 1; i <= count; ++i) {
                const int input = ++videos % 288 + 1;
                serial ? g_serialClientMgr->sendSwitchVideo(input, outputs)
                       : g_tcpClientMgr->sendSwitchVideo(input, outputs);
            }
        };
        const auto audio = [&](int count) {
            for (int i = 1; i <= count; ++i)
                serial ? g_serialClientMgr->sendSwitchAudio(i % 288 + 1, outputs)
                       : g_tcpClientMgr->sendSwitchAudio(i % 288 + 1, outputs);
        };

        Answers answers;
        std::unique_ptr<FullBacklog> backlog;
        CLinkClient* client = nullptr;
        CTcpClient* tcp = nullptr;
        QString device;
        if (connecting) {
            backlog = std::make_unique<FullBacklog>();
            QVERIFY(backlog->ok());
            tcp = idleClientOf(backlog->port, {100});
            QVERIFY(tcp);
            client = tcp;
            device = QStringLiteral("127.0.0.1:%1").arg(backlog->port);
            tcp->reconnect();
            QCOMPARE(tcp->state(), QAbstractSocket::ConnectingState);
        } else if (serial) {
            client = openSerial(sim);
            QVERIFY(linkUp(sim, client));
            device = sim.ptyPath();
        } else {
            QVERIFY(sim.listenTcp());
            client = tcp = connectTcp(sim);
            QVERIFY(linkUp(sim, client));
            device = QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort());
        }
        client->m_pTimer->setInterval(3600 * 1000);  // no watchdog tick meanwhile

        switch (way) {
        case HeldTooLong:
            // Written in two turns; the first waits as long as it may, and
            // the younger one goes with it.
            client->m_pTimer->setInterval(300);
            client->m_pTimer->stop();
            video(3);
            QTest::qWait(100);
            video(3);
            QTRY_COMPARE_WITH_TIMEOUT(tcp->heldBytes(), qint64(0), 5000);
            client->m_pTimer->setInterval(3600 * 1000);  // what follows may wait
            break;
        case GivenUp:
            video(5);
            tcp->abort();  // the link is ended, as a caller may
            tcp->reconnect();
            break;
        case HeldBound:
        case SocketBound:
        case SerialBound:
            if (!connecting)
                sim.setStopReading(true);
            // In one turn, past the bound whatever the transport takes
            // itself, and some more after it.
            while (!client->refusesCommands() && videos < 100000)
                video(1);
            video(10);
            break;
        case SerialGivenUp:
            sim.setStopReading(true);
            // More than the line takes: the port holds the rest.
            video(200);
            QVERIFY(g_serialPort->bytesToWrite() > 0);
            client->reconnect();  // as the watchdog does at its sixth missed tick
            break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers.warnings(), 1, 5000);
        QVERIFY2(answers.asked[0].text.contains(device), qPrintable(answers.asked[0].text));
        QVERIFY(answers.asked[0].text.contains(QStringLiteral("stopped taking commands")));
        if (tcp)
            QCOMPARE(tcp->heldBytes(), qint64(0));

        // The device takes the link again; the next sequence goes out whole.
        if (connecting)
            QVERIFY(sim.adoptListener(backlog->handOver()));
        sim.setStopReading(false);
        audio(3);
        RecordingSink reports(false);
        client->setReplyHook(&reports);
        if (serial) {
            QVERIFY(sendMarker(sim));
            static_cast<CSerialClient*>(client)->sl_timerOut();
        }
        QTRY_COMPARE_WITH_TIMEOUT(client->m_nMissed, 0, 20000);
        // Asked for its status: the wall learns what the device kept.
        QTRY_VERIFY_WITH_TIMEOUT(!reports.events.isEmpty(), 10000);
        client->setReplyHook(nullptr);
        QVERIFY(sendMarker(sim));
        // The inputs of the routings of video the device got, in order: no
        // more than what its transport had taken before it stopped (nothing
        // where the link held all of it), and nothing after a gap. Each
        // link's commands are whole, whatever came on another link meanwhile.
        QList<int> inputs;
        int audios = 0;
        for (const QByteArray& command : sim.commands()) {
            const int at = command.indexOf("V1,2,3,");
            int from = at;
            while (from > 0 && command.at(from - 1) >= '0' && command.at(from - 1) <= '9')
                --from;
            if (at >= 0)
                inputs << command.mid(from, at - from).toInt();
            audios += command.contains("A1,2,3,");
        }
        QList<int> prefix;
        for (int i = 1; i <= inputs.size(); ++i)
            prefix << i % 288 + 1;
        QCOMPARE(inputs, prefix);
        QVERIFY2(inputs.size() < videos, qPrintable(QStringLiteral("%1 of %2").arg(inputs.size()).arg(videos)));
        if (connecting)
            QCOMPARE(inputs.size(), 0);
        QCOMPARE(audios, 3);
        QStringList told;
        for (const CModalSeam::Request& r : qAsConst(answers.asked))
            told << r.text;
        QVERIFY2(answers.warnings() == 1, qPrintable(told.join(QLatin1String(" | "))));
        g_nPorts = 32;
    }

    // A device that never takes the connection: each attempt is made anew
    // after a longer time than the one before, up to the last (the times
    // shortened here); the watchdog's reconnect leaves an attempt within its
    // time alone; once a connection stood, the first short time again.
    void connectAttemptsLiveLonger()
    {
        FullBacklog backlog;
        QVERIFY(backlog.ok());
        CDeviceSimulator sim("KORVA-NEX3232");
        CTcpClient* client = idleClientOf(backlog.port, {100, 200, 400, 800, 1000});
        QVERIFY(client);
        QElapsedTimer clock;
        QList<qint64> starts;
        QList<int> lifetimes;  // each attempt's own, as it begins
        QObject watching;
        QObject::connect(client, &QAbstractSocket::stateChanged, &watching, [&](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::ConnectingState) {
                starts << clock.elapsed();
                lifetimes << client->connectLifetimeMs();
            }
        });
        // The lifetimes as each attempt took them; each attempt lived at
        // least its time (a timer never fires early), and was made anew by
        // its own clock, not by a later one (seconds of slack for a loaded
        // machine; the watchdog here ticks once an hour).
        const auto gapsAre = [&](const QList<int>& expected) {
            QStringList gaps;
            bool ok = starts.size() > expected.size() && lifetimes.mid(0, expected.size()) == expected;
            for (int i = 0; ok && i < expected.size(); ++i) {
                const qint64 gap = starts[i + 1] - starts[i];
                gaps << QString::number(gap);
                ok = gap >= expected[i] * 9 / 10 && gap < expected[i] + 5000;
            }
            qInfo("attempts made anew after %s ms", qPrintable(gaps.join(", ")));
            return ok;
        };
        clock.start();
        client->reconnect();
        QTRY_VERIFY_WITH_TIMEOUT(starts.size() >= 6, 30000);
        const int made = starts.size();
        client->reconnect();  // as the watchdog does while the link is down
        QCOMPARE(starts.size(), made);
        QTRY_VERIFY_WITH_TIMEOUT(starts.size() >= 8, 30000);
        QVERIFY(gapsAre({100, 200, 400, 800, 1000, 1000, 1000}));

        QVERIFY(sim.adoptListener(backlog.handOver()));
        QVERIFY(QTest::qWaitFor([&] { return client->m_bReplySeen; }, 5000));
        FullBacklog other;
        QVERIFY(other.ok());
        client->m_nPort = other.port;
        starts.clear();
        lifetimes.clear();
        client->reconnect();
        QTRY_VERIFY_WITH_TIMEOUT(starts.size() >= 3, 30000);
        QVERIFY(gapsAre({100, 200}));
    }

    // What is written while the link is being made, on every way a write
    // takes, goes out once the connection stands, before the heartbeat; the
    // attempt that holds it is not made anew however short its time; nothing
    // is written to the socket while it connects; a second Test lets go of
    // what the first held and asks once.
    void writtenWhileConnecting_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("the connection dialog's model query") << 0;
        QTest::newRow("a query through the manager") << 1;
        QTest::newRow("the client's send slot") << 2;
        // The dialog's Test again: the link given up, made anew, asked anew.
        QTest::newRow("the model query of a second Test") << 3;
    }

    void writtenWhileConnecting()
    {
        QFETCH(int, way);
        FullBacklog backlog;
        QVERIFY(backlog.ok());
        CDeviceSimulator sim("KORVA-NEX3232");
        SocketWriteWarnings warnings;
        CTcpClient* client = idleClientOf(backlog.port, {100});
        QVERIFY(client);
        QSignalSpy attempts(client, &QAbstractSocket::stateChanged);
        client->reconnect();
        const QByteArray query("/*Type;");
        if (way == 0)
            client->write(query);
        else if (way == 1)
            g_tcpClientMgr->sendQueryType();
        else if (way == 3) {
            client->write(query);
            client->stopConnecting();
            client->reconnect();
            client->write(query);
        } else
            client->sl_sendMessage(reinterpret_cast<const unsigned char*>(query.constData()), uint(query.size()));
        QCOMPARE(client->heldBytes(), qint64(query.size()));
        const int before = attempts.count();
        QTest::qWait(350);  // a few of the attempt's times
        QCOMPARE(attempts.count(), before);
        QVERIFY(sim.adoptListener(backlog.handOver()));
        QVERIFY(sim.waitForReceived(query.size() + kHeartbeat.size(), 20000));
        QCOMPARE(sim.received(), query + kHeartbeat);
        QCOMPARE(client->heldBytes(), qint64(0));
        QVERIFY2(warnings.seen.isEmpty(), qPrintable(warnings.seen.join('\n')));
    }

    // A device whose handshake takes longer than the first attempts' time
    // (loopback delayed in a network namespace of the test's own) is reached
    // again after its connection dropped.
    void slowHandshakeAfterADrop()
    {
        DelayedLoopback slow(700);  // about 1.5 s for the handshake
        if (!slow.entered)
            QSKIP(qPrintable(QStringLiteral("no network namespace here (%1); the attempt times are checked by "
                                            "connectAttemptsLiveLonger").arg(slow.why)));
        QVERIFY2(slow.slowed, qPrintable(slow.why));
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(client);
        client->m_pTimer->setInterval(3600 * 1000);  // ticks are driven by hand
        QVERIFY(QTest::qWaitFor([&] { return client->m_bReplySeen; }, 15000));
        sim.closeConnections();
        QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, 5000);
        client->sl_timerOut();  // the heartbeat cannot go
        client->sl_timerOut();  // missed: reconnects
        QCOMPARE(client->m_nMissed, 1);
        QElapsedTimer back;
        back.start();
        QVERIFY(QTest::qWaitFor([&] { return client->m_nMissed == 0; }, 20000));
        qInfo("the slow device was back %lld ms after the reconnect", back.elapsed());
    }

    // Sockets that cannot be made (no file descriptor left) are said once
    // per device, however often they are tried, in one box for the devices
    // that failed together, each named; once a device has answered again,
    // its next such failure is said again.
    void socketThatCannotBeMade()
    {
        CDeviceSimulator first("KORVA-NEX3232");
        CDeviceSimulator second("KORVA-NEX3232");
        QVERIFY(first.listenTcp());
        QVERIFY(second.listenTcp());
        const QList<CTcpClient*> clients = {connectTcp(first), connectTcp(second)};
        QVERIFY(linkUp(first, clients[0]));
        QVERIFY(linkUp(second, clients[1]));
        const QString firstName = QStringLiteral("127.0.0.1:%1").arg(first.tcpPort());
        const QString secondName = QStringLiteral("127.0.0.1:%1").arg(second.tcpPort());
        for (CTcpClient* client : clients)
            client->m_pTimer->setInterval(3600 * 1000);  // tries are made by hand
        // The second device goes away: its lost attempts are made anew, and
        // none is answered.
        second.stopListening();
        QTRY_COMPARE_WITH_TIMEOUT(clients[1]->state(), QAbstractSocket::UnconnectedState, 5000);
        Answers answers;
        const auto tryWithoutDescriptors = [&](const QList<CTcpClient*>& which) {
            NoFileDescriptors none;
            if (!none.ok)
                return false;
            for (CTcpClient* client : which) {
                client->reconnect();
                client->reconnect();
            }
            return true;
        };
        QVERIFY(tryWithoutDescriptors(clients));
        for (CTcpClient* client : clients) {
            QCOMPARE(client->state(), QAbstractSocket::UnconnectedState);
            QCOMPARE(client->error(), QAbstractSocket::SocketResourceError);
        }
        QVERIFY(tryWithoutDescriptors(clients));
        QTRY_COMPARE_WITH_TIMEOUT(answers.warnings(), 1, 3000);
        const QString text = answers.asked[0].text;
        QVERIFY2(text.contains(firstName) && text.contains(secondName), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("too many open files")), 2);
        // The first device answers again; the second has not since.
        clients[0]->m_bReplySeen = false;
        clients[0]->reconnect();
        QVERIFY(QTest::qWaitFor([&] { return clients[0]->m_bReplySeen; }, 5000));
        QVERIFY(tryWithoutDescriptors(clients));
        QTRY_COMPARE_WITH_TIMEOUT(answers.warnings(), 2, 3000);
        QTest::qWait(100);
        QCOMPARE(answers.warnings(), 2);
        QVERIFY2(answers.asked[1].text.contains(firstName) && !answers.asked[1].text.contains(secondName),
                 qPrintable(answers.asked[1].text));
    }

    // The box that says no socket is made, shown for real with the program
    // near its open-file limit (fewer free than the links leave to the
    // windows): the link makes no socket, the box's window is made from what
    // it left, the program goes on once it is closed with as many free as
    // before, and the link is made once the limit allows.
    void boxAtTheOpenFileLimit()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(linkUp(sim, client));
        client->m_pTimer->setInterval(3600 * 1000);  // tries are made by hand
        CModalSeam::setHandler(CModalSeam::Handler());  // the real boxes
        QString shown;
        bool couldOpen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !shown.isEmpty())
                return;
            shown = box->text();
            couldOpen = LowOpenFileLimit::freeNow() > 0;
            QTest::keyClick(box, Qt::Key_Return);
        });
        poll.start(20);
        client->abort();
        QTRY_COMPARE_WITH_TIMEOUT(sim.connectionCount(), 0, 3000);  // its end of the link is closed too
        {
            LowOpenFileLimit limit(4);
            QVERIFY(limit.ok);
            client->reconnect();
            QCOMPARE(client->state(), QAbstractSocket::UnconnectedState);
            QCOMPARE(client->error(), QAbstractSocket::SocketResourceError);
            QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 5000);
            QVERIFY2(shown.contains(QStringLiteral("too many open files")), qPrintable(shown));
            QVERIFY(couldOpen);
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 3000);
            client->reconnect();
            QCOMPARE(LowOpenFileLimit::freeNow(), 4);
        }
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        client->m_bReplySeen = false;
        client->reconnect();
        QVERIFY(QTest::qWaitFor([&] { return client->m_bReplySeen; }, 5000));
    }

    // Every way a link makes a descriptor (a socket, the serial port) leaves
    // CDescriptorHeadroom::kHeadroom of them to the windows: one short of it
    // the link makes none, stays down and is told once however often it
    // tries; with the headroom free it is made. Each row's limit is set with
    // the link holding what its path gives back first.
    void linkLeavesTheWindowsDescriptors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("headroomFree");
        for (const char* path : {"tcp reconnect", "tcp renewed attempt", "serial open", "serial reopen"}) {
            QTest::addRow("%s, one short of the headroom", path) << QString::fromLatin1(path) << false;
            QTest::addRow("%s, the headroom free", path) << QString::fromLatin1(path) << true;
        }
    }

    void linkLeavesTheWindowsDescriptors()
    {
        QFETCH(QString, path);
        QFETCH(bool, headroomFree);
        CDeviceSimulator sim("KORVA-NEX3232");
        FullBacklog backlog;
        const bool serial = path.startsWith(QLatin1String("serial"));
        const bool renewed = path == QLatin1String("tcp renewed attempt");
        QVERIFY(serial ? !sim.openPty().isEmpty() : renewed ? backlog.ok() : sim.listenTcp());
        Answers answers;
        QString device;
        std::function<void()> tryLink;  // the path of the row
        std::function<void()> tryAgain;  // the watchdog's
        std::function<bool()> made;
        const QStringList before = LowOpenFileLimit::openNow();
        if (!serial) {
            CTcpClient* client = idleClientOf(renewed ? backlog.port : sim.tcpPort(),
                                              renewed ? QVector<int>{50} : QVector<int>{});
            QVERIFY(client);
            device = client->deviceName();
            tryLink = tryAgain = [client] { client->reconnect(); };
            if (renewed) {
                // The attempt stays unanswered and is made anew every 50 ms.
                client->reconnect();
                QCOMPARE(client->state(), QAbstractSocket::ConnectingState);
                tryLink = [client] {
                    QSignalSpy states(client, &QAbstractSocket::stateChanged);
                    const QVariantList given = {QVariant::fromValue(QAbstractSocket::UnconnectedState)};
                    QVERIFY(QTest::qWaitFor([&] { return states.contains(given); }, 5000));
                };
            }
            made = [client] { return client->state() != QAbstractSocket::UnconnectedState; };
        } else {
            linksToModels();
            auto* client = new CSerialClient;
            client->m_strPortName = sim.ptyPath();
            client->m_strBaudRate = QStringLiteral("9600");
            client->m_pTimer->setInterval(3600 * 1000);
            device = client->m_strPortName;
            if (path == QLatin1String("serial reopen")) {
                QVERIFY(client->openPort());
                // What the open sent is out, so the reopen gives nothing up.
                QTRY_VERIFY_WITH_TIMEOUT(!sim.received().isEmpty(), 10000);
                tryLink = tryAgain = [client] { client->reconnect(); };
            } else {
                tryLink = tryAgain = [client] { client->openPort(); };
            }
            g_serialClientMgr->addSerial(client);
            made = [] { return g_serialPort && g_serialPort->isOpen(); };
        }
        // What the link holds now it gives back before it makes anew.
        const int held = LowOpenFileLimit::openNow().size() - before.size();
        {
            LowOpenFileLimit limit(CDescriptorHeadroom::kHeadroom - !headroomFree - held);
            QVERIFY(limit.ok);
            tryLink();
            QCOMPARE(made(), headroomFree);
            if (headroomFree) {
                QVERIFY(drainQueued());
                QCOMPARE(answers.warnings(), 0);
                return;
            }
            tryAgain();
            QVERIFY(!made());
            QCOMPARE(LowOpenFileLimit::freeNow(), CDescriptorHeadroom::kHeadroom - 1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers.warnings(), 1, 3000);
        QVERIFY2(answers.asked[0].text.contains(device) && answers.asked[0].text.contains("too many open files"),
                 qPrintable(answers.asked[0].text));
        QVERIFY(drainQueued());
        QCOMPARE(answers.warnings(), 1);
    }

    // The program near its open-file limit under a real window system, where
    // every new window takes a descriptor for its backing store: with the
    // limit lowered while it runs and its links dropped, the links make
    // nothing and say so, a context menu, two menus of the bar and a dialog
    // each open and paint, the clock runs on, and the links come back once
    // the limit is raised. The program is a child (this test with kUnderXEnv)
    // on an X server of the test's own; its devices are here. A program that
    // waits for the window system says nothing more: its steps are compared
    // once it ends or stays silent.
    void windowsAtTheOpenFileLimit()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed (tools/install-deps.sh installs it): only a real window system "
                  "takes descriptors for its windows");
        XServer x;
        QVERIFY2(x.start(), qPrintable(x.why));
        std::vector<std::unique_ptr<CDeviceSimulator>> devices;
        QStringList ports;
        for (int i = 0; i < kDevicesUnderX; ++i) {
            devices.push_back(std::make_unique<CDeviceSimulator>(QStringLiteral("KORVA-NEX3232")));
            QVERIFY(devices.back()->listenTcp());
            ports << QString::number(devices.back()->tcpPort());
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QString::fromLatin1(kUnderXEnv), ports.join(QLatin1Char(',')));
        // The window system's libraries are not this test's: what they keep,
        // and their keymap's reading of a string to its end (strndup).
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS"))
                                                       + QStringLiteral(":detect_leaks=0:strict_string_checks=0"));
        program.setProcessEnvironment(env);
        QStringList said;
        QObject::connect(&program, &QProcess::readyReadStandardOutput, [&] {
            while (program.canReadLine())
                said << QString::fromUtf8(program.readLine()).trimmed();
        });
        program.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(program.waitForStarted(10000));
        for (int heard = -1; heard != said.size() && program.state() != QProcess::NotRunning;) {
            heard = said.size();
            (void)QTest::qWaitFor([&] { return said.size() > heard || program.state() == QProcess::NotRunning; },
                                  kSilenceMs);
        }
        const QByteArray err = program.readAllStandardError().right(3000);
        QVERIFY2(said == stepsUnderX(), qPrintable(QStringLiteral("the program said:\n%1\nits last output:\n%2")
                                                       .arg(said.join(QLatin1Char('\n')), QString::fromLocal8Bit(err))));
        QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // --- the serial link ---

    void serialBaudRate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("baud");
        QTest::newRow("9600") << "9600" << 9600;
        QTest::newRow("115200") << "115200" << 115200;
        QTest::newRow("256000") << "256000" << 256000;
        QTest::newRow("not a speed") << "fast" << 9600;
        QTest::newRow("blank among digits") << "11 5200" << 9600;
        QTest::newRow("empty") << "" << 9600;
        QTest::newRow("not in the list") << "12345" << 9600;
    }

    void serialBaudRate()
    {
        QFETCH(QString, text);
        QFETCH(int, baud);
        CDeviceSimulator sim("KORVA-NEX0808");
        CSerialClient* client = openSerial(sim, text);
        QVERIFY(client);
        QVERIFY(g_serialPort->isOpen());
        QCOMPARE(g_serialPort->baudRateValue(), baud);
        QCOMPARE(g_serialPort->dataBits(), QSerialPort::Data8);
        QCOMPARE(g_serialPort->parity(), QSerialPort::NoParity);
        QCOMPARE(g_serialPort->stopBits(), QSerialPort::OneStop);
        QCOMPARE(g_serialPort->flowControl(), QSerialPort::NoFlowControl);
        QVERIFY(sim.waitForReceived(11, 3000));
        QCOMPARE(sim.received(), kHeartbeat);
    }

    void secondOpenReusesTheSharedPort()
    {
        CDeviceSimulator first("KORVA-NEX0808");
        CDeviceSimulator second("KORVA-NEX0808");
        CSerialClient* client = openSerial(first);
        QVERIFY(client);
        CSerialPort* port = g_serialPort;
        g_serialPort->close();
        client->m_strPortName = second.openPty();
        client->m_strBaudRate = QStringLiteral("19200");
        QVERIFY(client->openPort());
        QCOMPARE(g_serialPort, port);
        QCOMPARE(g_serialPort->portName(), QSerialPort(second.ptyPath()).portName());
        QCOMPARE(g_serialPort->baudRateValue(), 19200);
    }

    void serialReopensAtTheSixthMissedTick()
    {
        CDeviceSimulator sim("KORVA-NEX0808");
        sim.setSilent(true);
        CSerialClient* client = openSerial(sim);
        QVERIFY(client);
        client->m_pTimer->setInterval(3600 * 1000);  // ticks are driven by hand
        QVERIFY(sim.waitForReceived(11, 3000));
        QSignalSpy closes(g_serialPort, &QIODevice::aboutToClose);
        for (int tick = 1; tick <= 5; ++tick) {
            client->sl_timerOut();
            QCOMPARE(client->m_nMissed, tick);
            QCOMPARE(client->lastTitle(), linkTitle(false));
            QVERIFY(sim.waitForReceived(11 * (tick + 1), 3000));
        }
        QCOMPARE(closes.count(), 0);
        client->sl_timerOut();
        QCOMPARE(closes.count(), 1);
        QVERIFY(g_serialPort->isOpen());
        QVERIFY(sim.waitForReceived(11 * 7, 3000));
        QCOMPARE(sim.received(), kHeartbeat.repeated(7));
        // A reply sets the count back, whatever it was.
        sim.setSilent(false);
        client->sl_timerOut();
        QTRY_COMPARE_WITH_TIMEOUT(client->m_nMissed, 0, 3000);
        QCOMPARE(client->lastTitle(), linkTitle(true));
    }

    void erasingOneSerialClientKeepsThePortForTheOthers()
    {
        CDeviceSimulator sim("KORVA-NEX0808");
        CSerialClient* first = openSerial(sim);
        QVERIFY(first);
        auto* second = new CSerialClient;
        second->m_strPortName = QStringLiteral("other");
        g_serialClientMgr->addSerial(second);
        QVERIFY(g_serialClientMgr->m_bAddOk);
        QCOMPARE(g_serialClientMgr->m_clients.first(), second);
        g_serialClientMgr->eraseSerial(0);
        QVERIFY(g_serialPort->isOpen());
        g_serialClientMgr->eraseSerial(0);
        QVERIFY(!g_serialPort->isOpen());
        QVERIFY(g_serialClientMgr->m_clients.isEmpty());
    }

    // A serial client listed before the shared port was replaced (a new
    // serial connection dialog releases it) receives through the new port.
    void listedSerialClientFollowsANewSharedPort()
    {
        CDeviceSimulator sim("KORVA-NEX0808");
        CSerialClient* first = openSerial(sim);
        QVERIFY(first);
        QVERIFY(sim.waitForReceived(11, 3000));
        RecordingSink sink(false);
        first->setReplyHook(&sink);
        g_serialPort->close();
        delete g_serialPort;
        g_serialPort = nullptr;
        auto* second = new CSerialClient;
        second->m_strPortName = sim.ptyPath();
        second->m_strBaudRate = QStringLiteral("9600");
        QVERIFY(second->openPort());
        g_serialClientMgr->addSerial(second);
        QVERIFY(!g_serialClientMgr->m_bAddOk);  // the same port name: refused
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sim.inject(CDeviceSimulator::routingReport("V", 3, 4, false));
        QTRY_COMPARE_WITH_TIMEOUT(sink.events, QStringList{"sw 3 4"}, 3000);
        first->setReplyHook(nullptr);
    }

    void serialWithoutSharedPortSendsNothing()
    {
        CDeviceSimulator sim("KORVA-NEX0808");
        QVERIFY(openSerial(sim));
        CSerialPort* port = g_serialPort;
        g_serialPort = nullptr;
        QCOMPARE(g_serialClientMgr->sendGetStatus(), 0);
        g_serialPort = port;
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kUnderXEnv))
        return programUnderX(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestLinks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_links.moc"
