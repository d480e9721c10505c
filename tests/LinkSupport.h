#ifndef LINKSUPPORT_H
#define LINKSUPPORT_H

// Fixtures of the links and models alone: no view, no Qt Widgets header.
#include "link/CLinkClientMgr.h"
#include "link/CSerialClient.h"
#include "link/CSerialClientMgr.h"
#include "link/CSerialPort.h"
#include "link/CTcpClient.h"
#include "link/CTcpClientMgr.h"
#include "link/linkglobals.h"
#include "project/CModelTable.h"
#include "project/CModelWiring.h"
#include "project/COutPutMgr.h"
#include "project/globals.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/pkt_sched.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include "CDeviceSimulator.h"
#include "CoreSupport.h"

// The links as the program assembles them: device reports reach the models,
// the close-port command takes the output model's switch type, the link
// title its UI texts.
inline void linksToModels()
{
    CModelWiring::connectLinks();
}

// A test's stand-in for a device report: the routing table as if the device
// had reported it, nothing announced. The program's own code has no such
// writer; only the reports change the table (CReplyApplier).
struct RoutingFixture
{
    // Entry of the output, bounded as the table's setter bounds it.
    static void route(int input, int output, COutPutMgr* mgr = g_outPutMgr) { mgr->setInputOfOutput(input, output); }
    static void routeAudio(int input, int output, COutPutMgr* mgr = g_outPutMgr)
    {
        mgr->setInputOfOutputAudio(input, output);
    }
    // Every output shows nothing, as before the first report.
    static void clear(COutPutMgr* mgr = g_outPutMgr)
    {
        for (int output = 1; output < ModelTable::kPortTableSize; ++output)
            mgr->setInputOfOutput(0, output);
    }
};

// The link title for a state, as the shipped UI texts give it.
inline QString linkTitle(bool connected)
{
    return CLinkClient::kTitlePrefix + QLatin1Char('(')
        + uiText(QLatin1String(connected ? "/window_connected" : "/window_disconnected")) + QLatin1Char(')');
}

// Erases every link client and the shared serial port, as between tests.
inline void resetLinks()
{
    while (!g_tcpClientMgr->m_clients.isEmpty())
        g_tcpClientMgr->eraseClient(0);
    while (!g_serialClientMgr->m_clients.isEmpty())
        g_serialClientMgr->eraseSerial(0);
    delete g_serialPort;
    g_serialPort = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A TCP client of the simulator, listed and connecting; null when refused.
inline CTcpClient* connectTcp(CDeviceSimulator& sim, const QString& host = QStringLiteral("127.0.0.1"))
{
    linksToModels();
    auto* client = new CTcpClient;
    client->m_strHost = host;
    client->m_nPort = sim.tcpPort();
    g_tcpClientMgr->addClient(client);
    if (!g_tcpClientMgr->m_bAddOk)
        return nullptr;
    client->reconnect();
    return client;
}

// A serial client on the simulator's pseudo-terminal, listed; null when the
// port does not open.
inline CSerialClient* openSerial(CDeviceSimulator& sim, const QString& baud = QStringLiteral("9600"))
{
    linksToModels();
    auto* client = new CSerialClient;
    client->m_strPortName = sim.openPty();
    client->m_strBaudRate = baud;
    if (!client->openPort()) {
        delete client;
        return nullptr;
    }
    g_serialClientMgr->addSerial(client);
    return client;
}

// Waits for the heartbeat a fresh link sends and its reply.
inline bool linkUp(CDeviceSimulator& sim, CLinkClient* client)
{
    return client && sim.waitForReceived(11, 5000) && QTest::qWaitFor([&] { return client->m_bReplySeen; }, 5000);
}

// A link to the simulator on its pseudo-terminal or its TCP port, listed
// and answering; null when it could not be made.
inline CLinkClient* linkTo(CDeviceSimulator& sim, bool serial)
{
    CLinkClient* client = nullptr;
    if (serial)
        client = openSerial(sim);
    else if (sim.listenTcp())
        client = connectTcp(sim);
    return linkUp(sim, client) ? client : nullptr;
}

// Sends the simulator's marker down the device's link and waits for it: the
// link keeps order, so everything the program sent before has arrived by
// then. The marker goes straight to the serial port when the device is on
// the pseudo-terminal, else to the TCP client connected to its port; the
// device neither records nor answers it. With no open link to the device
// nothing can be on its way, and true is returned at once.
inline bool sendMarker(CDeviceSimulator& sim)
{
    QIODevice* link = nullptr;
    if (!sim.ptyPath().isEmpty()) {
        if (g_serialPort && g_serialPort->isOpen())
            link = g_serialPort;
    } else {
        for (CTcpClient* client : g_tcpClientMgr->m_clients)
            if (client->state() == QAbstractSocket::ConnectedState && client->peerPort() == sim.tcpPort()) {
                link = client;
                break;
            }
    }
    if (!link)
        return true;
    const int seen = sim.markersSeen();
    link->write(CDeviceSimulator::marker());
    return QTest::qWaitFor([&] { return sim.markersSeen() > seen; }, 5000);
}

// What the device received up to a marker sent now (see sendMarker).
inline QByteArray receivedBeforeMarker(CDeviceSimulator& sim)
{
    return sendMarker(sim) ? sim.received() : QByteArrayLiteral("<the marker did not arrive>");
}

// A network namespace of the test's own whose loopback is slow, entered by
// the calling thread (the sockets it makes live there) while it lives: the
// loopback passes 1000 bytes a second (a token bucket), and a thread keeps
// about queuedBytes of datagrams queued before every packet, so each packet
// waits about queuedBytes / 1000 s and a handshake twice that. The
// namespace's MTU is an Ethernet one, so that no packet is larger than the
// bucket. made says whether the namespace could be made and entered, why
// what kept it.
struct DelayedLoopback
{
    QString name = QStringLiteral("velmora-tst-%1").arg(QCoreApplication::applicationPid());
    int home = -1;
    int ns = -1;
    bool made = false;
    bool entered = false;
    bool slowed = false;
    QString why;
    std::atomic<bool> stopping{false};
    std::thread filler;

    static bool run(const QStringList& args, QString* why)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("ip"), args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *why = QStringLiteral("ip %1: %2").arg(args.join(' '), QString::fromLocal8Bit(p.readAll()).trimmed());
            return false;
        }
        return true;
    }
    explicit DelayedLoopback(int queuedBytes)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty()) {
            why = QStringLiteral("ip is not installed");
            return;
        }
        if (!run({"netns", "add", name}, &why))
            return;
        made = true;
        home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        ns = ::open(qPrintable(QStringLiteral("/var/run/netns/") + name), O_RDONLY | O_CLOEXEC);
        entered = home >= 0 && ns >= 0 && ::setns(ns, CLONE_NEWNET) == 0;
        if (!entered) {
            why = QStringLiteral("cannot enter the namespace: %1").arg(qt_error_string(errno));
            return;
        }
        slowed = run({"netns", "exec", name, "ip", "link", "set", "lo", "mtu", "1500", "up"}, &why)
            && run({"netns", "exec", name, "tc", "qdisc", "add", "dev", "lo", "root", "tbf", "rate", "1000bps",
                    "burst", "1600", "latency", "30s"},
                   &why);
        if (!slowed)
            return;
        filler = std::thread([this, queuedBytes] { keepQueued(queuedBytes); });
        // The queue stands before anything else is sent.
        for (int i = 0; i < 200 && backlogNow() < queuedBytes / 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~DelayedLoopback()
    {
        stopping = true;
        if (filler.joinable())
            filler.join();
        if (entered)
            ::setns(home, CLONE_NEWNET);
        if (home >= 0)
            ::close(home);
        if (ns >= 0)
            ::close(ns);
        QString ignored;
        if (made)
            run({"netns", "del", name}, &ignored);
    }
    DelayedLoopback(const DelayedLoopback&) = delete;
    DelayedLoopback& operator=(const DelayedLoopback&) = delete;

    // The bytes queued on the namespace's loopback now (-1 when they cannot
    // be read), from the root queue's statistics; called in the namespace.
    static long backlogNow()
    {
        const int nl = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (nl < 0)
            return -1;
        struct
        {
            nlmsghdr header;
            tcmsg message;
        } request = {};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = RTM_GETQDISC;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.message.tcm_family = AF_UNSPEC;
        long backlog = -1;
        if (::send(nl, &request, sizeof request, 0) == ssize_t(sizeof request)) {
            alignas(nlmsghdr) char buffer[16384];
            bool done = false;
            while (!done) {
                int len = int(::recv(nl, buffer, sizeof buffer, 0));
                if (len <= 0)
                    break;
                for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, len); h = NLMSG_NEXT(h, len)) {
                    if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                        done = true;
                        break;
                    }
                    auto* message = static_cast<tcmsg*>(NLMSG_DATA(h));
                    if (h->nlmsg_type != RTM_NEWQDISC || message->tcm_parent != TC_H_ROOT)
                        continue;
                    int left = int(h->nlmsg_len - NLMSG_LENGTH(sizeof *message));
                    for (auto* a = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(message) + NLMSG_ALIGN(sizeof *message));
                         RTA_OK(a, left); a = RTA_NEXT(a, left))
                        if (a->rta_type == TCA_STATS && RTA_PAYLOAD(a) >= sizeof(tc_stats)) {
                            tc_stats stats;  // not aligned for itself in the message
                            std::memcpy(&stats, RTA_DATA(a), sizeof stats);
                            backlog = long(stats.backlog);
                        }
                }
            }
        }
        ::close(nl);
        return backlog;
    }

    // Tops the queue up to queuedBytes with small datagrams to a socket of
    // its own, until the namespace goes.
    void keepQueued(int queuedBytes)
    {
        ::setns(ns, CLONE_NEWNET);
        const int sink = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int source = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t addrLen = sizeof addr;
        if (sink >= 0 && source >= 0 && ::bind(sink, reinterpret_cast<sockaddr*>(&addr), addrLen) == 0
            && ::getsockname(sink, reinterpret_cast<sockaddr*>(&addr), &addrLen) == 0) {
            // 60 bytes, 102 with their headers on the loopback.
            const char datagram[60] = {};
            const long wire = 102;
            while (!stopping) {
                long queued = backlogNow();
                if (queued < 0)
                    break;
                for (; queued < queuedBytes; queued += wire)
                    ::sendto(source, datagram, sizeof datagram, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr),
                             addrLen);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (sink >= 0)
            ::close(sink);
        if (source >= 0)
            ::close(source);
    }
};

// One command as a link manager handed it to a client.
struct SentCommand
{
    bool serial;
    const void* client;
    QByteArray bytes;
};

// Records every command the link managers send while it lives; one at a time.
class CommandRecorder
{
public:
    CommandRecorder()
    {
        s_current = this;
        g_commandTap = &CommandRecorder::record;
    }
    ~CommandRecorder()
    {
        g_commandTap = nullptr;
        s_current = nullptr;
    }
    CommandRecorder(const CommandRecorder&) = delete;
    CommandRecorder& operator=(const CommandRecorder&) = delete;

    int size() const { return m_sent.size(); }
    bool isEmpty() const { return m_sent.isEmpty(); }
    const SentCommand& operator[](int i) const { return m_sent.at(i); }
    const SentCommand& first() const { return m_sent.first(); }
    QList<SentCommand>::const_iterator begin() const { return m_sent.cbegin(); }
    QList<SentCommand>::const_iterator end() const { return m_sent.cend(); }
    void clear() { m_sent.clear(); }

private:
    static void record(bool serial, const void* client, const char* data, int len)
    {
        if (s_current)
            s_current->m_sent.append({serial, client, QByteArray(data, len)});
    }
    static inline CommandRecorder* s_current = nullptr;
    QList<SentCommand> m_sent;
};

#endif
