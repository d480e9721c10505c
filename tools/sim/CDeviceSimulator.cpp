/*
 * Answers the text commands of a matrix switcher on local TCP connections and on a
 * pseudo-terminal, and records what it was sent. Each peer has a Link. Received bytes pass through
 * takeMarkers and feed to finishCommand, which gets the answer from replyTo and passes it on
 * through send, pump and writeNow. The routing table, the card selection and the recordings are
 * shared by all links, so a change made on one is seen on the others. Settings for silence,
 * pieces, floods or stopped reading alter this same path. It relies on a running Qt event loop.
 */
#include "CDeviceSimulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A bare "Save7", "Recall7" or "Clear7" counts as complete after this much silence.
const int kBareCommandIdleMs = 50;

// The port count applies to inputs and outputs alike. The constructor also derives the cards from
// it, one per 8 ports on each side, so a count that is not a multiple of 8 would leave ports
// without a card.
struct KnownModel
{
    const char* name;
    int ports;
};

const KnownModel kModels[] = {
    {"KORVA-NEX0808", 8},     {"KORVA-NEX1616", 16},   {"KORVA-NEX3232", 32},
    {"KORVA-NEX7272", 72},    {"KORVA-NEX144144", 144}, {"KORVA-NEX288288", 288},
};

// QSerialPort keeps a lock file named after the device (LCK..pts_N) while a
// port is open and removes it just after closing the port. When that was the
// last user of the pseudo-terminal, its number is free again before the file
// is gone, and a port opened on the number's next pseudo-terminal meanwhile
// (in another process) is refused ("Permission error while locking").
bool serialLockFileExists(const char* devicePath)
{
    // The path is turned into the lock file's name step by step: "/dev/pts/3" becomes "pts/3",
    // then "pts_3", then "/LCK..pts_3", which is appended to each directory.
    QByteArray name(devicePath);
    if (name.startsWith("/dev/"))
        name.remove(0, 5);
    name.replace('/', '_');
    name.prepend("/LCK..");
    // The list is built once, on the first call, with the temporary directory of that moment. Only
    // the existence of a file is tested, so a lock file left behind by a dead process counts as
    // well.
    static const QList<QByteArray> dirs = {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                           "/tmp", "/var/tmp", "/var/lock/lockdev", "/run/lock",
                                           QFile::encodeName(QDir::tempPath())};
    for (const QByteArray& dir : dirs) {
        if (::access((dir + name).constData(), F_OK) == 0)
            return true;
    }
    return false;
}

bool isBareMemoryCommand(const QByteArray& cmd)
{
    // feed asks this question for nearly each byte it takes in, and the length test spares most of
    // those calls the regular expression.
    if (cmd.size() < 5 || cmd.size() > 7)  // "Save7" to "Recall7"
        return false;
    static const QRegularExpression re(QStringLiteral("^(Save|Recall|Clear)[0-9]$"));
    return re.match(QString::fromLatin1(cmd)).hasMatch();
}

// Covers the commands that get a plain "Command OK!" and change nothing in the simulator.
// cardReply runs earlier and takes the single port selections and the menu commands, so what is
// left for the pattern here includes "SETIN." without a number and lists such as "1,2SETOUT.".
bool isAcknowledged(const QByteArray& cmd)
{
    static const char* const fixed[] = {
        "EXITSET.",   "/%Lock;",        "/%Unlock;",   "/:BellOff;",  "/:BellOn;",
        "/:MessageOff;", "/:MessageOn;", "Standardswitch.", "Fastswitch.", "RWEDID.",
        "DefaultEDID.",
    };
    for (const char* f : fixed) {
        if (cmd == f)
            return true;
    }
    static const QRegularExpression re(QStringLiteral(
        "^(?:[0-9]*SETIN\\."
        "|(?:[0-9]+(?:,[0-9]+)*)?SETOUT\\."
        "|[0-9]{2}C[0-9]{2}\\."
        "|[0-9]{2}c15\\."
        "|(?:Save|Recall|Clear)[0-9]\\.?"
        "|<[#^][^>]*>)$"));
    return re.match(QString::fromLatin1(cmd)).hasMatch();
}

// Decimal digits to int; -1 when empty, not digits or too large to be a port.
int parsePort(const QByteArray& digits)
{
    // Six digits are at most 999999, which cannot overflow the int. Whether the number is a port
    // of this model is left to the caller, and -1 fails the callers' range checks like any other
    // wrong number.
    if (digits.isEmpty() || digits.size() > 6)
        return -1;
    int v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Pads only and never cuts: 7 gives "007" and 144 stays "144".
QByteArray threeDigits(int n)
{
    return QByteArray::number(n).rightJustified(3, '0');
}

} // namespace

// The state of one peer. It is a QObject so that it can own its timers and socket and be the
// context of their connections, which end when it is deleted. The pseudo-terminal's link has no
// socket and writes to m_ptyMaster instead.
struct CDeviceSimulator::Link : QObject
{
    explicit Link(QObject* parent) : QObject(parent) {}

    QTcpSocket* socket = nullptr; // null for the pty
    QByteArray in;                // the command being received
    bool discarding = false;      // skipping an overlong command up to its terminator
    // Remembers that the skipped command began with '<'. Such a command ends only at '>', so full
    // stops and semicolons inside it must not stop the skipping.
    bool discardingAngle = false;
    // Set by removeLink. The object lives on until the event loop deletes it, so code that may run
    // in between checks this flag before it touches the link.
    bool dead = false;
    QByteArray out;               // reply bytes not yet handed to the transport
    QByteArray ptyBacklog;        // bytes the pty master did not take yet
    QByteArray markerStart;       // received bytes that may begin a marker
    qint64 floodAt = 0;           // position in the flood text
    // Runs while pump waits between two pieces of a reply.
    QTimer* gapTimer = nullptr;
    // Runs while a bare memory command waits for a possible full stop.
    QTimer* idleTimer = nullptr;
};

// An unknown model gives 0 ports: there are no cards, the status reply is empty and each route is
// out of range. Otherwise each output starts on the input with its own number.
CDeviceSimulator::CDeviceSimulator(const QString& model, QObject* parent)
    : QObject(parent), m_model(model), m_ports(portsOfModel(model))
{
    // Ports count from 1, so the tables have one entry more than there are ports and entry 0 stays
    // unused.
    m_table.resize(m_ports + 1);
    m_kindOf.resize(m_ports + 1);
    for (int o = 1; o <= m_ports; ++o) {
        m_table[o] = o;
        m_kindOf[o] = "V";
    }
    m_inCards = QByteArray(m_ports / 8, '1');
    m_outCards = QByteArray(m_ports / 8, '1');
}

CDeviceSimulator::~CDeviceSimulator()
{
    for (Link* link : qAsConst(m_tcpLinks)) {
        // The signals are cut before the abort. Otherwise the disconnected signal would reach
        // removeLink and change m_tcpLinks in the middle of this loop. Links are deleted directly
        // here, and no count change is announced.
        QObject::disconnect(link->socket, nullptr, link, nullptr);
        link->socket->abort();
        delete link;
    }
    m_tcpLinks.clear();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    closePty();
    // The clock is not a QObject and has no parent, so it needs its own delete. The timers are
    // children and go with the simulator.
    delete m_floodClock;
}

QStringList CDeviceSimulator::modelNames()
{
    QStringList names;
    for (const KnownModel& m : kModels)
        names << QLatin1String(m.name);
    return names;
}

int CDeviceSimulator::portsOfModel(const QString& model)
{
    for (const KnownModel& m : kModels) {
        if (model == QLatin1String(m.name))
            return m.ports;
    }
    return 0;
}

// ---------------------------------------------------------------- TCP

QTcpServer* CDeviceSimulator::closedServer()
{
    // The server is created and connected once, on first use. It is closed before each reuse
    // because a QTcpServer that is already listening refuses to listen again. Links that are
    // already open are not touched.
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &CDeviceSimulator::onNewConnection);
    }
    if (m_server->isListening())
        m_server->close();
    return m_server;
}

bool CDeviceSimulator::listenTcp(quint16 port)
{
    // Listens on the loopback address only. With port 0 the system picks a free port, which
    // tcpPort then reports.
    return closedServer()->listen(QHostAddress(QHostAddress::LocalHost), port);
}

bool CDeviceSimulator::adoptListener(qintptr descriptor)
{
    // The descriptor has to be a socket that is already listening, since Qt takes it over as it
    // is.
    return closedServer()->setSocketDescriptor(descriptor);
}

quint16 CDeviceSimulator::tcpPort() const
{
    return m_server && m_server->isListening() ? m_server->serverPort() : 0;
}

bool CDeviceSimulator::isListening() const
{
    return m_server && m_server->isListening();
}

void CDeviceSimulator::stopListening()
{
    if (m_server) {
        m_server->close();
        // Connections that arrived but were not taken yet.
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            s->abort();
            s->deleteLater();
        }
    }
    closeConnections();
}

void CDeviceSimulator::closeConnections()
{
    // removeLink takes entries out of m_tcpLinks, so the loop runs over a copy.
    const QList<Link*> links = m_tcpLinks;
    for (Link* link : links)
        removeLink(link);
}

int CDeviceSimulator::connectionCount() const
{
    return m_tcpLinks.size();
}

void CDeviceSimulator::onNewConnection()
{
    while (QTcpSocket* sock = m_server->nextPendingConnection()) {
        // The system has already completed the connection at this point, so a refused client sees
        // it open and then close at once, not a failed connect.
        if (m_refuse) {
            sock->close();
            sock->deleteLater();
            continue;
        }
        Link* link = new Link(this);
        link->socket = sock;
        // Qt makes the server the parent of the socket. Moving it under the link ties its lifetime
        // to the link instead.
        sock->setParent(link);
        // Without this the system could hold small writes back and join them, which would undo the
        // splitting done in pump.
        sock->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        link->gapTimer = new QTimer(link);
        link->gapTimer->setSingleShot(true);
        link->idleTimer = new QTimer(link);
        link->idleTimer->setSingleShot(true);
        connect(link->gapTimer, &QTimer::timeout, link, [this, link] { pump(link); });
        connect(link->idleTimer, &QTimer::timeout, link, [this, link] { onIdle(link); });
        connect(sock, &QTcpSocket::readyRead, link, [this, link] { onSocketReadyRead(link); });
        connect(sock, &QTcpSocket::disconnected, link, [this, link] { onSocketDisconnected(link); });
        m_tcpLinks.append(link);
        if (m_stopReading)
            holdReading(link);
        emit connectionCountChanged(m_tcpLinks.size());
        // Bytes may have arrived together with the connection.
        if (sock->bytesAvailable() > 0)
            onSocketReadyRead(link);
    }
}

void CDeviceSimulator::onSocketReadyRead(Link* link)
{
    if (link->dead || m_stopReading)
        return;
    // takeMarkers records and feeds what stood before a marker itself. Only the rest comes back,
    // and it is handled here in the same order: record, feed, announce. A listener to
    // commandReceived thus finds the bytes already recorded.
    const QByteArray bytes = takeMarkers(link, link->socket->readAll());
    if (bytes.isEmpty())
        return;
    m_received.append(bytes);
    feed(link, bytes);
    emit bytesReceived();
}

// The socket takes at most a byte off the system's buffer, which is small.
void CDeviceSimulator::holdReading(Link* link)
{
    // The limit is 1 because 0 means unlimited to Qt. With both buffers nearly closed, a client
    // that keeps sending soon finds its own writes backing up.
    link->socket->setReadBufferSize(1);
    link->socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
}

void CDeviceSimulator::setStopReading(bool on)
{
    if (on == m_stopReading)
        return;
    m_stopReading = on;
    for (Link* link : qAsConst(m_tcpLinks)) {
        if (on) {
            holdReading(link);
        } else {
            // Zero lifts the limit again. The read is deferred to the event loop, and with the
            // link as its context it is dropped if the link is deleted before then.
            link->socket->setReadBufferSize(0);
            // What the socket holds already is not announced again.
            QTimer::singleShot(0, link, [this, link] { onSocketReadyRead(link); });
        }
    }
    // The pseudo-terminal is paused by silencing its notifier, which leaves the bytes in the
    // system's buffer. When reading resumes, they are fetched once by hand in the same deferred
    // way.
    if (m_ptyReadNotifier)
        m_ptyReadNotifier->setEnabled(!on);
    if (!on && m_ptyMaster >= 0)
        QTimer::singleShot(0, this, &CDeviceSimulator::onPtyReadable);
}

void CDeviceSimulator::onSocketDisconnected(Link* link)
{
    if (!link->dead)
        removeLink(link);
}

void CDeviceSimulator::removeLink(Link* link)
{
    if (link->dead)
        return;
    // The flag is set before anything else so that a second call, for instance from a listener to
    // the count signal, returns at once. The socket's signals are cut before the abort for the
    // same reason.
    link->dead = true;
    link->gapTimer->stop();
    link->idleTimer->stop();
    if (link->socket) {
        QObject::disconnect(link->socket, nullptr, link, nullptr);
        link->socket->abort();
        m_tcpLinks.removeOne(link);
        emit connectionCountChanged(m_tcpLinks.size());
    }
    if (link == m_ptyLink)
        m_ptyLink = nullptr;
    // Deferred: this may run from inside one of the link's own handlers.
    link->deleteLater();
}

// ---------------------------------------------------------------- pseudo-terminal

QString CDeviceSimulator::openPty()
{
    if (m_ptyMaster >= 0)
        return m_ptyPath;

    // A pseudo-terminal whose number still has a lock file is held aside, so
    // that the next one gets another number; the held ones are closed after.
    const int kTries = 16;
    int master = -1;
    int slave = -1;
    char name[128] = {};
    QList<int> heldAside;
    // A number without a lock file ends the search, and so does the sixteenth attempt whether it
    // has one or not. Both ends of a rejected pair stay open during the search, because closing
    // them would free the number and the next openpty could return it again.
    for (int attempt = 1;; ++attempt) {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            master = -1;
            break;
        }
        if (::ptsname_r(master, name, sizeof name) != 0) {
            ::close(master);
            ::close(slave);
            master = -1;
            break;
        }
        if (attempt == kTries || !serialLockFileExists(name))
            break;
        heldAside << master << slave;
    }
    for (int fd : qAsConst(heldAside))
        ::close(fd);
    if (master < 0)
        return QString();

    // Raw mode stops the terminal from echoing replies back as input and from translating line
    // ends. The master is made non-blocking because onPtyReadable reads until nothing is left and
    // writeNow writes until the terminal is full; either would otherwise hang. Close-on-exec keeps
    // child processes from holding the ends open.
    termios tio;
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);

    m_ptyMaster = master;
    // Held open so the master never reads EIO when the program closes its end.
    m_ptySlave = slave;
    m_ptyPath = QString::fromLocal8Bit(name);

    m_ptyLink = new Link(this);
    m_ptyLink->gapTimer = new QTimer(m_ptyLink);
    m_ptyLink->gapTimer->setSingleShot(true);
    m_ptyLink->idleTimer = new QTimer(m_ptyLink);
    m_ptyLink->idleTimer->setSingleShot(true);
    // The handlers capture this local pointer and not the member, which removeLink sets to null.
    Link* link = m_ptyLink;
    connect(link->gapTimer, &QTimer::timeout, link, [this, link] { pump(link); });
    connect(link->idleTimer, &QTimer::timeout, link, [this, link] { onIdle(link); });

    m_ptyReadNotifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(m_ptyReadNotifier, &QSocketNotifier::activated, this, &CDeviceSimulator::onPtyReadable);
    m_ptyReadNotifier->setEnabled(!m_stopReading);
    m_ptyWriteNotifier = new QSocketNotifier(master, QSocketNotifier::Write, this);
    // A terminal with free space counts as writable all the time, so an enabled write notifier
    // would fire without end. writeNow enables it only when the terminal is full.
    m_ptyWriteNotifier->setEnabled(false);
    connect(m_ptyWriteNotifier, &QSocketNotifier::activated, this, &CDeviceSimulator::onPtyWritable);
    return m_ptyPath;
}

void CDeviceSimulator::closePty()
{
    // The notifiers go before the descriptors are closed, since they must not watch a closed
    // number that the system may hand out again. At the end all members are back at their starting
    // values, so openPty can be called anew.
    delete m_ptyReadNotifier;
    m_ptyReadNotifier = nullptr;
    delete m_ptyWriteNotifier;
    m_ptyWriteNotifier = nullptr;
    if (m_ptyLink) {
        Link* link = m_ptyLink;
        removeLink(link);
    }
    if (m_ptyMaster >= 0)
        ::close(m_ptyMaster);
    if (m_ptySlave >= 0)
        ::close(m_ptySlave);
    m_ptyMaster = -1;
    m_ptySlave = -1;
    m_ptyPath.clear();
}

void CDeviceSimulator::onPtyReadable()
{
    if (m_stopReading || m_ptyMaster < 0)
        return;
    QByteArray bytes;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_ptyMaster, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Running out of data for now is the normal end of this loop. End of file or any other
        // error would be signalled again and again, so the notifier is turned off. What was read
        // before is still processed below.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // No reader side left at all; stop polling rather than spin.
            if (m_ptyReadNotifier)
                m_ptyReadNotifier->setEnabled(false);
        }
        break;
    }
    if (!m_ptyLink)
        return;
    bytes = takeMarkers(m_ptyLink, bytes);
    if (bytes.isEmpty())
        return;
    m_received.append(bytes);
    feed(m_ptyLink, bytes);
    emit bytesReceived();
}

void CDeviceSimulator::onPtyWritable()
{
    if (m_ptyWriteNotifier)
        m_ptyWriteNotifier->setEnabled(false);
    // The empty write only retries the backlog. If the terminal fills up again, writeNow turns the
    // notifier back on.
    if (m_ptyLink)
        writeNow(m_ptyLink, QByteArray());
}

// ---------------------------------------------------------------- recording

QByteArray CDeviceSimulator::marker()
{
    // 0xFF never stands in UTF-8 text; the program does not send it on its own.
    return QByteArrayLiteral("\xFF\xFE<marker>\xFE\xFF");
}

// Takes the markers off what arrived. A marker split across reads is held
// back until the rest comes; the bytes before a marker are fed first, so a
// counted marker has everything sent before it recorded.
QByteArray CDeviceSimulator::takeMarkers(Link* link, const QByteArray& bytes)
{
    static const QByteArray mark = marker();
    // The bytes held back last time are put in front of the new ones. If they turn out not to
    // begin a marker, they are returned here as ordinary data and nothing is lost.
    QByteArray data = link->markerStart + bytes;
    link->markerStart.clear();
    QByteArray out;
    int from = 0;
    for (int at = data.indexOf(mark); at >= 0; at = data.indexOf(mark, from)) {
        const QByteArray before = data.mid(from, at - from);
        if (!before.isEmpty()) {
            m_received.append(before);
            feed(link, before);
            emit bytesReceived();
            // A listener may have closed the link while the bytes were fed. The rest is then
            // dropped, including markers in it that were not counted yet.
            if (link->dead)
                return QByteArray();
        }
        ++m_markers;
        from = at + mark.size();
    }
    out = data.mid(from);
    // Looks for the longest tail that could be the start of a marker, at most one byte short of a
    // whole one. If the data ends in "ab" and the first five bytes of a marker, "ab" is returned
    // and the five bytes wait for the next read.
    for (int keep = qMin(out.size(), mark.size() - 1); keep > 0; --keep) {
        if (mark.startsWith(out.right(keep))) {
            link->markerStart = out.right(keep);
            out.chop(keep);
            break;
        }
    }
    return out;
}

void CDeviceSimulator::clearReceived()
{
    // Only the recordings are cleared. The marker count, the routes and a half-received command
    // stay as they are.
    m_received.clear();
    m_commands.clear();
    m_cardCommands.clear();
}

bool CDeviceSimulator::waitForReceived(int bytes, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is checked again after each wake-up and the timer gets only the time that is
    // left, so many small arrivals cannot stretch the wait: with 1000 ms allowed and a wake-up
    // after 300, the next round gets 700. The count is the total since the last clearReceived, so
    // bytes that are already there satisfy it at once.
    while (m_received.size() < bytes) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &CDeviceSimulator::bytesReceived, &loop, &QEventLoop::quit);
        timer.start(int(left));
        loop.exec();
    }
    return true;
}

bool CDeviceSimulator::waitForCommands(int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // finishCommand appends the command before it emits the signal, so the count is up to date at
    // the wake-up. The inner loop ends only after that handler has returned, by which time a reply
    // has been handed to send.
    while (m_commands.size() < count) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &CDeviceSimulator::commandReceived, &loop, &QEventLoop::quit);
        timer.start(int(left));
        loop.exec();
    }
    return true;
}

// ---------------------------------------------------------------- state

int CDeviceSimulator::inputOf(int output) const
{
    // 0 means the output is switched off, and -1 means there is no such output.
    return output >= 1 && output <= m_ports ? m_table[output] : -1;
}

void CDeviceSimulator::setRoute(int output, int input)
{
    // Numbers out of range are ignored. Nothing is sent to the links, and the output keeps the
    // signal kind of its last routing command.
    if (output >= 1 && output <= m_ports && input >= 0 && input <= m_ports)
        m_table[output] = input;
}

void CDeviceSimulator::setCardTypes(const QByteArray& in, const QByteArray& out)
{
    m_inCards = in;
    m_outCards = out;
}

// ---------------------------------------------------------------- command stream

void CDeviceSimulator::feed(Link* link, const QByteArray& bytes)
{
    // The caller has recorded the bytes already. In this mode no command is recognised and nothing
    // is answered.
    if (m_recordOnly)
        return;
    for (char c : bytes) {
        if (link->dead)
            return;
        if (link->discarding) {
            // Skipping ends with the terminator that would have ended the command itself. No reply
            // is sent for the dropped text, and the next byte starts a new command.
            const bool end = link->discardingAngle ? c == '>' : (c == '.' || c == ';' || c == '>');
            if (end)
                link->discarding = false;
            continue;
        }
        // "Save7" and the like have no full stop: any other byte completes them.
        if (c != '.' && isBareMemoryCommand(link->in)) {
            const QByteArray cmd = link->in;
            link->in.clear();
            finishCommand(link, cmd);
            if (link->dead)
                return;
        }
        // Line ends and zero bytes are dropped only between commands. Inside a command they are
        // kept and become part of it.
        if (link->in.isEmpty() && (c == '\0' || c == '\r' || c == '\n'))
            continue;
        link->in.append(c);
        // Text in angle brackets may contain full stops and semicolons, so there only '>' ends the
        // command.
        const bool angle = link->in.startsWith('<');
        const bool end = angle ? c == '>' : (c == '.' || c == ';' || c == '>');
        if (end) {
            const QByteArray cmd = link->in;
            link->in.clear();
            finishCommand(link, cmd);
        } else if (link->in.size() > kMaxCommand) {
            link->in.clear();
            link->discarding = true;
            link->discardingAngle = angle;
        }
    }
    if (link->dead)
        return;
    // The timer starts afresh with each batch that leaves a bare command waiting, and stops when
    // more bytes have made it something else.
    if (isBareMemoryCommand(link->in))
        link->idleTimer->start(kBareCommandIdleMs);
    else
        link->idleTimer->stop();
}

void CDeviceSimulator::onIdle(Link* link)
{
    if (link->dead || !isBareMemoryCommand(link->in))
        return;
    const QByteArray cmd = link->in;
    link->in.clear();
    finishCommand(link, cmd);
}

void CDeviceSimulator::finishCommand(Link* link, const QByteArray& command)
{
    // The reply is worked out first because replyTo also changes the routes and the card
    // selection. A listener to commandReceived then sees the new state, and what it changes cannot
    // alter this reply. Silence suppresses only the sending: the command still takes effect.
    const QByteArray reply = replyTo(command);
    m_commands.append(command);
    emit commandReceived(command);
    // The link is checked after the signal because a listener may have closed it.
    if (!m_silent && !reply.isEmpty() && !link->dead) {
        send(link, m_noise + reply);
        if (m_floodReply > 0)
            sendFlood(link, m_floodReply);
    }
}

// The fixed queries come first, then routing, then card set-up, then the plain acknowledgements,
// and what nobody takes is invalid. The two helpers report through their flag whether the command
// was theirs, and only then does their result count.
QByteArray CDeviceSimulator::replyTo(const QByteArray& command)
{
    if (command == "/*Type;")
        return m_model.toLatin1();
    if (command == "/^Version;")
        return m_versionReply;
    if (command == "/*Status.") {
        QByteArray r;
        // A routing report has 12 characters: 4 of prefix, 3 for the input, "->" and 3 for the
        // output. Reports of switched-off outputs are shorter.
        r.reserve(m_ports * 12);
        for (int o = 1; o <= m_ports; ++o)
            r += m_table[o] == 0 ? offReport(o) : routingReport(m_kindOf[o], m_table[o], o, m_threeDigit);
        return r;
    }
    // With two cards on each side and the types set by the constructor, the reply is
    // "In11.Out11.".
    if (command == "SearchBoardType.")
        return "In" + m_inCards + "." + "Out" + m_outCards + ".";

    bool routed = false;
    const QByteArray r = routeReply(command, &routed);
    if (routed)
        return r;
    bool card = false;
    const QByteArray c = cardReply(command, &card);
    if (card)
        return c;
    if (isAcknowledged(command) || isBareMemoryCommand(command))
        return "Command OK!";
    return "Command Invalid!";
}

// "<input><kind><out>,<out>,...." with kinds V A B W R ~R Q ~Q, and the
// close-port texts "0V12.", "0A12.", "0T12." and "012.".
QByteArray CDeviceSimulator::routeReply(const QByteArray& command, bool* handled)
{
    *handled = false;
    if (!command.endsWith('.'))
        return QByteArray();
    const QByteArray body = command.left(command.size() - 1);

    // The leading digits are the input. "5V1,2." splits into input 5, kind "V" and outputs "1,2";
    // a tilde kind takes two characters, as in "5~R1.".
    int i = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9')
        ++i;
    if (i == 0)
        return QByteArray();
    QByteArray inputDigits = body.left(i);
    QByteArray kind;
    if (i < body.size() && body[i] == '~' && i + 1 < body.size()
        && (body[i + 1] == 'R' || body[i + 1] == 'Q')) {
        kind = body.mid(i, 2);
    } else if (i < body.size() && QByteArray("VABWRQT").contains(body[i])) {
        kind = body.mid(i, 1);
    }
    QByteArray outputsText;
    if (kind.isEmpty()) {
        // Letterless form: only the close-port text, a single "0" then the outputs.
        if (i != body.size() || inputDigits.size() < 2 || inputDigits[0] != '0')
            return QByteArray();
        // "012." has no letter, so all of it was read as digits. The first 0 becomes the input and
        // "12" the output.
        outputsText = inputDigits.mid(1);
        inputDigits = "0";
    } else {
        outputsText = body.mid(i + kind.size());
    }
    static const QRegularExpression listRe(QStringLiteral("^[0-9]+(?:,[0-9]+)*$"));
    // A list that is empty or has a stray comma is not a routing command, and the later checks in
    // replyTo get to see it. From here on the form is right and wrong numbers are answered.
    if (!listRe.match(QString::fromLatin1(outputsText)).hasMatch())
        return QByteArray();
    const int input = parsePort(inputDigits);
    if (kind == "T" && input != 0)
        return QByteArray();

    *handled = true;
    QByteArray reply;
    for (const QByteArray& o : outputsText.split(',')) {
        const int output = parsePort(o);
        // Each output is judged by itself, so one bad number does not stop the others. On an
        // 8-port model "1V2,99." switches output 2 and answers "  V: 01->002Out Of Range!".
        if (input < 0 || input > m_ports || output < 1 || output > m_ports) {
            reply += "Out Of Range!";
        } else if (input == 0) {
            m_table[output] = 0;
            reply += offReport(output);
        } else {
            m_table[output] = input;
            m_kindOf[output] = kind;
            reply += routingReport(kind, input, output, m_threeDigit);
        }
    }
    return reply;
}

// Port selections and menu commands of the card set-up; anything else is
// left to the acknowledgement table.
QByteArray CDeviceSimulator::cardReply(const QByteArray& command, bool* handled)
{
    *handled = false;
    static const QRegularExpression selectRe(QStringLiteral("^([0-9]+)(SETIN|SETOUT)\\.$"));
    static const QRegularExpression menuRe(QStringLiteral("^[0-9]{2}(?:C[0-9]{2}|c15)\\.$"));
    const QString text = QString::fromLatin1(command);
    const QRegularExpressionMatch select = selectRe.match(text);
    if (select.hasMatch()) {
        *handled = true;
        const int port = parsePort(select.captured(1).toLatin1());
        // A number out of range is answered but leaves the earlier selection in force.
        if (port < 1 || port > m_ports)
            return "Out Of Range!";
        m_cardSide = select.captured(2) == QLatin1String("SETIN") ? InputCard : OutputCard;
        m_cardPort = port;
        return "Command OK!";
    }
    if (menuRe.match(text).hasMatch()) {
        *handled = true;
        // The menu command is stored with the port selected at that moment. It is accepted without
        // a selection too, and is then stored with NoCard or port 0.
        m_cardCommands.append({m_cardSide, m_cardPort, command});
        return "Command OK!";
    }
    // Leaving the set-up clears the selection but does not claim the command, so isAcknowledged
    // supplies the "Command OK!".
    if (command == "EXITSET.") {
        m_cardSide = NoCard;
        m_cardPort = 0;
    }
    return QByteArray();
}

// Each prefix has four characters, which keeps the reports equally long for ports up to 999. A
// kind not listed here is reported like "V".
QByteArray CDeviceSimulator::routingReport(const QByteArray& kind, int input, int output, bool threeDigit)
{
    QByteArray prefix;
    if (kind == "V")
        prefix = "  V:";
    else if (kind == "A")
        prefix = "  A:";
    else if (kind == "B" || kind == "W")
        prefix = " AV:";
    else if (kind == "R")
        prefix = " RS:";
    else if (kind == "~R")
        prefix = "~RS:";
    else if (kind == "Q")
        prefix = " IR:";
    else if (kind == "~Q")
        prefix = "~IR:";
    else
        prefix = "  V:";
    // In the two-digit form a blank takes the place of the third digit: input 5 gives " 05", or
    // "005" with threeDigit. From 100 on both forms are the same.
    const QByteArray in = (!threeDigit && input < 100)
        ? " " + QByteArray::number(input).rightJustified(2, '0')
        : threeDigits(input);
    return prefix + in + "->" + threeDigits(output);
}

QByteArray CDeviceSimulator::offReport(int output)
{
    return "OFF->" + threeDigits(output);
}

// ---------------------------------------------------------------- sending

void CDeviceSimulator::inject(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // A copy, because a failed write can end a link and take it out of m_tcpLinks during the loop.
    // What is injected goes out even while the simulator is silent.
    const QList<Link*> links = m_tcpLinks;
    for (Link* link : links)
        send(link, bytes);
    if (m_ptyLink)
        send(m_ptyLink, bytes);
}

void CDeviceSimulator::setRepeatModelMs(int ms)
{
    // Zero or less stops the repetition. The timer is kept and used again, and a new interval
    // starts counting at once.
    if (ms <= 0) {
        if (m_repeatTimer)
            m_repeatTimer->stop();
        return;
    }
    if (!m_repeatTimer) {
        m_repeatTimer = new QTimer(this);
        connect(m_repeatTimer, &QTimer::timeout, this, [this] { inject(m_model.toLatin1()); });
    }
    m_repeatTimer->start(ms);
}

void CDeviceSimulator::setUnaskedHeartbeatMs(int ms)
{
    if (ms <= 0) {
        if (m_heartbeatTimer)
            m_heartbeatTimer->stop();
        return;
    }
    if (!m_heartbeatTimer) {
        m_heartbeatTimer = new QTimer(this);
        // The text is fetched at each tick, so a version reply changed later is used from then on.
        connect(m_heartbeatTimer, &QTimer::timeout, this, [this] { inject(replyTo("/^Version;")); });
    }
    m_heartbeatTimer->start(ms);
}

QByteArray CDeviceSimulator::floodText(qint64 offset, int len, bool lineEnds)
{
    // One line: no capital, colon, tilde or full stop, and never two spaces
    // running, so nothing in it starts a reply.
    static const QByteArray line =
        QByteArray("flood of text the quick brown fox jumps over the lazy dog and again").left(kFloodLine - 2);
    const QByteArray unit = line + (lineEnds ? "\r\n" : "xy");
    // One line from the offset's place in it, doubled up to the length.
    const int at = int(offset % kFloodLine);
    QByteArray out = unit.mid(at) + unit.left(at);
    if (len <= 0)
        return QByteArray();
    out.reserve(len + kFloodLine);
    // Each round copies from the beginning, and before each copy the length is a whole number of
    // lines, so the pattern carries on correctly. The space reserved above keeps the buffer from
    // moving while it is copied into itself.
    while (out.size() < len)
        out.append(out.constData(), qMin(out.size(), len - out.size()));
    out.truncate(len);
    return out;
}

void CDeviceSimulator::setFlood(int bytesPerSecond, bool lineEnds)
{
    m_floodLineEnds = lineEnds;
    m_floodRate = bytesPerSecond < 0 ? 0 : bytesPerSecond;
    if (m_floodRate == 0) {
        if (m_floodTimer)
            m_floodTimer->stop();
        return;
    }
    if (!m_floodTimer) {
        m_floodTimer = new QTimer(this);
        m_floodTimer->setTimerType(Qt::PreciseTimer);
        connect(m_floodTimer, &QTimer::timeout, this, &CDeviceSimulator::floodTick);
        m_floodClock = new QElapsedTimer;
    }
    // The clock and the count of due bytes restart together, so a new rate applies from now on and
    // not to the time already passed.
    m_floodClock->start();
    m_floodDue = 0;
    m_floodTimer->start(5);
}

void CDeviceSimulator::floodTick()
{
    // The amount due is computed from the whole elapsed time, so rounding does not add up over the
    // ticks. At 10000 bytes per second, 5 ms give 50 bytes and 10 ms give 100, of which 50 are
    // new.
    const qint64 due = m_floodClock->elapsed() * m_floodRate / 1000;
    // A late tick sends at most a tenth of a second's worth.
    const int len = int(qMin<qint64>(due - m_floodDue, qMax(m_floodRate / 10, 1)));
    m_floodDue = due;
    if (len <= 0)
        return;
    const QList<Link*> links = m_tcpLinks;
    for (Link* link : links) {
        // A peer that reads too slowly is passed over until its backlog is small again, which
        // keeps the memory for it bounded. Its place in the text does not move meanwhile, so it
        // sees no gap.
        if (link->socket->bytesToWrite() + link->out.size() < kFloodBacklog)
            sendFlood(link, len);
    }
    if (m_ptyLink && m_ptyLink->ptyBacklog.size() + m_ptyLink->out.size() < kFloodBacklog)
        sendFlood(m_ptyLink, len);
}

void CDeviceSimulator::sendFlood(Link* link, int len)
{
    if (link->dead)
        return;
    const QByteArray text = floodText(link->floodAt, len, m_floodLineEnds);
    // The position is kept per link, so each peer gets an unbroken text, while m_floodSent adds up
    // the bytes for all of them. Both count when the text is queued, not when it is delivered.
    link->floodAt += len;
    m_floodSent += len;
    send(link, text);
}

void CDeviceSimulator::send(Link* link, const QByteArray& bytes)
{
    // New bytes join the end of the queue, so they cannot overtake pieces of an earlier reply that
    // are still waiting.
    link->out.append(bytes);
    pump(link);
}

void CDeviceSimulator::pump(Link* link)
{
    if (link->dead || link->out.isEmpty())
        return;
    // Without a piece size everything goes out in one write. The queue is emptied before writing,
    // here and in the burst case, so bytes added during the write are not lost or sent twice.
    if (m_chunkSize <= 0) {
        const QByteArray all = link->out;
        link->out.clear();
        writeNow(link, all);
        return;
    }
    // In a burst the pieces are separate writes with no pause between them.
    if (m_chunkBurst) {
        const QByteArray all = link->out;
        link->out.clear();
        for (int at = 0; at < all.size(); at += m_chunkSize)
            writeNow(link, all.mid(at, m_chunkSize));
        return;
    }
    if (link->gapTimer->isActive())
        return; // the next piece goes when the gap has passed
    // One piece goes per gap, and the timer calls pump again while something is left. With pieces
    // of 4, a reply of 10 bytes leaves as 4, 4 and 2 with two gaps.
    const QByteArray piece = link->out.left(m_chunkSize);
    link->out.remove(0, piece.size());
    writeNow(link, piece);
    if (!link->out.isEmpty())
        link->gapTimer->start(m_chunkGapMs);
}

void CDeviceSimulator::writeNow(Link* link, const QByteArray& bytes)
{
    if (link->socket) {
        link->socket->write(bytes);
        // Flushing hands each piece to the system at once. Otherwise Qt would collect the pieces
        // in its own buffer and write them together.
        link->socket->flush();
        return;
    }
    if (m_ptyMaster < 0)
        return;
    // New bytes go behind what the terminal has not taken yet, which keeps the order. An empty
    // call, as from onPtyWritable, just continues with the backlog.
    link->ptyBacklog.append(bytes);
    while (!link->ptyBacklog.isEmpty()) {
        const ssize_t n = ::write(m_ptyMaster, link->ptyBacklog.constData(), size_t(link->ptyBacklog.size()));
        if (n > 0) {
            link->ptyBacklog.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full terminal keeps the backlog and waits for the write notifier. Any other failure
        // discards it, as a retry would meet the same error.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (m_ptyWriteNotifier)
                m_ptyWriteNotifier->setEnabled(true);
        } else {
            link->ptyBacklog.clear();
        }
        break;
    }
}
