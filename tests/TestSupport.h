#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include "CSerialClientMgr.h"
#include "CSerialPort.h"
#include "CTcpClientMgr.h"
#include "globals.h"

#include <QCoreApplication>

#include <QFile>
#include <QTemporaryDir>

// Loads a copy of the shipped UI texts, so that a test that changes a text
// never writes to the file in the source tree.
inline void loadShippedLanguage()
{
    static QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("language.ini"));
    QFile::remove(copy);
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/language.ini"), copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    loadLanguage(copy);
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

#endif
