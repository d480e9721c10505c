#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include "project/CDataBaseProject.h"
#include "project/CInputMgr.h"
#include "project/CModalSeam.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "link/CMacCode.h"
#include "link/CLinkClientMgr.h"
#include "link/CSerialClientMgr.h"
#include "link/CSerialClient.h"
#include "link/CSerialPort.h"
#include "link/CTcpClient.h"
#include "link/CTcpClientMgr.h"
#include "project/CUnlockPassword.h"
#include "project/globals.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <QTreeWidgetItem>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include "CDeviceSimulator.h"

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

// A program folder as the start dialog finds it: the shipped texts, the
// command builders, the settings file and an empty "Project" folder; every
// modal question answered with nothing.
inline bool useProgramFolder(const QTemporaryDir& dir)
{
    loadShippedLanguage();
    registerMacCodes();
    if (!useAppFolder(dir.path()))
        return false;
    g_projectDir = dir.filePath(QStringLiteral("Project")) + QLatin1Char('/');
    QDir().mkpath(g_projectDir);
    CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
    return true;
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

// A small input model: one group with inputs 1 to n named "In <n>", in the
// input model's tables while it lives.
struct TestInputs
{
    QTreeWidgetItem group;
    QList<QTreeWidgetItem*> items;
    explicit TestInputs(int n)
    {
        g_inputMgr->newGroup(&group, QStringLiteral("Group"));
        for (int i = 1; i <= n; ++i) {
            auto* item = new QTreeWidgetItem(&group, QStringList(QStringLiteral("In %1").arg(i)));
            items << item;
            g_inputMgr->addPort(&group, item, QStringLiteral("In %1").arg(i), i);
            g_inputMgr->m_itemOfPort.insert(i, item);
            g_inputMgr->m_portOfItem.insert(item, i);
        }
    }
    ~TestInputs()
    {
        g_inputMgr->removeGroup(&group, items);
        g_inputMgr->m_itemOfPort.clear();
        g_inputMgr->m_portOfItem.clear();
        g_inputMgr->m_inCardTypes.clear();
    }
};

// Partitions in the registry (g_saveOutputProgramGroup) while it lives,
// without tree items.
struct RegisteredPartitions
{
    QList<CSaveOutputProgramChild*> list;
    CSaveOutputProgramChild* add(const QString& name, const QList<int>& outputs)
    {
        auto* p = new CSaveOutputProgramChild(nullptr);
        p->m_strName = name;
        p->m_outputs = outputs;
        list << p;
        g_saveOutputProgramGroup->m_children << p;
        return p;
    }
    ~RegisteredPartitions()
    {
        g_saveOutputProgramGroup->m_children.clear();
        qDeleteAll(list);
    }
};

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

// A TCP client of the simulator, listed and connecting; null when refused.
inline CTcpClient* connectTcp(CDeviceSimulator& sim, const QString& host = QStringLiteral("127.0.0.1"))
{
    auto* client = new CTcpClient;
    client->m_strHost = host;
    client->m_nPort = sim.tcpPort();
    g_tcpClientMgr->addClient(client);
    if (!g_tcpClientMgr->m_bAddOk)
        return nullptr;
    client->reconnect();
    return client;
}

// A serial client on the simulator's pseudo-terminal, listed; null when the
// port does not open.
inline CSerialClient* openSerial(CDeviceSimulator& sim, const QString& baud = QStringLiteral("9600"))
{
    auto* client = new CSerialClient;
    client->m_strPortName = sim.openPty();
    client->m_strBaudRate = baud;
    if (!client->openPort()) {
        delete client;
        return nullptr;
    }
    g_serialClientMgr->addSerial(client);
    return client;
}

// Waits for the heartbeat a fresh link sends and its reply.
inline bool linkUp(CDeviceSimulator& sim, CLinkClient* client)
{
    return client && sim.waitForReceived(11, 5000) && QTest::qWaitFor([&] { return client->m_bReplySeen; }, 5000);
}

// Password hashes in tests: a few iterations, so that a new project or a
// password check costs next to nothing. tst_database checks the shipped count.
constexpr int kTestHashIterations = 16;
inline void useFastPasswordHashes()
{
    CUnlockPassword::setIterationsForTests(kTestHashIterations);
}

// The shipped hash counts while it lives, the fast ones again afterwards.
struct ShippedPasswordHashes
{
    ShippedPasswordHashes() { CUnlockPassword::setIterationsForTests(0); }
    ~ShippedPasswordHashes() { useFastPasswordHashes(); }
};

// One command as a link manager handed it to a client.
struct SentCommand
{
    bool serial;
    const void* client;
    QByteArray bytes;
};

// Records every command the link managers send while it lives; one at a time.
class CommandRecorder
{
public:
    CommandRecorder()
    {
        s_current = this;
        g_commandTap = &CommandRecorder::record;
    }
    ~CommandRecorder()
    {
        g_commandTap = nullptr;
        s_current = nullptr;
    }
    CommandRecorder(const CommandRecorder&) = delete;
    CommandRecorder& operator=(const CommandRecorder&) = delete;

    int size() const { return m_sent.size(); }
    bool isEmpty() const { return m_sent.isEmpty(); }
    const SentCommand& operator[](int i) const { return m_sent.at(i); }
    const SentCommand& first() const { return m_sent.first(); }
    QList<SentCommand>::const_iterator begin() const { return m_sent.cbegin(); }
    QList<SentCommand>::const_iterator end() const { return m_sent.cend(); }
    void clear() { m_sent.clear(); }

private:
    static void record(bool serial, const void* client, const char* data, int len)
    {
        if (s_current)
            s_current->m_sent.append({serial, client, QByteArray(data, len)});
    }
    static inline CommandRecorder* s_current = nullptr;
    QList<SentCommand> m_sent;
};

#endif
