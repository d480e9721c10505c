#ifndef CPROJECTFILE_H
#define CPROJECTFILE_H

#include <QCoreApplication>
#include <QString>

class QWidget;

// Project names and project files: a name is one file-name component of a
// "<name>.db" file that stays inside its model's folder; the files SQLite
// keeps beside a project, and what must be writable to roll one back.
class CProjectFile
{
    Q_DECLARE_TR_FUNCTIONS(CProjectFile)

public:
    // The longest file name, in bytes, that the file system of folder (or of
    // its nearest existing parent) takes; 255 when it cannot be asked.
    static int fileNameLimit(const QString& folder);
    // Why a project name cannot be one file-name component of a "<name>.db"
    // file in folder (the project root when empty); empty when it can. The
    // name leaves room for the longest file the database makes beside it.
    static QString nameProblem(const QString& name, const QString& folder = QString());
    // Shows the problem of an unusable project name; true when the name is usable.
    static bool confirmName(QWidget* parent, const QString& name, const QString& folder = QString());
    // The folder a project of the model lives in, without making it; the
    // project root for a model that is not one of the six.
    static QString modelFolder(const QString& model);
    // "<name>.db" in folder.
    static QString filePath(const QString& folder, const QString& name);
    // True when path names a file directly inside folder; a symbolic link
    // counts by its target.
    static bool staysInside(const QString& path, const QString& folder);
    // True when a new file can be made in folder (the database makes its
    // file and its journal there): tried with a file that is removed again.
    static bool canCreateIn(const QString& folder);

    // The file SQLite opens for path: a link's target, even one that does
    // not exist yet, in its folder as the system names it.
    static QString resolvedPath(const QString& path);
    // True when both paths lead to one existing file (device and inode),
    // through links, linked folders or other names.
    static bool sameFile(const QString& a, const QString& b);
    // True when the file has more than one name (hard links): a lock beside
    // one name does not guard it under another.
    static bool hasOtherNames(const QString& path);
    // Why a copy of the project cannot be put at target, naming the file in
    // the way: a write-ahead log ("-wal"), its index ("-shm") or a hot
    // journal ("-journal") of another database beside the file target
    // leads to, which SQLite would read into the copy at its next open.
    // Empty when there is none; a journal whose header is zeroed is finished.
    static QString copyTargetProblem(const QString& target);
    // The first of the files SQLite keeps beside the file path leads to
    // ("-journal", "-wal", "-shm") that exists and is no plain file (a
    // folder, a pipe, a device, a link): SQLite would wait on it, fail on it
    // or write through it. Empty when there is none.
    static QString sideFileNotPlain(const QString& path);
    // What must be written to roll back a save left unfinished beside the
    // project file and cannot be: the file, its journal or its folder;
    // when all can, empty, or the folder with orFolder (a rollback that
    // failed otherwise is told as the folder's).
    static QString unwritablePart(const QString& path, bool orFolder = false);
};

#endif
