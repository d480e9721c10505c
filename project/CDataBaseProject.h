#ifndef CDATABASEPROJECT_H
#define CDATABASEPROJECT_H

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// One use of the project database: made on the stack by an operation, it
// opens the shared connection "PjrDBConnection" on the file, makes sure of
// the schema and the default unlock-password row, and at its end commits and
// closes the connection.
//
// The schema is checked once per opened file: again only when another file
// is opened or the file changed since the program last closed it (replaced,
// written by someone else). The check also reads the whole file (the start
// dialog's probe does it first, and its verdict stands for the same file): an
// instance on a damaged file, or on one that another program holds locked,
// refuses every statement, writes nothing, and the operator is told once.
//
// Once the start dialog has opened the project (keepOpenedFile), its file is
// never made or filled anew: while it is missing, empty or another file than
// the one opened, every instance on it refuses its statements and opens
// nothing, so SQLite makes no new file in its place. Nor does an instance
// open a file beside which a "-journal", "-wal" or "-shm" is no plain file.
//
// The project's lock against a second copy of the program is CProjectLock's.
//
// The connection an instance leaves, with no transaction open and the file
// sound and still the one it opened, stays open for the next instance on the
// same path with the same options, which takes it as it is while the file's
// stamp (device, inode, size, modification time) is unchanged: the schema and
// the pages read need not be read again. Any other instance closes it and
// opens anew; so do forgetOpenedFile and the end of the application.
//
// Instances nest on the one connection: an inner instance re-opens it and
// closes it at its end, which ends every statement of the outer instance. So
// an operation runs all its own statements before it calls anything that
// makes another instance. A statement on an instance after that is refused
// with a warning that names the instance's file and the statement.
class CDataBaseProject : public QObject
{
    Q_OBJECT
public:
    static const char* const kConnectionName;  // "PjrDBConnection"

    // The instance's statements. Same use as QSqlQuery; exec, prepare and
    // execBatch first check that the connection is still the one the
    // instance opened.
    class Query : public QSqlQuery
    {
    public:
        Query(CDataBaseProject* owner, const QSqlDatabase& db);
        bool exec(const QString& statement);
        bool exec();
        bool prepare(const QString& statement);
        bool execBatch(BatchExecutionMode mode = ValuesAsRows);

    private:
        bool usable(const QString& statement);
        bool checked(bool ok);
        CDataBaseProject* m_owner;
    };

    // How a project file can be used. Held: another program holds the
    // database locked. Unfinished: a save that never ended (a crash) waits
    // beside it and cannot be rolled back from here. SideFileNotPlain: its
    // "-journal", "-wal" or "-shm" is no plain file
    // (CProjectFile::sideFileNotPlain), so SQLite is not let near it.
    enum FileState { Usable, Held, Damaged, Missing, Emptied, Replaced, Unfinished, SideFileNotPlain };
    // The longest wait for a lock that another program holds on the file.
    static const int kBusyTimeoutMs = 300;

    explicit CDataBaseProject(const QString& path);
    // Constructs the members only; opens nothing.
    explicit CDataBaseProject(QObject* parent);
    ~CDataBaseProject() override;

    QSqlDatabase m_db;
    Query* m_pQuery = nullptr;

    // The twelve tables (kept as stored, type words included) and the default
    // unlock-password row when the row with cup_ID 1 is missing (not in a
    // password table the file had lost). False when a statement failed.
    bool createTables();
    // The indexes on the mode-name columns, made when missing (also in a
    // file made elsewhere); none in a file opened read-only.
    void createModeIndexes();

    // cmt_MachineType of the last CMachineType row; empty when there is none
    // or the statement fails.
    QString getMachineType();
    // Stores the model as row 1 when CMachineType has no row; a table with a
    // row is left as it is. False when a statement fails.
    bool recordMachineType(const QString& model);

    // The start dialog's loads.
    bool loadInputTreeFromDb(QSqlQuery* query);
    // The input tree hands in how it loads itself, so that the database never
    // reaches up to the view; no value while there is no tree to load.
    using InputTreeLoader = std::function<std::optional<bool>(QSqlQuery*)>;
    static void setInputTreeLoader(InputTreeLoader loader);
    // Loads the partition tree, which opens an instance of its own; the tree
    // hands in how, as the input tree does.
    void loadPartitionTreeFromDb();
    static void setPartitionTreeLoader(std::function<void()> loader);
    void loadChangoverTreeFromDb();
    // The wall's rows and columns from COutputFrames; the wall hands in how.
    // False when there is no wall, no row, or the row does not fit the model.
    bool loadOutputFramesFromDb();
    static void setOutputFramesLoader(std::function<bool()> loader);
    bool loadModelGroups();
    // The changeover tree hands in how it loads itself (see the input tree's).
    static void setChangoverTreeLoader(std::function<void()> loader);

    // Runs one statement with its values bound in order; false, with a
    // warning that names the statement, when it fails.
    bool run(const QString& statement, const QVariantList& values = {});
    // Prepares the statement once and runs it for every row, the row's
    // values bound in order; false, with a warning, at the first failure.
    bool insertRows(const QString& statement, const QList<QVariantList>& rows);
    // Runs one statement (as run) and returns every row it gives, the
    // values in column order; no value when it fails.
    std::optional<QList<QVariantList>> selectRows(const QString& statement, const QVariantList& values);
    // Ends the user's transaction: commits when ok, else rolls back. True
    // when committed.
    bool finish(bool ok);

    // A transaction of the instance's user on the connection. False, with a
    // warning, when it fails or the instance no longer owns the connection.
    bool transaction();
    bool commit();
    bool rollback();

    QString path() const { return m_strPath; }
    // Opened, and the connection is still the one this instance opened.
    bool isOpen() const;
    // An inner instance has re-opened or closed the connection since this one
    // opened it.
    bool isStale() const;

    // Instances alive now (the nesting depth) and statements refused so far.
    static int liveCount();
    static int refusedStatementCount();
    // Instances so far that waited for a lock another program held (each at
    // most kBusyTimeoutMs) and then found the file held.
    static int heldWaitCount();

    // Why this instance refuses its statements: Usable when it does not.
    FileState refusal() const { return m_eRefusal; }
    // The file as a project, checked on a read-only connection of its own,
    // once no side file of it is in the way (SideFileNotPlain, before SQLite
    // opens anything). A missing or empty file is then Usable (a new
    // project). Nothing is written,
    // except that a save left unfinished by a crash (a hot journal) is
    // rolled back, as SQLite does on any writable open; where the file or
    // its folder cannot be written that is impossible, and the file is
    // Unfinished, left as it is.
    static FileState probe(const QString& path, QString* detail = nullptr);
    // What the operator is told of a held or damaged file.
    static QString stateText(FileState state, const QString& path);

    // Tables of the twelve that a file holding a project has lost (dropped,
    // or a file made elsewhere without them), by name. Such a file's tables
    // are never made anew before the operator is told which are gone: an
    // instance that finds them lost makes no schema, tells them at the end
    // of the turn (or in the failure message of an operation before that,
    // explainFailure), and the next instance makes them, empty; a lost
    // password table gets no default row, so locking asks for a new one.
    // Empty for a missing or empty file (a new project) and a sound one.
    static QStringList lostTables(const QString& path);
    // Tells the tables the file at path has lost now, before its first
    // instance (the opener: what the opening stores goes into the tables
    // made anew). False when it lost none.
    static bool tellLostTables(const QString& path);
    static QString lostTablesText(const QString& path, const QStringList& tables);
    // An operation's failure message: the reason first when the project file
    // was held or damaged during the operation (the reason is then told and
    // not shown again on its own), and the database's own error text of the
    // first failure of this turn after it.
    static QString explainFailure(const QString& text);
    // Schema checks run so far; forgetting the checked file makes the next
    // instance check again (tests and benchmarks).
    static int schemaCheckCount();
    static void forgetCheckedFile();
    // Reads of every page (PRAGMA quick_check) so far, the probe's included.
    static int quickCheckCount();

    // The project file the program opened: the file now at the path (by
    // device and inode) is the project from now on. Nothing is kept when
    // there is no file at the path.
    static void keepOpenedFile(const QString& path);
    // Forgets the opened file and gives up its claim (CProjectLock::release);
    // the connection left open is closed.
    static void forgetOpenedFile();
    // Closes the connection an instance left open, if any.
    static void closeLeftConnection();
    // Times the connection was opened on a file so far (a connection left
    // open and taken again counts once).
    static int connectionOpenCount();
    // Missing, Emptied or Replaced when path is the opened project's and the
    // file there is no longer the one opened; Usable otherwise.
    static FileState openedFileState(const QString& path);
    // Tests: the Qt driver's SQLite taken as the one linked here (1) or as
    // its own (0), or found from the libraries again (-1); the connection
    // left open closes.
    static void setDriverSharesSQLite(int shares);

private:
    friend class CProjectRows;
    // The connection's own SQLite handle while this instance owns the open
    // connection and the driver runs on the SQLite linked here; null
    // otherwise.
    sqlite3* handle() const;
    // The statement prepared once per open of the connection (reset, its
    // values cleared), or, while that one is in use, one of the caller's
    // own (*own true: the caller finalizes it); null, with a warning, when
    // it cannot be prepared.
    sqlite3_stmt* preparedOnce(const QString& statement, bool* own);
    // Bumped whenever the statements prepared once are finalized.
    static int preparedEpoch();
    // Hands back a statement preparedOnce gave (reset), unless the
    // statements of its epoch are finalized since.
    static void releasePrepared(sqlite3_stmt* statement, bool own, int epoch);
    // What an SQLite call of the instance's own returned, told as a query's
    // result is: a failure warned with its statement, a lock held elsewhere
    // refusing the rest. The text is SQLite's own unless one is given.
    void noteResult(int code, const QString& what, const QString& text = QString());

    void open(const QString& path);
    // The schema and the file's soundness, unless this file was checked and
    // has not changed since.
    void ensureSchema();
    bool runSchemaStatement(const char* statement);
    bool insertDefaultPassword();
    // After a failed statement: a lock held elsewhere makes the instance
    // refuse the rest. True when that was the cause.
    bool noteError(const QSqlError& error);
    // A failed query's error: its text kept as the turn's cause, a lock held
    // elsewhere refusing the rest.
    void noteQueryError(const QSqlError& error);
    void refuse(FileState why);
    bool checkUsable(const QString& what);
    void warnFailed(const QSqlQuery& query, const QString& what) const;
    // Keeps the first failure text of the turn for explainFailure.
    static void noteCause(const QString& text);

    // The tables of the twelve this file lacks; empty for a new file.
    QStringList lostTablesHere(qint64 fileSize);

    QString m_strPath;
    int m_nGeneration = 0;  // the connection's open count when this instance opened it
    bool m_bOwnsCount = false;
    bool m_bPasswordLost = false;  // the schema makes anew a password table the file lost
    int m_nBusyTimeoutMs = 0;      // how long a statement waits for a lock held elsewhere
    QString m_strOptions;          // the options the connection was opened with
    // The file the connection is open on, by device and inode; -1 when the
    // path changed files while it was opened.
    qint64 m_nOpenDevice = -1;
    qint64 m_nOpenInode = -1;
    FileState m_eRefusal = Usable;
};

#endif
