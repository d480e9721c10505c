// The project's lock against a second copy of the program (CProjectLock):
// what a claim and a look make of every kind of thing at the lock path,
// what is left there, and a first copy stalled between making its lock
// file and locking it. Other copies are children of this test: one holds
// a claim, one only lives, one is stopped at its lock by the start shim.
#include "project/CProjectLock.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>

namespace {

// Set in a child: "claim <project>" claims and says "claimed <state>";
// "live" says "living". Either then lives until its input ends.
const char kChildEnv[] = "VELMORA_LOCK_CHILD";

QString ownProgram()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QByteArray lineOf(qint64 pid, const QString& program, const QString& machine, const QByteArray& machineId,
                  const QByteArray& boot)
{
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + machine.toUtf8() + '\n' + machineId + '\n'
        + boot + '\n';
}

QByteArray lineHere(qint64 pid, const QString& program = ownProgram())
{
    return lineOf(pid, program, QSysInfo::machineHostName(), QSysInfo::machineUniqueId(), QSysInfo::bootUniqueId());
}

// Another process of this test.
class Child
{
public:
    ~Child()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGCONT);
        m_process.kill();
        m_process.waitForFinished(30000);
    }

    // Started, and said what its mode says first; a child stopped at its
    // lock has said that instead.
    bool start(const QString& mode, bool stopAtLock = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), mode);
        if (stopAtLock) {
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELMORA_STARTSHIM));
            env.insert(QStringLiteral("VELMORA_SHIM_STOP_AT_LOCK"), QStringLiteral("1"));
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        }
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!m_process.waitForStarted(30000))
            return false;
        if (stopAtLock)
            return waitFor(m_err, "velmora-shim: stopped at the lock") && waitForState('T');
        return waitFor(m_out, mode.startsWith(QLatin1String("claim")) ? "claimed " : "living");
    }

    qint64 pid() const { return m_process.processId(); }

    // The state it said it claimed; -1 when it said none.
    int claimed()
    {
        const QRegularExpression said(QStringLiteral("claimed (\\d+)\n"));
        if (!waitFor(m_out, said))
            return -1;
        return said.match(QString::fromLatin1(m_out)).captured(1).toInt();
    }

    bool resume() { return ::kill(pid_t(pid()), SIGCONT) == 0; }

    // Its input ended: it ends as a program does, on its own.
    bool finish()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }

    // Ended and reaped: its process id names no process.
    bool end()
    {
        m_process.kill();
        return m_process.waitForFinished(30000);
    }

private:
    bool waitFor(QByteArray& said, const QRegularExpression& what)
    {
        const auto seen = [&] { return what.match(QString::fromLatin1(said)).hasMatch(); };
        (void)QTest::qWaitFor(
            [&] {
                m_out += m_process.readAllStandardOutput();
                m_err += m_process.readAllStandardError();
                return seen() || m_process.state() == QProcess::NotRunning;
            },
            60000);
        m_out += m_process.readAllStandardOutput();
        if (!seen())
            qWarning("the child said %s; its errors: %s", m_out.constData(), m_err.right(2000).constData());
        return seen();
    }

    bool waitFor(QByteArray& said, const char* word)
    {
        return waitFor(said, QRegularExpression(QRegularExpression::escape(QString::fromLatin1(word))));
    }

    // The state letter of /proc/<pid>/stat ('T': stopped).
    bool waitForState(char state)
    {
        return QTest::qWaitFor(
            [&] {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
                if (!stat.open(QIODevice::ReadOnly))
                    return false;
                const QByteArray line = stat.readAll();
                const int close = line.lastIndexOf(')');
                return close > 0 && line.size() > close + 2 && line.at(close + 2) == state;
            },
            60000);
    }

    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// What stands at a path, not followed: its kind and what it holds.
QString describe(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link to ") + QFileInfo(path).symLinkTarget();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder ") + QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(',');
    if (S_ISREG(st.st_mode))
        return QStringLiteral("file ") + QString::fromLatin1(bytesOf(path).toHex());
    return QStringLiteral("special %1").arg(qulonglong(st.st_ino));
}

bool makePipe(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace

class TestProjectLock : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase() { loadShippedLanguage(); }

    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void cleanup()
    {
        CProjectLock::release();
        CProjectLock::setSystemLocksForTests(true);
        m_dir.reset();
    }

    // Every kind of thing at the lock path. A look says what a claim will
    // make of it and changes nothing; a claim that is refused leaves it as
    // it was, and one that is not holds a lock file of this copy's own.
    void kindsOfLock_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("systemLocks");  // the file system takes flock
        QTest::addColumn<int>("claimed");
        const int free = CProjectLock::Free;
        const int held = CProjectLock::Held;
        const int otherMachine = CProjectLock::OtherMachine;
        const int damaged = CProjectLock::Damaged;
        const QList<QPair<const char*, int>> kinds = {
            {"no lock file", free},
            {"empty, just made", free},
            {"empty, older than the boot", free},
            {"garbage", free},
            {"empty folder", free},
            {"folder with a file in it", damaged},
            {"link to nowhere", free},
            {"link to another file", free},
            {"link to a pipe", free},
            {"pipe", damaged},
            {"device", damaged},
            {"dead holder", free},
            {"live holder without its system lock", held},
            {"live process of another program", free},
            {"this copy's line, not held", free},
            {"live holder from before a restart", free},
            {"held by a live copy", held},
            {"another host", otherMachine},
            {"our pid on another host", otherMachine},
            {"this host's name, another machine", otherMachine},
            {"a stalled first copy", free},
        };
        for (const auto& kind : kinds)
            QTest::newRow(kind.first) << kind.first << true << kind.second;
        // Where no system lock can be taken, the line alone decides.
        const QList<QPair<const char*, int>> withoutSystemLocks = {
            {"empty, just made", held},
            {"garbage", held},
            {"empty, older than the boot", free},
            {"dead holder", free},
            {"live holder without its system lock", held},
            {"link to nowhere", free},
            {"another host", otherMachine},
        };
        for (const auto& kind : withoutSystemLocks)
            QTest::addRow("%s, no system locks", kind.first) << kind.first << false << kind.second;
    }

    void kindsOfLock()
    {
        QFETCH(QString, kind);
        QFETCH(bool, systemLocks);
        QFETCH(int, claimed);
        const QString project = m_dir->filePath(QStringLiteral("Hall.db"));
        QVERIFY(saveBytes(project, "a project"));
        const QString lock = CProjectLock::lockPath(project);
        QCOMPARE(lock, m_dir->filePath(QStringLiteral("Hall.lck")));
        const QString other = m_dir->filePath(QStringLiteral("other.txt"));
        const QString pipe = m_dir->filePath(QStringLiteral("pipe"));
        Child child;
        if (kind == "empty, just made") {
            QVERIFY(saveBytes(lock, QByteArray()));
        } else if (kind == "empty, older than the boot") {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(86400), QFileDevice::FileModificationTime));
        } else if (kind == "garbage") {
            QVERIFY(saveBytes(lock, QByteArray("\x01\x7f\xfe not a lock \n\n", 17)));
        } else if (kind == "empty folder") {
            QVERIFY(QDir().mkpath(lock));
        } else if (kind == "folder with a file in it") {
            QVERIFY(QDir().mkpath(lock));
            QVERIFY(saveBytes(lock + "/notes.txt", "kept"));
        } else if (kind == "link to nowhere") {
            QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("gone")), lock));
        } else if (kind == "link to another file") {
            QVERIFY(saveBytes(other, "another file, left alone"));
            QVERIFY(QFile::link(other, lock));
        } else if (kind == "link to a pipe") {
            QVERIFY(makePipe(pipe));
            QVERIFY(QFile::link(pipe, lock));
        } else if (kind == "pipe") {
            QVERIFY(makePipe(lock));
        } else if (kind == "device") {
            if (::mknod(QFile::encodeName(lock).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("no device node can be made here");
        } else if (kind == "dead holder") {
            QVERIFY(child.start(QStringLiteral("live")));
            const qint64 pid = child.pid();
            QVERIFY(child.end());
            QVERIFY(saveBytes(lock, lineHere(pid)));
        } else if (kind == "live holder without its system lock") {
            QVERIFY(child.start(QStringLiteral("live")));
            QVERIFY(saveBytes(lock, lineHere(child.pid())));
        } else if (kind == "live process of another program") {
            QVERIFY(child.start(QStringLiteral("live")));
            QVERIFY(saveBytes(lock, lineHere(child.pid(), QStringLiteral("another-program"))));
        } else if (kind == "this copy's line, not held") {
            QVERIFY(saveBytes(lock, lineHere(QCoreApplication::applicationPid())));
        } else if (kind == "live holder from before a restart") {
            QVERIFY(child.start(QStringLiteral("live")));
            QVERIFY(saveBytes(lock, lineOf(child.pid(), ownProgram(), QSysInfo::machineHostName(),
                                          QSysInfo::machineUniqueId(), "an-earlier-boot")));
        } else if (kind == "held by a live copy") {
            QVERIFY(child.start(QStringLiteral("claim ") + project));
            QCOMPARE(child.claimed(), int(CProjectLock::Free));
        } else if (kind == "another host") {
            QVERIFY(saveBytes(lock, "1\nvelmora\notherhost\n"));
        } else if (kind == "our pid on another host") {
            QVERIFY(saveBytes(lock, lineOf(QCoreApplication::applicationPid(), ownProgram(),
                                          QStringLiteral("otherhost"), "another-machine-id", "another-boot")));
        } else if (kind == "this host's name, another machine") {
            QVERIFY(child.start(QStringLiteral("live")));
            QVERIFY(saveBytes(lock, lineOf(child.pid(), ownProgram(), QSysInfo::machineHostName(),
                                          "another-machine-id", QSysInfo::bootUniqueId())));
        } else if (kind == "a stalled first copy") {
            // Made its lock file, stopped before locking and writing it.
            QVERIFY(child.start(QStringLiteral("claim ") + project, true));
            QCOMPARE(describe(lock), QStringLiteral("file "));
        }
        const QString before = describe(lock);
        const QString otherBefore = describe(other);
        const QString pipeBefore = describe(pipe);
        CProjectLock::setSystemLocksForTests(systemLocks);

        if (kind != "a stalled first copy") {
            QCOMPARE(int(CProjectLock::look(project)), claimed);
            QCOMPARE(describe(lock), before);
        }
        const CProjectLock::State state = CProjectLock::claim(project);
        QCOMPARE(int(state), claimed);
        QCOMPARE(describe(other), otherBefore);  // a link's target is left alone
        QCOMPARE(describe(pipe), pipeBefore);
        if (state != CProjectLock::Free) {
            QCOMPARE(describe(lock), before);
            const QString told = CProjectLock::refusal(state, project);
            QVERIFY2(told.contains(QDir::toNativeSeparators(project)), qPrintable(told));
            if (state != CProjectLock::Held)
                QVERIFY2(told.contains(QDir::toNativeSeparators(lock)), qPrintable(told));
            if (state == CProjectLock::OtherMachine) {
                const CProjectLock::Holder holder = CProjectLock::holderOf(project);
                QVERIFY2(told.contains(holder.machine) && told.contains(QString::number(holder.pid))
                             && told.contains(QLatin1String("delete the lock file")),
                         qPrintable(told));
                const QString import = CProjectLock::importRefusal(state, project);
                QVERIFY2(import.contains(holder.machine) && import.contains(QDir::toNativeSeparators(lock)),
                         qPrintable(import));
            }
            return;
        }
        // This copy's lock now: a plain file with its line, seen as its own.
        QCOMPARE(describe(lock), QStringLiteral("file ") + QString::fromLatin1(CProjectLock::ownLine().toHex()));
        QVERIFY(bytesOf(lock).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        QCOMPARE(int(CProjectLock::look(project)), int(CProjectLock::Free));
        QVERIFY(!QFileInfo::exists(lock + ".rmlock"));
        if (kind == "a stalled first copy") {
            // Going on, the stalled copy finds its file taken and is refused.
            QVERIFY(child.resume());
            QCOMPARE(child.claimed(), int(CProjectLock::Held));
            QCOMPARE(describe(lock), QStringLiteral("file ") + QString::fromLatin1(CProjectLock::ownLine().toHex()));
        }
        CProjectLock::release();
        QCOMPARE(describe(lock), QStringLiteral("nothing"));
    }

    // A copy that ends gives its lock up: no lock file is left for the
    // next start to judge.
    void endedCopyLeavesNoLock()
    {
        const QString project = m_dir->filePath(QStringLiteral("Hall.db"));
        QVERIFY(saveBytes(project, "a project"));
        Child child;
        QVERIFY(child.start(QStringLiteral("claim ") + project));
        QCOMPARE(child.claimed(), int(CProjectLock::Free));
        QVERIFY(QFileInfo::exists(CProjectLock::lockPath(project)));
        QVERIFY(child.finish());
        QVERIFY(!QFileInfo::exists(CProjectLock::lockPath(project)));
    }

    // A claim taken from this copy (its file removed, another made in its
    // place) is not taken back: releasing it leaves the other file alone.
    void releaseLeavesAnotherLock()
    {
        const QString project = m_dir->filePath(QStringLiteral("Hall.db"));
        QVERIFY(saveBytes(project, "a project"));
        QCOMPARE(int(CProjectLock::claim(project)), int(CProjectLock::Free));
        const QString lock = CProjectLock::lockPath(project);
        QVERIFY(QFile::remove(lock));
        QVERIFY(saveBytes(lock, "1\nvelmora\notherhost\n"));
        CProjectLock::release();
        QCOMPARE(bytesOf(lock), QByteArray("1\nvelmora\notherhost\n"));
    }

    // A project file of two names would take two locks: refused, and no
    // lock file is made.
    void fileOfTwoNames()
    {
        const QString project = m_dir->filePath(QStringLiteral("Hall.db"));
        QVERIFY(saveBytes(project, "a project"));
        QVERIFY(::link(QFile::encodeName(project).constData(),
                       QFile::encodeName(m_dir->filePath(QStringLiteral("Other.db"))).constData())
                == 0);
        QCOMPARE(int(CProjectLock::look(project)), int(CProjectLock::Linked));
        QCOMPARE(int(CProjectLock::claim(project)), int(CProjectLock::Linked));
        QVERIFY(!QFileInfo::exists(CProjectLock::lockPath(project)));
    }
};

// A child of the tests above.
static int child(int argc, char** argv, const QString& mode)
{
    QCoreApplication app(argc, argv);
    if (mode.startsWith(QLatin1String("claim "))) {
        const CProjectLock::State state = CProjectLock::claim(mode.mid(6));
        std::printf("claimed %d\n", int(state));
    } else {
        std::printf("living\n");
    }
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;  // the claim is given up at the end, as the program's is
}

int main(int argc, char** argv)
{
    const QString mode = qEnvironmentVariable(kChildEnv);
    if (!mode.isEmpty())
        return child(argc, argv, mode);
    QApplication app(argc, argv);
    TestProjectLock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_projectlock.moc"
