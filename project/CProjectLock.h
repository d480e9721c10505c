#ifndef CPROJECTLOCK_H
#define CPROJECTLOCK_H

#include <QByteArray>
#include <QString>

// One copy of the program at a time on a project: the lock file
// "<name>.lck" beside the project file (named after the file SQLite opens,
// so that every path to one project takes one lock). Its lines name the
// holder as QLockFile writes them: process id, program, machine name,
// machine id, boot id.
//
// A copy holds the lock while it holds the system lock (flock) on the file
// the lock path names. It makes the file (never over another one), takes
// the system lock, then looks whether the path still names that file, and
// writes its line only after that. A copy that lost the file in between
// (taken over while it was stalled) gives it up and looks again.
//
// What stands at the lock path, and what a claim makes of it (no rule
// waits for a clock):
// - A plain file whose system lock another process holds is Held, or
//   OtherMachine when its line names another machine.
// - A plain file whose system lock this copy takes is judged by its line,
//   with the system lock held until the take-over is done:
//   - empty or garbled: taken over, since a copy writes only a lock it holds;
//   - another machine (its name first, then its machine id where both tell
//     one): OtherMachine, never taken over, since the hold of a copy there
//     cannot be seen from here;
//   - this machine, another boot: taken over;
//   - this machine and boot: Held while its process lives and runs the
//     program the line names (a copy whose system lock once failed runs on
//     without it); taken over when that process is gone, runs another
//     program or is this very copy, which does not hold it.
// - Where the file system takes no system lock the line alone decides, and
//   an empty or garbled file is taken over only when it is older than the
//   machine's boot (else a copy may be about to write it: Held).
// - A symbolic link (never followed) or an empty folder is removed, one
//   remover at a time under the guard "<lock>.rmlock", itself a lock of
//   this kind.
// - A folder with something in it, a pipe, a device, or a file this copy
//   cannot read or remove is Damaged and left as it is. Nothing but a
//   plain file is ever opened (a pipe would wait for a writer for ever).
// - A project file of more than one name (hard links) is Linked: a second
//   name would take a second lock.
// - A folder that takes no file takes no save either: the claim is Free
//   there, unguarded, with a warning.
class CProjectLock
{
public:
    enum State { Free, Held, OtherMachine, Damaged, Linked };

    // The holder a lock file's line names.
    struct Holder
    {
        bool readable = false;  // a process id, a program and a machine
        qint64 pid = 0;
        QString program;
        QString machine;
        QByteArray machineId;  // empty when the line has none
        QByteArray bootId;
    };

    // "<name>.lck" beside the file the path resolves to.
    static QString lockPath(const QString& projectPath);
    // This copy's claim on the project; Free when it holds it now. A
    // claim gives up the one made before.
    static State claim(const QString& projectPath);
    static void release();
    // What a claim would find, changing nothing: Free also where a claim
    // would take the lock over, and for this copy's own. Held, OtherMachine
    // or Damaged before Linked.
    static State look(const QString& projectPath);

    // The line of the lock file beside the project, as it is now.
    static Holder holderOf(const QString& projectPath);
    static Holder parseLine(const QByteArray& bytes);
    // What this copy writes: its process, program, machine and boot.
    static QByteArray ownLine();

    // What the operator is told of a lock that is not Free: in a box, or as
    // the reason of a refused import.
    static QString refusal(State state, const QString& projectPath);
    static QString importRefusal(State state, const QString& projectPath);

    // Tests: act as on a file system that takes no system lock.
    static void setSystemLocksForTests(bool usable);

private:
    static State lookAtLock(const QString& projectPath);
};

#endif
