#ifndef CLINKCLIENT_H
#define CLINKCLIENT_H

#include "link/CLinkEvents.h"
#include "link/CReceiveRing.h"

#include <QElapsedTimer>
#include <QString>

class CMacCode;
class QIODevice;
class QObject;
class QTimer;

// What the TCP and the serial client have in common: the receive ring and
// its parse pass, the heartbeat bookkeeping and the link title.
class CLinkClient : public CReplySink
{
public:
    CLinkClient() = default;
    ~CLinkClient() override;

    // The heartbeat: "/^Version;" and one zero byte.
    static const char kHeartbeat[11];
    static const QString kTitlePrefix;

    CMacCode* macCode() const;
    int machineType() const { return m_nMachineType; }
    int setSpareValue(int value);

    unsigned int appendToRing(const char* data, unsigned int len) { return m_ring.appendToRing(data, len); }
    void parseReplies() { m_ring.parseReplies(this); }
    static ECodeReturnType checkConnectStateReply(unsigned char* ring, unsigned int& r, unsigned int w)
    {
        return CReceiveRing::checkConnectStateReply(ring, r, w);
    }

    // Reads what the device sent, a chunk at a time and never more than the
    // ring has free, and parses each chunk; at most kChunksPerTurn chunks in
    // one turn of the event loop. What is left is read on the next turn
    // (m_pResume): readyRead is not emitted again for bytes already buffered.
    void receiveAvailable(QIODevice* device);
    static const int kChunksPerTurn = 4;
    // What a link's transport holds unread at most (the socket's or the
    // serial port's read buffer). Once it is full the transport stops
    // taking bytes until they are read, so a device faster than the parse
    // is held back by the link, not by the program's memory. One turn's
    // chunks take all of it.
    static const qint64 kReadBufferBytes = 64 * 1024;
    // What a link holds unsent at most (the socket's or the serial port's
    // write buffer): many routings of the largest model. A command that
    // would pass it is not written and the link is dropped instead
    // (dropStalled), so a device that stops reading costs a reconnect and
    // one message, never memory.
    static const qint64 kWriteBufferBytes = 256 * 1024;
    // Whether len more bytes fit beside the unsent ones.
    static bool fitsUnsent(qint64 unsent, qint64 len) { return unsent + len <= kWriteBufferBytes; }
    // The device took no more commands: lets go of what the link holds
    // unsent (dropUnsent), then drops the link and opens it anew.
    void dropStalled();
    // What the link holds unsent goes together, on every way a link lets
    // bytes go unsent (held too long while connecting, a link given up, the
    // unsent bound): all of it is let go (discardUnsent), the commands that
    // follow in this turn of the event loop are refused with it, so that no
    // later part of a sequence goes out without the parts before it, and
    // the operator is told once an episode (StoppedReading). The device is
    // then down until a heartbeat is answered, and is asked for its status
    // when it is back. A client not yet handed to its manager (a connection
    // dialog's probe) tells nothing: its dialog says what became of its test.
    void dropUnsent();
    // Whether commands are refused now: something was dropped unsent in
    // this turn of the event loop.
    bool refusesCommands() const { return m_bRefusing; }
    // Tells the operator that what was sent to the device may not have
    // reached it: one message an episode, from the moment it stops taking
    // commands (a backlog that passes the bound, a heartbeat unanswered
    // behind commands, commands dropped unsent) until it takes commands
    // again (it answers one that is no heartbeat, or a backlog drains).
    // Meanwhile the link title stays disconnected.
    void tellUnsent();
    // Where the device has read to: every byte handed to the link's
    // transport (a count that only grows) and what of it the transport
    // still holds, in the program's buffer and in the system's.
    virtual qint64 writtenBytes() const = 0;
    virtual qint64 unsentBytes() const = 0;
    qint64 takenBytes() const { return writtenBytes() - unsentBytes(); }
    // Whether the device has read everything written up to position; the
    // system is asked only when what is known already does not tell.
    bool takenUpTo(qint64 position) const { return m_nReachedAt >= position || takenBytes() >= position; }
    // What the system holds unsent on a socket or a serial line (0 where it
    // cannot tell, as on a pseudo-terminal).
    static qint64 systemUnsent(qintptr descriptor);
    // How often the system has been asked so far.
    static qint64 systemUnsentQueries();
    // A command of a link manager went to the transport: the next heartbeat
    // that is not answered puts it in doubt.
    void noteCommandWritten() { m_nCommandAt = writtenBytes(); }
    // Tells the operator of a fault of this link, once an episode: a device
    // that stopped reading (tellUnsent); no socket or port made (too few
    // descriptors free) until a heartbeat is answered.
    void reportFault(CLinkEvents::EFault fault);
    // What the link's transport holds unsent now, after a write or when it
    // took some: once a backlog of at least kTakenBacklogBytes, held for
    // kTakenBacklogMs, has gone, the device reads again.
    void noteUnsent(qint64 unsent);
    static const qint64 kTakenBacklogBytes = kWriteBufferBytes / 2;
    static const qint64 kTakenBacklogMs = 1000;
    // The device as the operator set it up: host and port, or the port name.
    virtual QString deviceName() const = 0;

    // A chunk read from the link: echoed to the console, appended and parsed.
    void receiveChunk(const char* data, unsigned int len);

    // Reopens the link; the heartbeat goes out once it stands.
    virtual void reconnect() = 0;
    virtual void sendHeartbeat() = 0;
    // "/*Status." to this client's device alone, through its manager.
    virtual void sendStatusQuery() = 0;

    // The link's title; the main window shows it while this client's
    // reports reach the models (isShown).
    void updateTitle(bool connected);
    QString lastTitle() const { return m_strTitle; }

    // Whoever wants the decoded replies as well (the tests).
    void setReplyHook(CReplySink* hook) { m_pReplyHook = hook; }

    // Where every client's decoded replies go first (the models' applier);
    // set once where the program is assembled. Without one they reach only
    // the hooks.
    static void setReplySink(CReplySink* sink);
    static CReplySink* replySink();
    // The client of the connection chosen at start, whose device the wall
    // shows: once one is set, only its reports reach the reply sink and only
    // it is asked for its status when it comes back. Null (the default, and
    // once that client is gone): every client's reports reach the sink.
    static void setShownClient(CLinkClient* client);
    static CLinkClient* shownClient();
    // Whether this client's reports reach the reply sink.
    bool isShown() const;
    // Whether what this client reads comes from the other client's device.
    virtual bool readsForClient(const CLinkClient* other) const { return other == this; }
    // The texts "connected" and "disconnected" of the link title, by key
    // ("/window_connected", "/window_disconnected"); empty without one.
    using TextLookup = QString (*)(const QString& key);
    static void setTitleTexts(TextLookup lookup);

    // A parse pass hands these on. A heartbeat reply answers the last
    // heartbeat, once, and only once the device has read it (takenBytes): a
    // device that stopped reading may go on sending the reply unasked. A
    // heartbeat answered after one went unanswered (as every reconnect
    // follows one) asks the shown device for its status, so the models take
    // the routing it has now.
    void heartbeatReply() override;
    // A reply to this client's heartbeat read by whoever reads the link
    // before the client is handed over (a connection dialog's probe): it
    // counts as the client's own, so no miss is counted for it.
    void heartbeatAnswered();
    void switchReport(int input, int output) override;
    void inputCardTypes(const char* types) override;
    void outputCardTypes(const char* types) override;

    // Watchdog: fires after its interval (10 s) without a received chunk;
    // a chunk restarts it only while the device has read all it was sent,
    // so a device that talks but reads nothing is asked for its heartbeat.
    QTimer* m_pTimer = nullptr;
    // Zero-interval, single shot: goes on reading after a full turn.
    QTimer* m_pResume = nullptr;
    // Zero-interval, single shot: the turn of a drop has ended.
    QTimer* m_pTurnEnd = nullptr;
    CReceiveRing m_ring;
    int m_nMachineType = 1;
    bool m_bProbeSent = false;
    bool m_bReplySeen = false;
    int m_nMissed = 0;

protected:
    // Makes the watchdog and the resume timer, children of the client's
    // QObject part.
    void createTimer(QObject* owner);
    // Reads on from the client's link (its receive slot).
    virtual void resumeReceiving() = 0;
    // Lets go of what the link holds unsent: its own held bytes and the
    // transport's.
    virtual void discardUnsent() = 0;
    // Whether the client's manager lists it.
    virtual bool isListed() const = 0;
    void restartTimer();
    // Closes the link and opens it again; the heartbeat goes out once it stands.
    void reopen();
    // A heartbeat went to the transport.
    void noteHeartbeatWritten() { m_nHeartbeatAt = writtenBytes(); }
    // One watchdog tick: counts an unanswered heartbeat; reopens the link
    // when more than allowedMisses went unanswered, else sends a heartbeat.
    void watchdogTick(int allowedMisses);

private:
    // The device took commands: a stall is told again.
    void commandsTaken();
    // The reply sink when this client's reports reach it, else null.
    CReplySink* modelSink() const;

    CReplySink* m_pReplyHook = nullptr;
    QString m_strTitle;
    bool m_bTitleConnected = false;
    bool m_bStallTold = false;
    bool m_bResourcesTold = false;
    bool m_bRefusing = false;
    qint64 m_nBacklog = 0;  // most held unsent since it last drained
    // Positions in writtenBytes: the end of the last heartbeat, of the last
    // one answered, of the last command.
    qint64 m_nHeartbeatAt = 0;
    qint64 m_nAnsweredAt = 0;
    qint64 m_nCommandAt = 0;
    // Known to have reached the device: up to the last heartbeat answered,
    // or what the transport had let go when the device last answered a
    // command.
    qint64 m_nReachedAt = 0;
    QElapsedTimer m_backlogSince;  // since the backlog reached kTakenBacklogBytes
    int m_nSpare = 0;
};

#endif
