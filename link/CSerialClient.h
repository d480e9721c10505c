#ifndef CSERIALCLIENT_H
#define CSERIALCLIENT_H

#include "link/CLinkClient.h"

#include <QObject>

// The link to one device over the one shared serial port g_serialPort: the
// client keeps the port name and baud rate, its ring, heartbeat and watchdog.
class CSerialClient : public QObject, public CLinkClient
{
    Q_OBJECT

public:
    CSerialClient();
    ~CSerialClient() override;

    // The baud rate of a text from the offered list; 9600 for any other text.
    static qint32 baudRateOf(const QString& text);
    static const QStringList& baudRateTexts();

    // Applies name and baud rate to the shared port (made when missing) and opens it.
    bool openPort();
    void connectReadyRead();
    // Closes and reopens the shared port, then sends the heartbeat.
    void reconnect() override;
    void sendHeartbeat() override;
    void sendStatusQuery() override;
    QString deviceName() const override { return m_strPortName; }
    // The shared port's.
    qint64 writtenBytes() const override;
    qint64 unsentBytes() const override;
    // The serial clients share one port, which one of them reads for all.
    bool readsForClient(const CLinkClient* other) const override
    {
        return dynamic_cast<const CSerialClient*>(other) != nullptr;
    }

    QString m_strBaudRate;
    QString m_strPortName;

protected:
    void resumeReceiving() override { sl_recvMessage(); }
    // What the port's queue and the line's hold.
    void discardUnsent() override;
    bool isListed() const override;

private:
    void portTookBytes();
    // Opens g_serialPort; a refusal for want of descriptors is told.
    void openSharedPort();

signals:
    void si_sendGetConnectState();

public slots:
    void sl_recvMessage();
    void sl_sendGetConnectState();
    void sl_timerOut();
    void sl_sendAgainTimeout();
    void sl_comConnected();
    void sl_comDisconnected();
};

#endif
