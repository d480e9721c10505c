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

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include "CDeviceSimulator.h"
#include "LinkSupport.h"

#include <memory>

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

// The interface speaks language until the end of the scope.
class InLanguage
{
public:
    explicit InLanguage(const QString& language) : m_before(g_language) { g_language = language; }
    ~InLanguage() { g_language = m_before; }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;

private:
    QString m_before;
};

// A row for every model in either language: columns "ports" and "language".
inline void addEveryModelInEitherLanguage()
{
    QTest::addColumn<int>("ports");
    QTest::addColumn<QString>("language");
    for (const QString& language : {QStringLiteral("english"), QStringLiteral("chinese")})
        for (int ports : {8, 16, 32, 72, 144, 288})
            QTest::addRow("%d ports, %s", ports, qPrintable(language)) << ports << language;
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

// Counts the events of a type that reach an object while it lives.
class EventCounter : public QObject
{
public:
    EventCounter(QObject* watched, QEvent::Type type, int* count) : m_type(type), m_pCount(count)
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++*m_pCount;
        return false;
    }

private:
    QEvent::Type m_type;
    int* m_pCount;
};

// Every modal question answered with the button while it lives; what was
// asked is kept. Afterwards every question is answered with nothing.
struct Answers
{
    QMessageBox::StandardButton button = QMessageBox::Yes;
    QList<CModalSeam::Request> asked;
    Answers()
    {
        CModalSeam::setHandler([this](const CModalSeam::Request& r) {
            asked << r;
            CModalSeam::Answer a;
            a.button = button;
            return a;
        });
    }
    ~Answers() { CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); }); }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
    int warnings() const
    {
        int n = 0;
        for (const CModalSeam::Request& r : asked)
            n += r.kind == CModalSeam::Warning;
        return n;
    }
};

// The project's unlock password as stored: the first row's value; empty
// without a row, for NULL, or when the table cannot be read.
inline QString storedPassword()
{
    CDataBaseProject db(g_dbPath);
    if (!db.m_pQuery->exec(QStringLiteral("SELECT cup_pwd FROM CUnlockPassword")) || !db.m_pQuery->next())
        return QString();
    const QString value = db.m_pQuery->value(0).toString();
    db.m_pQuery->finish();
    return value;
}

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

// A project file's bytes: the schema, the default password row and enough
// saved commands for several pages.
inline QByteArray soundProjectBytes(const QString& path)
{
    {
        CDataBaseProject db(path);
        db.transaction();
        for (int i = 1; i <= 200; ++i)
            db.run(QStringLiteral("INSERT INTO CSavedCode (csc_ID, csc_SendCode) VALUES (?, ?)"),
                   {i, QStringLiteral("%1V%2,%3. kept as the operator saved it").arg(i).arg(i + 1).arg(i + 2)});
        db.commit();
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kinds of damage a project file meets, each made from the sound bytes.
inline QStringList projectDamages()
{
    return {"truncated to half", "cut inside the header", "random bytes", "first page zeroed", "last page zeroed",
            "plain text"};
}

inline QByteArray damagedProjectBytes(const QByteArray& sound, const QString& damage)
{
    const int page = 4096;
    if (damage == QLatin1String("truncated to half"))
        return sound.left(sound.size() / 2);
    if (damage == QLatin1String("cut inside the header"))
        return sound.left(60);
    if (damage == QLatin1String("random bytes")) {
        QByteArray bytes(sound.size(), Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (char& c : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        return bytes;
    }
    if (damage == QLatin1String("first page zeroed"))
        return QByteArray(page, '\0') + sound.mid(page);
    if (damage == QLatin1String("last page zeroed"))
        return sound.left(sound.size() - page) + QByteArray(page, '\0');
    return QByteArray("This is a list of cameras, not a project.\n").repeated(200);
}

inline bool saveBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Another program's statements on the file, on a connection of its own.
inline bool runElsewhere(const QString& path, const QStringList& statements)
{
    const QString name = QStringLiteral("TestElsewhere");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString& statement : statements)
            ok = ok && QSqlQuery(db).exec(statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The tables the file holds, by name, sorted, read by another program.
inline QStringList tablesOf(const QString& path)
{
    const QString name = QStringLiteral("TestTables");
    QStringList tables;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
            while (query.next())
                tables << query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return tables;
}

// Another program holding the project file: a connection of its own with an
// exclusive transaction open until release() or its end.
class FileHolder
{
public:
    explicit FileHolder(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        m_bHeld = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~FileHolder()
    {
        release();
        QSqlDatabase::removeDatabase(kName);
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    bool isHeld() const { return m_bHeld; }
    void release()
    {
        if (!QSqlDatabase::contains(kName))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(kName, false);
            if (m_bHeld)
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        m_bHeld = false;
    }

private:
    static inline const QString kName = QStringLiteral("TestFileHolder");
    bool m_bHeld = false;
};

// The event loop's turns while it lives: a timer ticks every 10 ms, and the
// ticks seen and the largest gap between two are kept. The gap is wall-clock
// time, which a loaded machine stretches: a figure to print, no bound to
// check; the ticks seen while work runs show that the loop turned.
class TurnWatch
{
public:
    TurnWatch()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_nLongest = qMax(m_nLongest, now - m_nLast);
            m_nLast = now;
            ++m_nTicks;
        });
        m_timer.start(10);
    }
    qint64 longestMs() const { return qMax(m_nLongest, m_clock.elapsed() - m_nLast); }
    int ticks() const { return m_nTicks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_nLast = 0;
    qint64 m_nLongest = 0;
    int m_nTicks = 0;
};

// Runs what is queued so far: returns once an event posted now has been
// handled (a notice the code queued before it has then been shown).
inline bool drainQueued(int timeoutMs = 5000)
{
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return *reached; }, timeoutMs);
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

#endif
