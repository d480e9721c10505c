/*
 * Opens the serial port with stored settings, counts the bytes it accepts and names one client as
 * its reader. The settings outlive a close, so each successful open applies them again.
 */
#include "link/CSerialPort.h"

#include "link/CDescriptorHeadroom.h"
#include "link/CLinkClient.h"

#include <QDebug>

CSerialPort::CSerialPort(const QString& name, const SerialPortSettings& settings, QObject* parent)
    : QSerialPort(name, parent), m_settings(settings)
{
    // Once this buffer is full, further input waits with the system until the reader takes some.
    setReadBufferSize(CLinkClient::kReadBufferBytes);
}

bool CSerialPort::isReader(QObject* client)
{
    // The pointer turns null when the reader is destroyed. If A asks first, B gets false until A
    // is gone, and then the next to ask takes over.
    if (!m_pReader)
        m_pReader = client;
    return m_pReader == client;
}

void CSerialPort::applySettings()
{
    // Each of these may fail on a port without the line (a pseudo-terminal): not fatal.
    if (!setBaudRate(m_settings.baudRate))
        qDebug() << "serial port" << portName() << "keeps its baud rate:" << errorString();
    setDataBits(m_settings.dataBits);
    setParity(m_settings.parity);
    setStopBits(m_settings.stopBits);
    setFlowControl(m_settings.flowControl);
    // Keeps a refused setting from showing as the port's error after a successful open.
    clearError();
}

bool CSerialPort::open(OpenMode mode)
{
    if (isOpen())
        return true;
    // Set anew at each real attempt, so an earlier refusal does not colour a later failure.
    m_bLackedHeadroom = !CDescriptorHeadroom::allowsLink();
    if (m_bLackedHeadroom) {
        qDebug() << "serial port" << portName() << "not opened: the last descriptors are the windows'";
        return false;
    }
    if (!QSerialPort::open(mode))
        return false;
    applySettings();
    return true;
}

qint64 CSerialPort::writeData(const char* data, qint64 len)
{
    const qint64 taken = QSerialPort::writeData(data, len);
    // A failed write returns -1 and must not lower the total.
    if (taken > 0)
        s_nWritten += taken;
    return taken;
}

void CSerialPort::setBaudRateValue(qint32 baud)
{
    m_settings.baudRate = baud;
    if (isOpen())
        applySettings();
}
