#ifndef CTCPCLIENT_H
#define CTCPCLIENT_H

#include "link/CLinkClient.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QVector>

// The link to one device over TCP, with its receive ring, heartbeat and
// 10-second watchdog that reconnects a silent device.
class CTcpClient : public QTcpSocket, public CLinkClient
{
    Q_OBJECT

public:
    explicit CTcpClient(QObject* parent = nullptr);
    ~CTcpClient() override;

    // Wires readyRead, connected and disconnected to the client's slots.
    void connectSignals();
    void reconnect() override;
    void sendHeartbeat() override;
    void sendStatusQuery() override;
    QString deviceName() const override;
    qint64 writtenBytes() const override { return m_nWritten; }
    qint64 unsentBytes() const override;

    // How long each connection attempt is given before it is made anew:
    // the first ones are short, so that a device that comes back after its
    // packets were lost is found again within about a second (not after the
    // system's growing waits between its own tries); each one after lives
    // longer, so that a device whose handshake is slow is reached too. The
    // last one is kept for every further attempt; back to the first once
    // connected. An attempt that holds a write is not made anew: it runs
    // until what it holds has waited as long as it may, since a slow
    // device's answer to it may be on its way. An attempt that was lost (the
    // connection refused, no socket made) is made anew when its time is up,
    // whatever it holds. Tests may shorten them.
    QVector<int> m_connectLifetimesMs = {1000, 2000, 4000, 8000, 10000};
    // The lifetime of the attempt being made, or of the next one.
    int connectLifetimeMs() const;
    // An attempt is being made, or was lost and is due to be made anew.
    bool attemptLive() const;
    // Ends the attempts and lets go of what waits for them, without a word:
    // a connection dialog's Test, which asks anew.
    void stopConnecting();

    // What was written while the link was being made waits here, not in the
    // socket, until the connection stands: a renewed attempt does not lose
    // it and nothing is written to a socket still connecting. It waits at
    // most one watchdog interval (counted from its first byte) and holds at
    // most kWriteBufferBytes; then all of it goes unsent together
    // (dropUnsent), and so does what a link given up by reconnect() held.
    qint64 heldBytes() const { return m_held.size(); }

    QString m_strHost;
    int m_nPort = 0;

protected:
    void resumeReceiving() override { sl_recvMessage(); }
    void discardUnsent() override;
    bool isListed() const override;
    qint64 writeData(const char* data, qint64 len) override;

private:
    void connectNow();
    void renewConnectAttempt();
    void startAttemptClock();
    void sendHeld();
    // What was held has waited as long as it may: it goes, and the attempt
    // that held it is made anew.
    void heldTooLong();

    QTimer* m_pConnectRetry = nullptr;
    QTimer* m_pHeldDeadline = nullptr;
    int m_nAttempt = 0;
    bool m_bAttemptLost = false;
    QByteArray m_held;
    QElapsedTimer m_heldSince;
    qint64 m_nWritten = 0;

signals:
    void si_sendGetConnectState();
    // What was held for the connection went unsent (dropUnsent).
    void si_unsentDropped();

public slots:
    void sl_recvMessage();
    void sl_sendMessage(const unsigned char* data, uint len);
    void sl_sendGetConnectState();
    void sl_timerOut();
    void sl_netconnected();
    void sl_netdisconnected();
};

#endif
