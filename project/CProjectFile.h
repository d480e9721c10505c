#ifndef CPROJECTFILE_H
#define CPROJECTFILE_H

#include <QCoreApplication>
#include <QString>

class QWidget;

// Project names and project files: a name is one file-name component of a
// "<name>.db" file that stays inside its model's folder; a file picked for
// import is read read-only, for its model alone.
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
    // What must be written to roll back a save left unfinished beside the
    // project file and cannot be: the file, its journal or its folder;
    // when all can, empty, or the folder with orFolder (a rollback that
    // failed otherwise is told as the folder's).
    static QString unwritablePart(const QString& path, bool orFolder = false);

    // Reads the model a project file records, opening it read-only on a
    // connection of its own (a save a crash left unfinished is rolled back
    // first, CDataBaseProject::probe). False, with the reason, when the file
    // is no readable project file (also when damaged, held by another
    // program, or open in another copy of this one).
    // A file without a model row gives an empty model;
    // one whose model table cannot be read gives *recorded false.
    static bool readModel(const QString& path, QString* model, QString* problem, bool* recorded = nullptr);

    struct Imported
    {
        QString path;      // the picked file
        QString folder;    // its folder with "/" at the end
        QString baseName;  // the project name
        QString model;     // one of the six, or empty when the file records none
        bool recorded = true;  // false: the file has no readable model table

        // The file, while the project field still names it; else empty.
        QString fileWhileNamed(const QString& projectName) const;
    };
    // Where the file dialog of an import starts: the model's folder, or the
    // project root for no model or a folder not made yet.
    static QString importFolder(const QString& model);
    // Asks for a project file, starting in importFolder(shownModel), and checks
    // it; false when cancelled or refused (the operator has been told why).
    static bool pick(QWidget* parent, const QString& shownModel, Imported* project);
};

#endif
