#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include "project/CDataBaseProject.h"
#include "project/CInputMgr.h"
#include "project/CModalSeam.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "link/CMacCode.h"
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

#include "CDeviceSimulator.h"
#include "LinkSupport.h"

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
    linksToModels();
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

#endif
