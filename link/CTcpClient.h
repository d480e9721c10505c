#ifndef CTCPCLIENT_H
#define CTCPCLIENT_H

#include "link/CLinkClient.h"

#include <QTcpSocket>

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

    // A connection attempt that has had no answer this long is made anew
    // (while nothing waits to go with it), so that a device that comes back
    // after its packets were lost is found again within about this time,
    // not after the system's growing waits between its own tries.
    static const int kConnectRetryMs = 1000;

    QString m_strHost;
    int m_nPort = 0;

protected:
    void resumeReceiving() override { sl_recvMessage(); }

private:
    void connectNow();
    void renewConnectAttempt();

    QTimer* m_pConnectRetry = nullptr;

signals:
    void si_sendGetConnectState();

public slots:
    void sl_recvMessage();
    void sl_sendMessage(const unsigned char* data, uint len);
    void sl_sendGetConnectState();
    void sl_timerOut();
    void sl_netconnected();
    void sl_netdisconnected();
};

#endif
