#include "project/CProjectLock.h"

#include "project/CProjectFile.h"
#include "project/globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QLockFile>
#include <memory>
#endif

namespace {

bool s_bSystemLocks = true;

bool onThisMachine(const CProjectLock::Holder& holder)
{
    // The name first: a copied folder names the machine it came from.
    if (!holder.machine.isEmpty() && holder.machine != QSysInfo::machineHostName())
        return false;
    const QByteArray id = QSysInfo::machineUniqueId();
    return holder.machineId.isEmpty() || id.isEmpty() || holder.machineId == id;
}

#ifdef Q_OS_UNIX

// Tries made before a claim gives up: each one either holds the lock, or
// found it changed by another copy at that very moment.
const int kAttempts = 8;

void letGo(int fd, const QByteArray& name);

// This copy's claim: the lock file it made, by its open descriptor. Given
// up at the program's end, as a QLockFile is.
struct Claim
{
    QByteArray name;
    int fd = -1;

    void giveUp()
    {
        if (fd >= 0)
            letGo(fd, name);
        fd = -1;
        name.clear();
    }
    ~Claim() { giveUp(); }
};
Claim s_claim;

// What stands at a path, not followed.
struct Entry
{
    enum Kind { None, Plain, Link, EmptyFolder, Stuck };
    Kind kind = None;
    dev_t device = 0;
    ino_t inode = 0;
};

Entry entryAt(const QByteArray& name)
{
    Entry entry;
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        entry.kind = errno == ENOENT ? Entry::None : Entry::Stuck;
        return entry;
    }
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    if (S_ISREG(st.st_mode))
        entry.kind = Entry::Plain;
    else if (S_ISLNK(st.st_mode))
        entry.kind = Entry::Link;
    else if (S_ISDIR(st.st_mode))
        entry.kind = QDir(QFile::decodeName(name)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                          | QDir::System)
            ? Entry::EmptyFolder
            : Entry::Stuck;
    else
        entry.kind = Entry::Stuck;
    return entry;
}

// The plain file open at fd is the one the path names now.
bool stillAt(int fd, const QByteArray& name)
{
    struct stat opened;
    struct stat now;
    return ::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &now) == 0 && S_ISREG(now.st_mode)
        && opened.st_dev == now.st_dev && opened.st_ino == now.st_ino;
}

// 1: taken; 0: another process holds it; -1: the file system takes none.
int takeSystemLock(int fd, int kind)
{
    if (!s_bSystemLocks)
        return -1;
    if (::flock(fd, kind | LOCK_NB) == 0)
        return 1;
    return errno == EWOULDBLOCK ? 0 : -1;
}

QByteArray firstBytes(int fd)
{
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

// Opens a plain file for reading without following a link and without
// waiting (a pipe put there in between is refused by its kind).
int openPlain(const QByteArray& name, struct stat* st)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// The program a process runs, by the name of its executable; empty when
// it cannot be told (another user's process), a null string when the
// process is gone.
QString programOf(qint64 pid)
{
#ifdef Q_OS_LINUX
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%lld/exe", static_cast<long long>(pid));
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n < 0)
        return errno == ENOENT ? QString() : QStringLiteral("");
    QByteArray exe(target, int(n));
    const QByteArray deleted(" (deleted)");
    if (exe.endsWith(deleted))
        exe.chop(deleted.size());
    return QFileInfo(QFile::decodeName(exe)).fileName();
#else
    Q_UNUSED(pid)
    return QStringLiteral("");
#endif
}

// The named process lives and, where that can be told, runs the program
// the lock names.
bool runsProgram(qint64 pid, const QString& program)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    const QString running = programOf(pid);
    if (running.isNull())
        return false;
    return running.isEmpty() || program.isEmpty() || running == program;
}

// When this machine started, in seconds since the epoch; 0 when unknown.
qint64 bootTime()
{
#ifdef CLOCK_BOOTTIME
    struct timespec now;
    struct timespec up;
    if (::clock_gettime(CLOCK_REALTIME, &now) == 0 && ::clock_gettime(CLOCK_BOOTTIME, &up) == 0)
        return qint64(now.tv_sec) - qint64(up.tv_sec);
#endif
    return 0;
}

enum class Verdict { Left, Live, OtherMachine };

// What the lock file's line tells, the system lock aside. locked: this copy
// holds the file's system lock, so no copy is writing it.
Verdict judge(const CProjectLock::Holder& holder, bool locked, qint64 modified)
{
    if (holder.readable) {
        if (!onThisMachine(holder))
            return Verdict::OtherMachine;
        const QByteArray boot = QSysInfo::bootUniqueId();
        if (!holder.bootId.isEmpty() && !boot.isEmpty() && holder.bootId != boot)
            return Verdict::Left;
        if (holder.pid == QCoreApplication::applicationPid())
            return Verdict::Left;  // this copy, which does not hold it
        return runsProgram(holder.pid, holder.program) ? Verdict::Live : Verdict::Left;
    }
    if (locked)
        return Verdict::Left;
    const qint64 boot = bootTime();
    return boot > 0 && modified < boot ? Verdict::Left : Verdict::Live;
}

CProjectLock::State stateOf(Verdict verdict)
{
    return verdict == Verdict::Live ? CProjectLock::Held : CProjectLock::OtherMachine;
}

// Removes the file and lets go of it, when the path still names it.
void letGo(int fd, const QByteArray& name)
{
    if (stillAt(fd, name))
        ::unlink(name.constData());
    ::close(fd);
}

// What one try at a lock path came to.
struct Step
{
    bool again = false;  // the path changed or was cleared: try again
    CProjectLock::State state = CProjectLock::Free;
    int fd = -1;  // held, with state Free; -1 and Free: unguarded
};

Step again()
{
    Step step;
    step.again = true;
    return step;
}

Step done(CProjectLock::State state, int fd = -1)
{
    Step step;
    step.state = state;
    step.fd = fd;
    return step;
}

Step acquire(const QString& path, bool guard);

// Removes what was looked at unless it changed, one remover at a time.
// Free when removed or changed meanwhile; Held while another copy removes.
CProjectLock::State removeUnderGuard(const QString& path, const Entry& looked, const QByteArray* bytes)
{
    const Step guard = acquire(path + QStringLiteral(".rmlock"), true);
    if (guard.state != CProjectLock::Free)
        return guard.state == CProjectLock::Damaged ? CProjectLock::Damaged : CProjectLock::Held;
    const QByteArray name = QFile::encodeName(path);
    const Entry now = entryAt(name);
    bool removed = true;  // also when it changed meanwhile: looked at again
    if (now.kind == looked.kind && now.device == looked.device && now.inode == looked.inode) {
        bool same = true;
        if (bytes) {
            struct stat st;
            const int fd = openPlain(name, &st);
            same = fd >= 0 && firstBytes(fd) == *bytes;
            if (fd >= 0)
                ::close(fd);
        }
        if (same)
            removed = (now.kind == Entry::EmptyFolder ? ::rmdir(name.constData()) : ::unlink(name.constData())) == 0
                || errno == ENOENT;
    }
    if (guard.fd >= 0)
        letGo(guard.fd, QFile::encodeName(path + QStringLiteral(".rmlock")));
    return removed ? CProjectLock::Free : CProjectLock::Damaged;
}

// A lock whose removal failed: in a folder that takes no file nothing can
// be stored either, so nothing is guarded there.
Step notRemoved(const QString& path)
{
    if (!CProjectFile::canCreateIn(QFileInfo(path).absolutePath())) {
        qWarning("Lock file %s, which no copy of the program holds, cannot be removed from a folder that takes no "
                 "file; nothing can be stored there either",
                 qUtf8Printable(path));
        return done(CProjectLock::Free);
    }
    return done(CProjectLock::Damaged);
}

// A plain file at the path: held, another machine's, or taken over.
Step takeOverPlain(const QString& path, const QByteArray& name, const Entry& looked, bool guard)
{
    struct stat st;
    const int fd = openPlain(name, &st);
    if (fd < 0)
        return errno == ENOENT || errno == ELOOP || errno == EINVAL ? again() : done(CProjectLock::Damaged);
    if (st.st_dev != looked.device || st.st_ino != looked.inode) {
        ::close(fd);
        return again();
    }
    const int system = takeSystemLock(fd, LOCK_EX);
    const QByteArray bytes = firstBytes(fd);
    const CProjectLock::Holder holder = CProjectLock::parseLine(bytes);
    if (system == 0) {
        ::close(fd);
        return done(holder.readable && !onThisMachine(holder) ? CProjectLock::OtherMachine : CProjectLock::Held);
    }
    if (system == 1 && !stillAt(fd, name)) {
        ::close(fd);
        return again();
    }
    const Verdict verdict = judge(holder, system == 1, qint64(st.st_mtim.tv_sec));
    if (verdict != Verdict::Left) {
        ::close(fd);
        return done(stateOf(verdict));
    }
    // While this copy holds its system lock nobody else removes it; without
    // one the whole file is compared under the guard first (a guard itself
    // has none).
    CProjectLock::State removed = CProjectLock::Free;
    if (system == 1 || guard)
        removed = ::unlink(name.constData()) == 0 || errno == ENOENT ? CProjectLock::Free : CProjectLock::Damaged;
    else
        removed = removeUnderGuard(path, Entry{Entry::Plain, looked.device, looked.inode}, &bytes);
    ::close(fd);
    if (removed == CProjectLock::Held)
        return done(CProjectLock::Held);
    if (removed != CProjectLock::Free)
        return notRemoved(path);
    if (!guard)
        qWarning("Lock file %s, which no copy of the program holds, is taken over", qUtf8Printable(path));
    return again();
}

// Makes the plain lock file at the path and holds it, taking over what no
// copy holds. A guard's own path is not cleared of links or folders.
Step acquire(const QString& path, bool guard)
{
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Taken over before its system lock was taken: looked at again.
            if (takeSystemLock(fd, LOCK_EX) == 0 || !stillAt(fd, name)) {
                ::close(fd);
                continue;
            }
            const QByteArray line = CProjectLock::ownLine();
            if (::pwrite(fd, line.constData(), size_t(line.size()), 0) != ssize_t(line.size())) {
                letGo(fd, name);
                qWarning("Lock file %s cannot be written; nothing can be stored beside it either",
                         qUtf8Printable(path));
                return done(CProjectLock::Free);
            }
            ::fdatasync(fd);
            return done(CProjectLock::Free, fd);
        }
        if (errno != EEXIST) {
            qWarning("No lock file can be made at %s (%s); nothing can be stored beside it either",
                     qUtf8Printable(path), std::strerror(errno));
            return done(CProjectLock::Free);
        }
        const Entry entry = entryAt(name);
        Step step;
        switch (entry.kind) {
        case Entry::None:
            step = again();
            break;
        case Entry::Stuck:
            step = done(CProjectLock::Damaged);
            break;
        case Entry::Link:
        case Entry::EmptyFolder:
            if (guard) {
                step = done(CProjectLock::Damaged);
                break;
            }
            switch (removeUnderGuard(path, entry, nullptr)) {
            case CProjectLock::Free:
                qWarning("Lock file %s, a %s, is taken over", qUtf8Printable(path),
                         entry.kind == Entry::Link ? "link" : "folder");
                step = again();
                break;
            case CProjectLock::Held:
                step = done(CProjectLock::Held);  // another copy takes it over now
                break;
            default:
                step = notRemoved(path);
                break;
            }
            break;
        case Entry::Plain:
            step = takeOverPlain(path, name, entry, guard);
            break;
        }
        if (!step.again)
            return step;
    }
    qWarning("Lock file %s changed at every look; it is not taken over", qUtf8Printable(path));
    return done(CProjectLock::Damaged);
}

#else

// Elsewhere QLockFile alone holds the lock; nothing is taken over.
struct Claim
{
    QString projectPath;
    std::unique_ptr<QLockFile> lock;
};
Claim s_claim;

#endif

} // namespace

QString CProjectLock::lockPath(const QString& projectPath)
{
    const QFileInfo file(CProjectFile::resolvedPath(projectPath));
    QString name = file.fileName();
    if (name.endsWith(QLatin1String(".db")))
        name.chop(3);
    // ".lck" and its guard's ".rmlock" are no longer than the "-journal" a
    // project name leaves room for.
    return QDir(file.absolutePath()).filePath(name + QStringLiteral(".lck"));
}

CProjectLock::Holder CProjectLock::parseLine(const QByteArray& bytes)
{
    Holder holder;
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 3)
        return holder;
    bool ok = false;
    const qint64 pid = lines.at(0).toLongLong(&ok);
    if (!ok || pid <= 0)
        return holder;
    holder.readable = true;
    holder.pid = pid;
    holder.program = QString::fromUtf8(lines.at(1));
    holder.machine = QString::fromUtf8(lines.at(2));
    if (lines.size() > 3)
        holder.machineId = lines.at(3);
    if (lines.size() > 4)
        holder.bootId = lines.at(4);
    return holder;
}

QByteArray CProjectLock::ownLine()
{
    const qint64 pid = QCoreApplication::applicationPid();
#ifdef Q_OS_UNIX
    QString program = programOf(pid);
#else
    QString program;
#endif
    if (program.isEmpty() && QCoreApplication::instance())
        program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n'
        + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
}

CProjectLock::Holder CProjectLock::holderOf(const QString& projectPath)
{
#ifdef Q_OS_UNIX
    struct stat st;
    const int fd = openPlain(QFile::encodeName(lockPath(projectPath)), &st);
    if (fd < 0)
        return Holder();
    const QByteArray bytes = firstBytes(fd);
    ::close(fd);
    return parseLine(bytes);
#else
    QFile file(lockPath(projectPath));
    return file.open(QIODevice::ReadOnly) ? parseLine(file.read(512)) : Holder();
#endif
}

CProjectLock::State CProjectLock::claim(const QString& projectPath)
{
    release();
    if (CProjectFile::hasOtherNames(projectPath)) {
        qWarning("Project file %s has more than one name: it is not opened", qUtf8Printable(projectPath));
        return Linked;
    }
    const QString path = lockPath(projectPath);
#ifdef Q_OS_UNIX
    const Step step = acquire(path, false);
    if (step.fd >= 0) {
        s_claim.name = QFile::encodeName(path);
        s_claim.fd = step.fd;
    }
    if (step.state == Held)
        qWarning("Project file %s is open in another copy of the program (lock file %s)",
                 qUtf8Printable(projectPath), qUtf8Printable(path));
    else if (step.state == OtherMachine)
        qWarning("Project file %s is locked by a copy on another machine (lock file %s)",
                 qUtf8Printable(projectPath), qUtf8Printable(path));
    else if (step.state == Damaged)
        qWarning("Project file %s: its lock file %s cannot be taken over", qUtf8Printable(projectPath),
                 qUtf8Printable(path));
    return step.state;
#else
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (lock->tryLock(0) || lock->error() != QLockFile::LockFailedError) {
        s_claim.projectPath = projectPath;
        s_claim.lock = std::move(lock);
        return Free;
    }
    return look(projectPath);
#endif
}

void CProjectLock::release()
{
#ifdef Q_OS_UNIX
    s_claim.giveUp();
#else
    s_claim.lock.reset();
    s_claim.projectPath.clear();
#endif
}

CProjectLock::State CProjectLock::look(const QString& projectPath)
{
    // What another copy holds comes first: Save As refuses only that.
    const State state = lookAtLock(projectPath);
    return state == Free && CProjectFile::hasOtherNames(projectPath) ? Linked : state;
}

CProjectLock::State CProjectLock::lookAtLock(const QString& projectPath)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(lockPath(projectPath));
    if (s_claim.fd >= 0 && stillAt(s_claim.fd, name))
        return Free;  // this copy's own
    const Entry entry = entryAt(name);
    if (entry.kind == Entry::Stuck)
        return Damaged;
    if (entry.kind != Entry::Plain)
        return Free;
    struct stat st;
    const int fd = openPlain(name, &st);
    if (fd < 0)
        return errno == ENOENT || errno == ELOOP || errno == EINVAL ? Free : Damaged;
    // Shared, and only for this moment: two looks do not hinder each other.
    const int system = takeSystemLock(fd, LOCK_SH);
    const Holder holder = parseLine(firstBytes(fd));
    ::close(fd);
    if (system == 0)
        return holder.readable && !onThisMachine(holder) ? OtherMachine : Held;
    const Verdict verdict = judge(holder, system == 1, qint64(st.st_mtim.tv_sec));
    return verdict == Verdict::Left ? Free : stateOf(verdict);
#else
    if (s_claim.lock && lockPath(s_claim.projectPath) == lockPath(projectPath))
        return Free;
    const QFileInfo info(lockPath(projectPath));
    if (!info.exists())
        return Free;
    if (!info.isFile())
        return Damaged;
    const Holder holder = holderOf(projectPath);
    return holder.readable && !onThisMachine(holder) ? OtherMachine : Held;
#endif
}

QString CProjectLock::refusal(State state, const QString& projectPath)
{
    const QString file = QDir::toNativeSeparators(projectPath);
    const QString lock = QDir::toNativeSeparators(lockPath(projectPath));
    switch (state) {
    case Held:
        return uiText(QStringLiteral("/msg_file_open_elsewhere")).arg(file);
    case OtherMachine: {
        const Holder holder = holderOf(projectPath);
        return uiText(QStringLiteral("/msg_file_open_other_machine"))
            .arg(file, lock, holder.machine, QString::number(holder.pid));
    }
    case Damaged:
        return uiText(QStringLiteral("/msg_file_lock_damaged")).arg(lock, file);
    case Linked:
        return uiText(QStringLiteral("/msg_file_linked")).arg(file);
    case Free:
        break;
    }
    return QString();
}

QString CProjectLock::importRefusal(State state, const QString& projectPath)
{
    const QString file = QDir::toNativeSeparators(QFileInfo(projectPath).absoluteFilePath());
    const QString lock = QDir::toNativeSeparators(lockPath(projectPath));
    switch (state) {
    case Held:
        return uiText(QStringLiteral("/msg_import_open_elsewhere")).arg(file);
    case OtherMachine: {
        const Holder holder = holderOf(projectPath);
        return uiText(QStringLiteral("/msg_import_open_other_machine"))
            .arg(file, lock, holder.machine, QString::number(holder.pid));
    }
    case Damaged:
        return uiText(QStringLiteral("/msg_import_lock_damaged")).arg(lock);
    case Linked:
        return uiText(QStringLiteral("/msg_import_linked")).arg(file);
    case Free:
        break;
    }
    return QString();
}

void CProjectLock::setSystemLocksForTests(bool usable)
{
    s_bSystemLocks = usable;
}
