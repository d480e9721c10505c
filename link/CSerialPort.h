#ifndef CSERIALPORT_H
#define CSERIALPORT_H

#include <QPointer>
#include <QSerialPort>

// Settings a serial port is opened with.
struct SerialPortSettings
{
    qint32 baudRate = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
    int timeoutMs = 5000;
};

// The program's serial port: event driven, read and written on the GUI thread.
// Line settings that a device refuses (a pseudo-terminal has no baud rate or
// modem lines) do not keep the port from opening. Its read buffer holds
// CLinkClient::kReadBufferBytes at most. It opens only while the windows
// keep their descriptors (CDescriptorHeadroom).
class CSerialPort : public QSerialPort
{
    Q_OBJECT

public:
    CSerialPort(const QString& name, const SerialPortSettings& settings, QObject* parent = nullptr);

    bool open(OpenMode mode) override;
    void setBaudRateValue(qint32 baud);
    qint32 baudRateValue() const { return m_settings.baudRate; }
    int timeoutMs() const { return m_settings.timeoutMs; }

    // Every byte handed to the program's serial ports, this one and those it
    // replaced (a count that only grows): with what the port still holds,
    // where the device has read to.
    static qint64 writtenBytes() { return s_nWritten; }

    // Whether the client is the port's one reader: every serial client's
    // receive slot is connected, but only the reader takes bytes, so that
    // they go into one ring in the order they came. The first client to ask
    // while the port has no reader (or its reader is gone) becomes it.
    bool isReader(QObject* client);

    // Whether the last open was refused for want of descriptors
    // (CDescriptorHeadroom): the port was not tried.
    bool lackedHeadroom() const { return m_bLackedHeadroom; }

protected:
    qint64 writeData(const char* data, qint64 len) override;

private:
    void applySettings();

    static inline qint64 s_nWritten = 0;

    SerialPortSettings m_settings;
    QPointer<QObject> m_pReader;
    bool m_bLackedHeadroom = false;
};

#endif
