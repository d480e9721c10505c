#include "link/CLinkClient.h"

#include "link/CLinkEvents.h"
#include "link/CMacCode.h"

#include <QIODevice>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#endif

const char CLinkClient::kHeartbeat[11] = {'/', '^', 'V', 'e', 'r', 's', 'i', 'o', 'n', ';', '\0'};
const QString CLinkClient::kTitlePrefix = QStringLiteral("VelmoraV2.6.627");

namespace {

CReplySink* s_pReplySink = nullptr;
CLinkClient* s_pShownClient = nullptr;
CLinkClient::TextLookup s_titleTexts = nullptr;
qint64 s_nSystemQueries = 0;

QString titleText(const QString& key)
{
    return s_titleTexts ? s_titleTexts(key) : QString();
}

} // namespace

void CLinkClient::setReplySink(CReplySink* sink)
{
    s_pReplySink = sink;
}

CReplySink* CLinkClient::replySink()
{
    return s_pReplySink;
}

CLinkClient::~CLinkClient()
{
    if (s_pShownClient == this)
        s_pShownClient = nullptr;
}

void CLinkClient::setShownClient(CLinkClient* client)
{
    s_pShownClient = client;
    // The title is that link's from now on.
    if (client && !client->m_strTitle.isEmpty())
        CLinkEvents::instance()->announceLinkState(client->m_bTitleConnected, client->m_strTitle);
}

CLinkClient* CLinkClient::shownClient()
{
    return s_pShownClient;
}

bool CLinkClient::isShown() const
{
    return !s_pShownClient || readsForClient(s_pShownClient);
}

void CLinkClient::setTitleTexts(TextLookup lookup)
{
    s_titleTexts = lookup;
}

CMacCode* CLinkClient::macCode() const
{
    return getMacCode(m_nMachineType);
}

int CLinkClient::setSpareValue(int value)
{
    const int previous = m_nSpare;
    m_nSpare = value;
    return previous;
}

void CLinkClient::createTimer(QObject* owner)
{
    m_pTimer = new QTimer(owner);
    m_pTimer->setInterval(10000);
    m_pTimer->start();
    m_pResume = new QTimer(owner);
    m_pResume->setSingleShot(true);
    m_pResume->setInterval(0);
    QObject::connect(m_pResume, &QTimer::timeout, owner, [this] { resumeReceiving(); });
    m_pTurnEnd = new QTimer(owner);
    m_pTurnEnd->setSingleShot(true);
    m_pTurnEnd->setInterval(0);
    QObject::connect(m_pTurnEnd, &QTimer::timeout, owner, [this] { m_bRefusing = false; });
}

void CLinkClient::restartTimer()
{
    // start() on a running timer restarts it.
    m_pTimer->start();
}

void CLinkClient::receiveAvailable(QIODevice* device)
{
    if (!device || device->bytesAvailable() <= 0)
        return;
    // What the device sends proves the link only while it reads too.
    if (takenUpTo(writtenBytes()))
        restartTimer();
    int chunks = 0;
    m_ring.readFrom(device, kRingSize - 1, [this, &chunks](const char* data, unsigned int len) {
        receiveChunk(data, len);
        return ++chunks < kChunksPerTurn;
    });
    // A flood leaves the rest for the next turn, so that timers and paints
    // run between.
    if (device->bytesAvailable() > 0 && !m_pResume->isActive())
        m_pResume->start();
}

void CLinkClient::receiveChunk(const char* data, unsigned int len)
{
    // Echoed (to the console) before it is parsed.
    CLinkEvents::instance()->announceChunk(data, len);
    m_ring.appendToRing(data, len);
    m_ring.parseReplies(this);
}

void CLinkClient::updateTitle(bool connected)
{
    const QString text = titleText(connected ? QStringLiteral("/window_connected") : QStringLiteral("/window_disconnected"));
    m_strTitle = kTitlePrefix + QLatin1Char('(') + text + QLatin1Char(')');
    m_bTitleConnected = connected;
    // The window's title tells the state of the link whose device the wall
    // shows, never another's.
    if (isShown())
        CLinkEvents::instance()->announceLinkState(connected, m_strTitle);
}

void CLinkClient::watchdogTick(int allowedMisses)
{
    if (m_bProbeSent && !m_bReplySeen) {
        ++m_nMissed;
        updateTitle(false);
        // Nothing sent since the last answered heartbeat is known to have
        // reached the device, wherever it waits.
        if (m_nCommandAt > m_nReachedAt)
            tellUnsent();
    }
    if (m_nMissed > allowedMisses) {
        reopen();
        return;
    }
    restartTimer();
    sendHeartbeat();
    m_bReplySeen = false;
}

void CLinkClient::reopen()
{
    updateTitle(false);
    m_bProbeSent = false;
    // What the transport held goes with the link; it never drained.
    m_nBacklog = 0;
    reconnect();
    restartTimer();
    m_bReplySeen = false;
}

void CLinkClient::dropStalled()
{
    dropUnsent();
    // What the transport held goes with the link; it never drained.
    m_nBacklog = 0;
    reopen();
}

void CLinkClient::dropUnsent()
{
    discardUnsent();
    // The rest of the sequence being written goes with what went before it.
    m_bRefusing = true;
    if (m_pTurnEnd)
        m_pTurnEnd->start();
    // What the device has is no longer what was sent: down until it answers,
    // then asked.
    m_nMissed = qMax(m_nMissed, 1);
    if (isListed())
        reportFault(CLinkEvents::StoppedReading);
}

void CLinkClient::tellUnsent()
{
    if (m_bStallTold)
        return;
    m_bStallTold = true;
    updateTitle(false);
    CLinkEvents::instance()->announceFault(CLinkEvents::StoppedReading, deviceName());
}

void CLinkClient::reportFault(CLinkEvents::EFault fault)
{
    if (fault == CLinkEvents::StoppedReading) {
        tellUnsent();
        return;
    }
    if (m_bResourcesTold)
        return;
    m_bResourcesTold = true;
    CLinkEvents::instance()->announceFault(fault, deviceName());
}

qint64 CLinkClient::systemUnsentQueries()
{
    return s_nSystemQueries;
}

qint64 CLinkClient::systemUnsent(qintptr descriptor)
{
    ++s_nSystemQueries;
#if defined(Q_OS_UNIX) && defined(TIOCOUTQ)
    // A socket's send queue answers the same request on Linux.
    int unsent = 0;
    if (descriptor >= 0 && ::ioctl(int(descriptor), TIOCOUTQ, &unsent) == 0 && unsent > 0)
        return unsent;
#else
    Q_UNUSED(descriptor);
#endif
    return 0;
}

void CLinkClient::noteUnsent(qint64 unsent)
{
    if (unsent > 0) {
        if (m_nBacklog < kTakenBacklogBytes && unsent >= kTakenBacklogBytes)
            m_backlogSince.start();
        m_nBacklog = qMax(m_nBacklog, unsent);
        return;
    }
    // Only a backlog beyond what a transport takes in on its own (a
    // pseudo-terminal goes on taking some while nobody reads), held a while,
    // proves it: a new link's transport takes a burst in late too.
    if (m_nBacklog >= kTakenBacklogBytes && m_backlogSince.elapsed() >= kTakenBacklogMs)
        commandsTaken();
    m_nBacklog = 0;
}

void CLinkClient::commandsTaken()
{
    // Each report comes here: the system is asked only while something
    // written may not have reached the device yet.
    if (m_nReachedAt < writtenBytes())
        m_nReachedAt = qMax(m_nReachedAt, takenBytes());
    if (!m_bStallTold)
        return;
    m_bStallTold = false;
    if (m_nMissed == 0)
        updateTitle(true);
}

void CLinkClient::heartbeatAnswered()
{
    m_nMissed = 0;
    m_nAnsweredAt = m_nHeartbeatAt;
    m_nReachedAt = qMax(m_nReachedAt, m_nAnsweredAt);
    m_bResourcesTold = false;
    // A device that stopped taking commands is back once it takes one.
    if (!m_bStallTold)
        updateTitle(true);
    m_bReplySeen = true;
}

void CLinkClient::heartbeatReply()
{
    // One reply answers one heartbeat, once the device has read it.
    const bool answered = m_nHeartbeatAt > m_nAnsweredAt && takenUpTo(m_nHeartbeatAt);
    const bool back = answered && m_nMissed > 0;
    if (answered)
        heartbeatAnswered();
    if (s_pReplySink)
        s_pReplySink->heartbeatReply();
    if (m_pReplyHook)
        m_pReplyHook->heartbeatReply();
    // The device may have restarted or been switched meanwhile; another
    // device's status would change nothing the wall shows.
    if (back && isShown())
        sendStatusQuery();
}

CReplySink* CLinkClient::modelSink() const
{
    return isShown() ? s_pReplySink : nullptr;
}

void CLinkClient::switchReport(int input, int output)
{
    commandsTaken();
    if (CReplySink* sink = modelSink())
        sink->switchReport(input, output);
    if (m_pReplyHook)
        m_pReplyHook->switchReport(input, output);
}

void CLinkClient::inputCardTypes(const char* types)
{
    commandsTaken();
    if (CReplySink* sink = modelSink())
        sink->inputCardTypes(types);
    if (m_pReplyHook)
        m_pReplyHook->inputCardTypes(types);
}

void CLinkClient::outputCardTypes(const char* types)
{
    commandsTaken();
    if (CReplySink* sink = modelSink())
        sink->outputCardTypes(types);
    if (m_pReplyHook)
        m_pReplyHook->outputCardTypes(types);
}
