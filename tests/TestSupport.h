#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include "CDataBaseProject.h"
#include "CSerialClientMgr.h"
#include "CSerialPort.h"
#include "CTcpClientMgr.h"
#include "globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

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

// Makes dir the application folder, with the settings file beside it (the
// default unlock password of a new project comes from there).
inline bool useAppFolder(const QString& dir)
{
    g_appDir = QDir(dir).absolutePath() + QLatin1Char('/');
    const QString settings = g_appDir + QStringLiteral("velmora.ini");
    QFile::remove(settings);
    return QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/velmora.ini"), settings);
}

// The rows of a statement, columns joined with "|", NULL as "NULL"; an
// error gives one row "error: ...".
inline QStringList sqlRows(CDataBaseProject& db, const QString& sql)
{
    QStringList out;
    if (!db.m_pQuery->exec(sql))
        return {QStringLiteral("error: ") + db.m_pQuery->lastError().text()};
    while (db.m_pQuery->next()) {
        QStringList cols;
        for (int i = 0; i < db.m_pQuery->record().count(); ++i) {
            const QVariant v = db.m_pQuery->value(i);
            cols << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// The same on a use of the project database of its own.
inline QStringList sqlRows(const QString& sql)
{
    CDataBaseProject db(g_dbPath);
    return sqlRows(db, sql);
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
