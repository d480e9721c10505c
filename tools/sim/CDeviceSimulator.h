#ifndef CDEVICESIMULATOR_H
#define CDEVICESIMULATOR_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QTcpServer;
class QTcpSocket;
class QSocketNotifier;
class QTimer;
class QElapsedTimer;

// One KORVA-NEX switcher on loopback TCP and/or a pseudo-terminal.
// Records every byte it receives, keeps its own routing table and can
// misbehave on request (chunked replies, noise, silence, refused peers).
class CDeviceSimulator : public QObject
{
    Q_OBJECT
public:
    explicit CDeviceSimulator(const QString& model, QObject* parent = nullptr);
    ~CDeviceSimulator() override;

    QString model() const { return m_model; }
    // 8, 16, 32, 72, 144 or 288; 0 for a model name that is not one of the six.
    int ports() const { return m_ports; }

    // TCP on 127.0.0.1 only; port 0 picks a free port.
    bool listenTcp(quint16 port = 0);
    // Takes over a listening socket made elsewhere (a test's own backlog) and
    // accepts its connections from now on.
    bool adoptListener(qintptr descriptor);
    quint16 tcpPort() const;
    bool isListening() const;
    void stopListening();
    void closeConnections();
    int connectionCount() const;

    // Pseudo-terminal: returns the slave path for the program to open, empty on failure.
    QString openPty();
    void closePty();
    QString ptyPath() const { return m_ptyPath; }

    // Recording.
    QByteArray received() const { return m_received; }
    void clearReceived();
    QList<QByteArray> commands() const { return m_commands; }
    bool waitForReceived(int bytes, int timeoutMs);
    bool waitForCommands(int count, int timeoutMs);

    // Routing table: input shown on each output 1..ports (0 = off). Starts as output n <- input n.
    int inputOf(int output) const;
    void setRoute(int output, int input);
    // The card lists "SearchBoardType." answers: one type character per card
    // of eight ports ('1' to '9' a kind, anything else no card).
    void setCardTypes(const QByteArray& in, const QByteArray& out);
    QByteArray inputCardTypes() const { return m_inCards; }
    QByteArray outputCardTypes() const { return m_outCards; }

    // Card set-up: "<port>SETIN." or "<port>SETOUT." selects a port, the
    // menu commands that follow ("nnCmm.", "nnc15.") act on it. Each menu
    // command is recorded with the port selected at that moment.
    enum ECardSide { NoCard = 0, InputCard = 'I', OutputCard = 'O' };
    struct CardCommand
    {
        ECardSide side;
        int port;
        QByteArray command;
    };
    QList<CardCommand> cardCommands() const { return m_cardCommands; }
    ECardSide selectedSide() const { return m_cardSide; }
    int selectedPort() const { return m_cardPort; }
    void setVersionReply(const QByteArray& reply) { m_versionReply = reply; }

    // Faults.
    void setChunkSize(int n) { m_chunkSize = n < 0 ? 0 : n; }
    void setChunkGapMs(int ms) { m_chunkGapMs = ms < 0 ? 0 : ms; }
    // Chunks written one after the other at once, each its own write, with
    // no gap and no turn of the event loop between them (timing runs).
    void setChunkBurst(bool on) { m_chunkBurst = on; }
    void setNoise(const QByteArray& noise) { m_noise = noise; }
    void setSilent(bool silent) { m_silent = silent; }
    void setRefuseConnections(bool refuse) { m_refuse = refuse; }
    void setThreeDigitForm(bool on) { m_threeDigit = on; }
    // Records the bytes and nothing else: no commands, no replies (timing runs).
    void setRecordOnly(bool on) { m_recordOnly = on; }
    // Takes no more bytes from any link, as a device that stopped reading:
    // what the program sends stays in the transports, which fill and stay
    // full, until it reads again (nothing sent is lost). A TCP link's
    // receive buffer is kept small meanwhile, so that it fills soon.
    void setStopReading(bool on);
    bool stopsReading() const { return m_stopReading; }
    // A test's marker: the bytes are taken off wherever they arrive, neither
    // recorded nor parsed nor answered; markersSeen() counts them. Bytes sent
    // before a marker on the same link are recorded by the time it counts.
    static QByteArray marker();
    int markersSeen() const { return m_markers; }
    void inject(const QByteArray& bytes);
    // Floods every link with text, bytesPerSecond of it (0 stops): lower-case
    // words that start no reply, with "\r\n" every kFloodLine bytes when
    // lineEnds is set. Commands are still answered amid it. A link whose
    // transport has not taken kFloodBacklog bytes yet skips a tick, as a
    // device waits for a slow peer.
    void setFlood(int bytesPerSecond, bool lineEnds = false);
    // Every reply is followed by this many bytes of the same text (0: none).
    void setFloodReply(int bytes) { m_floodReply = bytes < 0 ? 0 : bytes; }
    int floodRate() const { return m_floodRate; }
    // Flood bytes handed to the transports so far.
    qint64 floodSent() const { return m_floodSent; }
    // The flood text from position offset of its endless stream.
    static QByteArray floodText(qint64 offset, int len, bool lineEnds);
    static const int kFloodLine = 64;
    static const int kFloodBacklog = 256 * 1024;
    // Sends the model name to every link every ms milliseconds, asked or not
    // (a device that keeps announcing itself); 0 stops.
    void setRepeatModelMs(int ms);
    // Sends the heartbeat's reply to every link every ms milliseconds, asked
    // or not (a device that answers heartbeats it never read); 0 stops.
    void setUnaskedHeartbeatMs(int ms);

    // The reply the device gives to one complete command (no noise, no chunking).
    QByteArray replyTo(const QByteArray& command);
    // One routing report, 12 bytes; kind is one of V A B W R ~R Q ~Q.
    static QByteArray routingReport(const QByteArray& kind, int input, int output, bool threeDigit);
    static QByteArray offReport(int output);
    static int portsOfModel(const QString& model);
    // The six model names, smallest first.
    static QStringList modelNames();

    static const int kMaxCommand = 4096;

signals:
    void commandReceived(const QByteArray& command);
    void bytesReceived();
    void connectionCountChanged(int count);

private:
    struct Link;

    // The server, made when missing, no longer listening.
    QTcpServer* closedServer();
    void onNewConnection();
    void onSocketReadyRead(Link* link);
    void onSocketDisconnected(Link* link);
    void onPtyReadable();
    void onPtyWritable();
    void holdReading(Link* link);

    QByteArray takeMarkers(Link* link, const QByteArray& bytes);
    void feed(Link* link, const QByteArray& bytes);
    void finishCommand(Link* link, const QByteArray& command);
    void onIdle(Link* link);
    void send(Link* link, const QByteArray& bytes);
    void pump(Link* link);
    void writeNow(Link* link, const QByteArray& bytes);
    void removeLink(Link* link);
    void floodTick();
    void sendFlood(Link* link, int len);

    QByteArray routeReply(const QByteArray& command, bool* handled);
    QByteArray cardReply(const QByteArray& command, bool* handled);

    QString m_model;
    int m_ports = 0;
    QVector<int> m_table;          // index 0 unused
    QVector<QByteArray> m_kindOf;  // kind last routed to each output
    QByteArray m_inCards;
    QByteArray m_outCards;
    QByteArray m_versionReply = "V1.0";
    ECardSide m_cardSide = NoCard;
    int m_cardPort = 0;
    QList<CardCommand> m_cardCommands;

    int m_chunkSize = 0;
    int m_chunkGapMs = 2;
    bool m_chunkBurst = false;
    QByteArray m_noise;
    bool m_silent = false;
    bool m_refuse = false;
    bool m_threeDigit = false;
    bool m_recordOnly = false;
    bool m_stopReading = false;
    int m_markers = 0;
    QTimer* m_repeatTimer = nullptr;
    QTimer* m_heartbeatTimer = nullptr;
    int m_floodRate = 0;
    bool m_floodLineEnds = false;
    int m_floodReply = 0;
    qint64 m_floodSent = 0;
    qint64 m_floodDue = 0;  // bytes per link the rate has asked for so far
    QTimer* m_floodTimer = nullptr;
    QElapsedTimer* m_floodClock = nullptr;

    QByteArray m_received;
    QList<QByteArray> m_commands;

    QTcpServer* m_server = nullptr;
    QList<Link*> m_tcpLinks;

    int m_ptyMaster = -1;
    int m_ptySlave = -1;
    QString m_ptyPath;
    QSocketNotifier* m_ptyReadNotifier = nullptr;
    QSocketNotifier* m_ptyWriteNotifier = nullptr;
    Link* m_ptyLink = nullptr;
};

#endif // CDEVICESIMULATOR_H
