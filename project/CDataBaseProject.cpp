#include "project/CDataBaseProject.h"

#include "project/CModalAsker.h"
#include "project/CProjectFile.h"
#include "project/CProjectLock.h"
#include "project/CUnlockPassword.h"
#include "project/globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QTimer>
#include <QVariant>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#include <sys/stat.h>
#endif

const char* const CDataBaseProject::kConnectionName = "PjrDBConnection";

namespace {

// Bumped each time an instance opens the connection and each time one closes
// it; an instance whose number differs no longer owns the connection.
int s_nConnectionGeneration = 0;
int s_nLive = 0;
int s_nRefused = 0;
int s_nSchemaChecks = 0;
int s_nQuickChecks = 0;
int s_nHeldWaits = 0;
int s_nOpens = 0;

// What a file looked like when the program last left it: another file at the
// path, or a write by someone else, changes it.
struct Stamp
{
    qint64 device = -1;
    qint64 inode = -1;
    qint64 size = -1;
    qint64 modified = -1;  // nanoseconds where the system tells them
    bool operator==(const Stamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified == o.modified;
    }
};

Stamp stampOf(const QString& path)
{
    Stamp stamp;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        stamp.device = qint64(st.st_dev);
        stamp.inode = qint64(st.st_ino);
        stamp.size = qint64(st.st_size);
        stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
#else
    const QFileInfo info(path);
    if (info.exists()) {
        stamp.size = info.size();
        stamp.modified = info.lastModified().toMSecsSinceEpoch();
        stamp.inode = info.birthTime().toMSecsSinceEpoch();
    }
#endif
    return stamp;
}

// Read: every page read sound (the probe), the schema not made yet.
enum class Verdict { Unchecked, Read, Sound, Damaged };

// The file the schema was last checked on.
struct CheckedFile
{
    QString path;
    Stamp stamp;
    Verdict verdict = Verdict::Unchecked;
};
CheckedFile s_checked;

// The project file the program opened, by device and inode.
struct OpenedFile
{
    QString path;
    qint64 device = -1;
    qint64 inode = -1;
};
OpenedFile s_opened;

// The connection the last instance left open, and the file as it left it:
// any change to the file since (another program's write, an overwrite in
// place, another file at the path) means a fresh connection, so no page
// cached by the left one outlives it.
struct LeftConnection
{
    QString path;
    QString options;
    Stamp stamp;
    bool left = false;
};
LeftConnection s_left;

// Statements prepared once per open of the connection, by their text, and
// the handle they were prepared on.
QHash<QString, sqlite3_stmt*> s_prepared;
QSet<sqlite3_stmt*> s_preparedInUse;
QSet<sqlite3_stmt*> s_preparedOwn;  // a user's own, while one by the same text is in use
sqlite3* s_preparedOn = nullptr;
int s_nPreparedEpoch = 0;

void finalizePrepared()
{
    for (sqlite3_stmt* statement : qAsConst(s_prepared))
        sqlite3_finalize(statement);
    for (sqlite3_stmt* statement : qAsConst(s_preparedOwn))
        sqlite3_finalize(statement);
    s_prepared.clear();
    s_preparedInUse.clear();
    s_preparedOwn.clear();
    s_preparedOn = nullptr;
    ++s_nPreparedEpoch;
}

// Whether the Qt driver runs on the SQLite library linked here: only then is
// its handle ours to use. A driver built with a copy of its own is asked
// through QSqlQuery alone. Found once per process.
int s_nSharesSQLite = -1;  // -1 not found yet

bool driverSharesOurSQLite(const QSqlDriver* driver)
{
    if (s_nSharesSQLite < 0) {
        s_nSharesSQLite = 0;
#ifdef Q_OS_UNIX
        // The driver's library, by its virtual table; then the SQLite that
        // library and what it loaded resolve.
        Dl_info info;
        if (dladdr(*reinterpret_cast<void* const*>(driver), &info) && info.dli_fname) {
            if (void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) {
                void* theirs = dlsym(library, "sqlite3_prepare16_v3");
                void* ours = reinterpret_cast<void*>(&sqlite3_prepare16_v3);
                Dl_info theirsIn;
                Dl_info oursIn;
                s_nSharesSQLite = theirs == ours
                                  || (theirs && dladdr(theirs, &theirsIn) && dladdr(ours, &oursIn)
                                      && theirsIn.dli_fbase == oursIn.dli_fbase);
                dlclose(library);
            }
        }
#endif
        if (!s_nSharesSQLite)
            qDebug("The Qt SQLite driver runs on a library of its own: project rows are read through it alone");
    }
    return s_nSharesSQLite == 1;
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver() || !driverSharesOurSQLite(db.driver()))
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// Closes the shared connection, its prepared statements first (SQLite
// refuses to close a connection that still has any).
void closeConnection(QSqlDatabase& db)
{
    finalizePrepared();
    s_left = LeftConnection();
    db.close();
}

// The verdict kept for this file as it is now.
Verdict keptVerdict(const QString& path, const Stamp& stamp)
{
    return s_checked.path == path && s_checked.stamp == stamp ? s_checked.verdict : Verdict::Unchecked;
}

// A held or damaged file not told to the operator yet.
struct Note
{
    CDataBaseProject::FileState state = CDataBaseProject::Usable;
    QString path;
};
Note s_note;
bool s_bNotePosted = false;
bool s_bNoticeShown = false;  // until a statement gets through again
bool s_bHeldThisTurn = false;  // further instances of the turn do not wait
bool s_bCloseAtExit = false;   // the left connection is closed with the application

// Tables a file holding a project lost, until they are told and made anew.
struct LostTables
{
    QString path;
    QStringList tables;
    bool told = false;
    bool posted = false;
};
LostTables s_lost;

bool isLockError(const QSqlError& error)
{
    // SQLITE_BUSY and SQLITE_LOCKED
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6");
}

// SQLITE_READONLY, in its plain and extended forms: on a read-only
// connection, a hot journal that needs rolling back.
bool isReadOnlyError(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == 8;
}

// SQLITE_CORRUPT and SQLITE_NOTADB
bool isDamageError(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && ((code & 0xff) == 11 || (code & 0xff) == 26);
}

CDataBaseProject::FileState stateOfError(const QSqlError& error)
{
    if (isLockError(error))
        return CDataBaseProject::Held;
    return isReadOnlyError(error) ? CDataBaseProject::Unfinished : CDataBaseProject::Damaged;
}

// The database's own text of the latest failure of this turn.
QString s_cause;
bool s_bCausePosted = false;

void showNote()
{
    s_bNotePosted = false;
    s_bHeldThisTurn = false;
    const Note note = s_note;
    s_note = Note();
    if (note.state == CDataBaseProject::Usable || s_bNoticeShown)
        return;
    s_bNoticeShown = true;
    CModalAsker::warning(nullptr, uiText(QStringLiteral("/msg_project_database")),
                         CDataBaseProject::stateText(note.state, note.path));
}

// Told at the end of the turn unless the operation's own failure message
// tells it first (explainFailure).
void raiseNote(CDataBaseProject::FileState state, const QString& path)
{
    if (s_note.state == CDataBaseProject::Usable || state == CDataBaseProject::Damaged)
        s_note = {state, path};
    if (state == CDataBaseProject::Held)
        s_bHeldThisTurn = true;
    if (!s_bNotePosted && QCoreApplication::instance()) {
        s_bNotePosted = true;
        QTimer::singleShot(0, QCoreApplication::instance(), &showNote);
    }
}

// The file's soundness from a read of every page.
CDataBaseProject::FileState quickCheck(QSqlQuery& query, QString* detail)
{
    ++s_nQuickChecks;
    if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
        if (detail)
            *detail = query.lastError().text();
        return stateOfError(query.lastError());
    }
    const QString first = query.next() ? query.value(0).toString() : QString();
    query.finish();
    if (first == QLatin1String("ok"))
        return CDataBaseProject::Usable;
    if (detail)
        *detail = first;
    return CDataBaseProject::Damaged;
}

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS CInputSignal (cis_ID INTERGER PRIMARY KEY,cis_RootItem VCHAR)",
    "CREATE TABLE IF NOT EXISTS CInputSignalItem (cisi_Item VCHAR PRIMARY KEY,cisi_RootItem VCHAR,cisi_Port INTERGER)",
    "CREATE TABLE IF NOT EXISTS CSaveProject (csp_Item VCHAR PRIMARY KEY,csp_NumIn INTERGER,csp_ListID VCHAR,"
    "csp_Color VCHAR,csp_Type INTERGER)",
    "CREATE TABLE IF NOT EXISTS CModelGroup (cmg_ID INTERGER PRIMARY KEY,cmg_CcoItem VCHAR,cmg_CspItem VCHAR)",
    "CREATE TABLE IF NOT EXISTS COutputFrames (cof_ID INTERGER PRIMARY KEY,cof_Row INTERGER,cof_Column INTERGER)",
    "CREATE TABLE IF NOT EXISTS CMachineType (cmt_ID INTERGER PRIMARY KEY,cmt_MachineType VCHAR)",
    "CREATE TABLE IF NOT EXISTS CUnlockPassword (cup_ID INTERGER PRIMARY KEY,cup_pwd VCHAR)",
    "CREATE TABLE IF NOT EXISTS CSavedCode (csc_ID INTERGER PRIMARY KEY,csc_SendCode VCHAR)",
    "CREATE TABLE IF NOT EXISTS CExerciseData (ced_ID INTERGER PRIMARY KEY,ced_Name VCHAR,ced_Scale INTERGER)",
    "CREATE TABLE IF NOT EXISTS CSceneData (csd_ID INTERGER PRIMARY KEY,csd_ModeName VCHAR,csd_Name VCHAR,"
    "csd_Row INTERGER,csd_Column INTERGER,csd_nPort INTERGER,csd_nIn INTERGER,csd_Color VCHAR,csd_Width INTERGER,"
    "csd_Height INTERGER,csd_Rx VCHAR,csd_Ry VCHAR,csd_Font VCHAR,csd_UFlag BOOLEAN)",
    "CREATE TABLE IF NOT EXISTS CMonitorData (cmd_ID INTERGER PRIMARY KEY,cmd_ModeName VCHAR,cmd_Name VCHAR,"
    "cmd_nPort INTERGER,cmd_Patition VCHAR,cmd_Color VCHAR,cmd_Width INTERGER,cmd_Height INTERGER,cmd_Rx VCHAR,"
    "cmd_Ry VCHAR,cmd_Font VCHAR,cmd_UFlag BOOLEAN,cmd_Linkage INTERGER,cmd_LinkageFlag BOOLEAN,cmd_ZoneName)",
    "CREATE TABLE IF NOT EXISTS CPatitionData (cpd_ID INTERGER PRIMARY KEY,cpd_ModeName VCHAR,cpd_Item VCHAR,"
    "cpd_NumIn VCHAR,cpd_ListID VCHAR,cpd_Color VCHAR,cpd_Type VCHAR)",
};

// The mode tables are read and rewritten by mode name.
const char* const kModeIndexes[] = {
    "CREATE INDEX IF NOT EXISTS CSceneData_ModeName ON CSceneData (csd_ModeName)",
    "CREATE INDEX IF NOT EXISTS CMonitorData_ModeName ON CMonitorData (cmd_ModeName)",
    "CREATE INDEX IF NOT EXISTS CPatitionData_ModeName ON CPatitionData (cpd_ModeName)",
};

// The names of the twelve tables, in the schema's order.
const QStringList& schemaTables()
{
    static const QStringList names = [] {
        QStringList out;
        const QLatin1String lead("CREATE TABLE IF NOT EXISTS ");
        for (const char* statement : kSchema) {
            const QString text = QString::fromLatin1(statement);
            out << text.mid(lead.size(), text.indexOf(QLatin1Char(' '), lead.size()) - lead.size());
        }
        return out;
    }();
    return names;
}

// The schema's tables that the names (the tables and views a file holds)
// lack; a view of the name takes the table's place. SQLite compares the
// names without case.
QStringList tablesNotIn(const QStringList& present)
{
    QStringList lost;
    for (const QString& table : schemaTables())
        if (!present.contains(table, Qt::CaseInsensitive))
            lost << table;
    return lost;
}

bool toldLost(const QString& path, const QStringList& lost)
{
    if (!s_lost.told || s_lost.path != path)
        return false;
    for (const QString& table : lost)
        if (!s_lost.tables.contains(table))
            return false;
    return true;
}

void showLostTables()
{
    s_lost.posted = false;
    if (s_lost.told || s_lost.tables.isEmpty())
        return;
    // Told from here on: an instance made while the box is up may make them.
    s_lost.told = true;
    CModalAsker::warning(nullptr, uiText(QStringLiteral("/msg_project_database")),
                         CDataBaseProject::lostTablesText(s_lost.path, s_lost.tables));
}

// Told at the end of the turn unless an operation's failure message tells
// it first (explainFailure).
void raiseLostTables(const QString& path, const QStringList& lost)
{
    if (s_lost.path != path || s_lost.tables != lost) {
        s_lost.path = path;
        s_lost.tables = lost;
        s_lost.told = false;
    }
    if (!s_lost.posted && QCoreApplication::instance()) {
        s_lost.posted = true;
        QTimer::singleShot(0, QCoreApplication::instance(), &showLostTables);
    }
}

} // namespace

// --- Query ---

CDataBaseProject::Query::Query(CDataBaseProject* owner, const QSqlDatabase& db)
    : QSqlQuery(db)
    , m_owner(owner)
{
}

bool CDataBaseProject::Query::usable(const QString& statement)
{
    return m_owner->checkUsable(statement);
}

bool CDataBaseProject::Query::checked(bool ok)
{
    if (ok) {
        s_bNoticeShown = false;  // the file answers again
    } else {
        m_owner->noteQueryError(lastError());
    }
    return ok;
}

bool CDataBaseProject::Query::exec(const QString& statement)
{
    return usable(statement) && checked(QSqlQuery::exec(statement));
}

bool CDataBaseProject::Query::exec()
{
    return usable(lastQuery()) && checked(QSqlQuery::exec());
}

bool CDataBaseProject::Query::prepare(const QString& statement)
{
    // Preparing reads the schema, which needs the file's lock as well.
    return usable(statement) && checked(QSqlQuery::prepare(statement));
}

bool CDataBaseProject::Query::execBatch(BatchExecutionMode mode)
{
    return usable(lastQuery()) && checked(QSqlQuery::execBatch(mode));
}

// --- CDataBaseProject ---

CDataBaseProject::CDataBaseProject(const QString& path)
    : QObject(nullptr)
{
    open(path);
}

CDataBaseProject::CDataBaseProject(QObject* parent)
    : QObject(parent)
{
}

CDataBaseProject::~CDataBaseProject()
{
    delete m_pQuery;
    m_pQuery = nullptr;
    if (m_bOwnsCount)
        --s_nLive;
    if (m_nGeneration == 0 || isStale())
        return;  // an inner instance already closed the connection
    // Ends a transaction the user left open (fails harmlessly without one);
    // none is kept once the file is no longer the project's.
    const bool project = openedFileState(m_strPath) == Usable;
    if (m_db.isOpen()) {
        if (project)
            m_db.commit();
        else
            m_db.rollback();
    }
    const Stamp stamp = stampOf(m_strPath);
    if (m_db.isOpen()) {
        // Left open only with nothing of the instance pending on it.
        sqlite3* h = handleOf(m_db);
        // Nor when another file took the path while the instance was open.
        const bool sameFile = stamp.inode >= 0 && stamp.device == m_nOpenDevice && stamp.inode == m_nOpenInode;
        if (project && m_eRefusal == Usable && h && sqlite3_get_autocommit(h) && sameFile) {
            for (sqlite3_stmt* statement : qAsConst(s_prepared))
                sqlite3_reset(statement);
            s_left = {m_strPath, m_strOptions, stamp, true};
            if (!s_bCloseAtExit) {
                s_bCloseAtExit = true;
                qAddPostRoutine(&CDataBaseProject::closeLeftConnection);
            }
        } else {
            closeConnection(m_db);
        }
    }
    ++s_nConnectionGeneration;
    // The file as this program leaves it: the next instance need not check it again.
    if (s_checked.verdict == Verdict::Sound && s_checked.path == m_strPath)
        s_checked.stamp = stamp;
}

void CDataBaseProject::open(const QString& path)
{
    m_strPath = path;
    // Opening a missing or empty file would make a new project in its place.
    const FileState lost = openedFileState(path);
    // Nor is anything opened beside a side file that is no plain file.
    const QString side = lost == Usable ? CProjectFile::sideFileNotPlain(path) : QString();
    if (lost != Usable || !side.isEmpty()) {
        closeLeftConnection();  // nor is a connection left open on what was there
        if (lost != Usable)
            qWarning("Project database %s is no longer the project file that was opened (%s): nothing is read or "
                     "written",
                     qUtf8Printable(path), lost == Missing ? "missing" : lost == Emptied ? "emptied" : "another file");
        else
            qWarning("Project database %s: %s beside it is no plain file: nothing is read or written",
                     qUtf8Printable(path), qUtf8Printable(side));
        ++s_nLive;
        m_bOwnsCount = true;
        m_pQuery = new Query(this, m_db);
        refuse(lost != Usable ? lost : SideFileNotPlain);
        return;
    }
    const QString name = QString::fromLatin1(kConnectionName);
    const bool known = QSqlDatabase::contains(name);
    m_db = known ? QSqlDatabase::database(name, false) : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // A short wait for a lock held elsewhere; none once one operation of this
    // turn found the file held.
    // A connection set to read only stays so.
    const bool readOnly = m_db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
    m_nBusyTimeoutMs = s_bHeldThisTurn ? 0 : kBusyTimeoutMs;
    m_strOptions = QStringLiteral("%1QSQLITE_BUSY_TIMEOUT=%2")
                       .arg(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;") : QString())
                       .arg(m_nBusyTimeoutMs);
    if (s_left.left && m_db.isOpen() && s_left.path == path && s_left.options == m_strOptions
        && stampOf(path) == s_left.stamp) {
        s_left.left = false;  // taken as the last instance left it
        m_nOpenDevice = s_left.stamp.device;
        m_nOpenInode = s_left.stamp.inode;
    } else {
        if (m_db.isOpen() && !s_left.left) {
            // An outer instance still holds the connection: keep what it wrote
            // before re-opening ends its statements.
            m_db.commit();
            closeConnection(m_db);
            if (s_checked.verdict == Verdict::Sound && s_checked.path == m_db.databaseName())
                s_checked.stamp = stampOf(s_checked.path);
        } else if (m_db.isOpen()) {
            closeConnection(m_db);  // left on another file, or on what was at the path
        }
        s_left = LeftConnection();
        m_db.setConnectOptions(m_strOptions);
        m_db.setDatabaseName(path);
        ++s_nOpens;
        const Stamp before = stampOf(path);
        if (!m_db.open()) {
            qWarning("Project database %s cannot be opened: %s", qUtf8Printable(path),
                     qUtf8Printable(m_db.lastError().text()));
            noteCause(m_db.lastError().text());
        }
        // The file opened is the one at the path before and after the open.
        const Stamp after = stampOf(path);
        if (after.inode >= 0 && after.device == before.device && after.inode == before.inode) {
            m_nOpenDevice = after.device;
            m_nOpenInode = after.inode;
        }
    }
    m_nGeneration = ++s_nConnectionGeneration;
    ++s_nLive;
    m_bOwnsCount = true;

    m_pQuery = new Query(this, m_db);
    ensureSchema();
}

void CDataBaseProject::ensureSchema()
{
    if (!m_db.isOpen())
        return;  // the open failure is already reported
    const Stamp stamp = stampOf(m_strPath);
    const Verdict kept = keptVerdict(m_strPath, stamp);
    if (kept == Verdict::Sound)
        return;
    if (kept == Verdict::Damaged) {
        refuse(Damaged);
        return;
    }
    ++s_nSchemaChecks;
    s_checked = CheckedFile();
    // The probe has read this very file already.
    if (stamp.size > 0 && kept != Verdict::Read) {
        QString detail;
        const FileState state = quickCheck(*m_pQuery, &detail);
        if (state != Usable) {
            qWarning("Project database %s %s: %s", qUtf8Printable(m_strPath),
                     state == Held         ? "is held by another program"
                         : state == Damaged ? "is not a readable project file"
                                            : "has an unfinished save it cannot roll back",
                     qUtf8Printable(detail));
            if (state == Damaged)
                s_checked = {m_strPath, stamp, Verdict::Damaged};
            refuse(state);
            return;
        }
    }
    m_db.transaction();
    const QStringList lost = lostTablesHere(stamp.size);
    if (m_eRefusal != Usable)
        return;
    if (!lost.isEmpty() && !toldLost(m_strPath, lost)) {
        // Made anew only once the operator knows what is gone; the file was
        // read sound, so the next instance need not read it again.
        qWarning("Project database %s has lost the tables %s: they are not made anew before this is told",
                 qUtf8Printable(m_strPath), qUtf8Printable(lost.join(QLatin1String(", "))));
        m_db.rollback();
        s_checked = {m_strPath, stamp, Verdict::Read};
        raiseLostTables(m_strPath, lost);
        return;
    }
    m_bPasswordLost = lost.contains(QLatin1String("CUnlockPassword"));
    // A schema that could not be written is tried again by the next instance.
    if (createTables()) {
        s_checked = {m_strPath, stamp, Verdict::Sound};
        if (!lost.isEmpty())
            s_lost = LostTables();  // a later loss is told again
    }
}

QStringList CDataBaseProject::lostTablesHere(qint64 fileSize)
{
    if (fileSize <= 0)
        return {};  // a new project
    if (!m_pQuery->exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"))) {
        warnFailed(*m_pQuery, QStringLiteral("reading the tables"));
        return {};
    }
    QStringList present;
    while (m_pQuery->next())
        present << m_pQuery->value(0).toString();
    m_pQuery->finish();
    return tablesNotIn(present);
}

bool CDataBaseProject::createTables()
{
    if (!m_pQuery)
        return false;
    if (!m_db.isOpen())
        return false;  // the open failure is already reported
    bool ok = true;
    for (const char* statement : kSchema)
        ok = runSchemaStatement(statement) && ok;
    createModeIndexes();
    m_db.commit();
    // A password table the file lost is not filled with the default: the
    // operator's password went with it, and locking asks for a new one.
    return m_eRefusal == Usable && (m_bPasswordLost || insertDefaultPassword()) && ok;
}

void CDataBaseProject::createModeIndexes()
{
    // A file opened read-only is left as it is.
    if (m_db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY")) || !QFileInfo(m_strPath).isWritable())
        return;
    for (const char* statement : kModeIndexes)
        runSchemaStatement(statement);
}

bool CDataBaseProject::runSchemaStatement(const char* statement)
{
    if (m_pQuery->exec(QString::fromLatin1(statement)))
        return true;
    warnFailed(*m_pQuery, QString::fromLatin1(statement));
    return false;
}

bool CDataBaseProject::insertDefaultPassword()
{
    // Hashing costs about a tenth of a second, so only a file without the row
    // pays for it.
    m_pQuery->prepare(QStringLiteral("SELECT cup_ID FROM CUnlockPassword WHERE cup_ID = ?"));
    m_pQuery->addBindValue(1);
    if (!m_pQuery->exec()) {
        warnFailed(*m_pQuery, QStringLiteral("looking for the unlock-password row"));
        return false;
    }
    const bool present = m_pQuery->next();
    m_pQuery->finish();
    if (present)
        return true;
    bool found = false;
    const QString password = CUnlockPassword::defaultPassword(&found);
    if (!found) {
        qWarning("Project database %s gets no unlock-password row", qUtf8Printable(m_strPath));
        return true;
    }
    m_pQuery->prepare(QStringLiteral("INSERT INTO CUnlockPassword (cup_ID, cup_pwd) VALUES (?, ?)"));
    m_pQuery->addBindValue(1);
    m_pQuery->addBindValue(CUnlockPassword::hash(password));
    if (m_pQuery->exec())
        return true;
    warnFailed(*m_pQuery, QStringLiteral("inserting the default unlock-password row"));
    return false;
}

void CDataBaseProject::noteQueryError(const QSqlError& error)
{
    // On a connection that never opened, the open's failure is the cause.
    if (m_db.isOpen())
        noteCause(error.text());
    noteError(error);
}

bool CDataBaseProject::noteError(const QSqlError& error)
{
    if (m_eRefusal != Usable || !isLockError(error))
        return false;
    qWarning("Project database %s is held by another program: %s", qUtf8Printable(m_strPath),
             qUtf8Printable(error.text()));
    refuse(Held);
    return true;
}

void CDataBaseProject::refuse(FileState why)
{
    m_eRefusal = why;
    if (why == Held && m_nBusyTimeoutMs > 0)
        ++s_nHeldWaits;
    if (why == Held && m_db.isOpen()) {
        m_db.rollback();  // a transaction this instance began ends here
        QSqlQuery(QStringLiteral("PRAGMA busy_timeout = 0"), m_db);
    }
    raiseNote(why, m_strPath);
}

namespace {

// The file on a read-only connection of its own: every page read (whole),
// or only whether it can be read now.
// Opens path on a connection of its own (name, options) and reads it: every
// page when whole, else the schema. A failed open is openFailed; a failed
// read is what classify makes of its error.
template <typename Classify>
CDataBaseProject::FileState readOnConnection(const QString& path, const QString& name, const QString& options,
                                             bool whole, CDataBaseProject::FileState openFailed, Classify classify,
                                             QString* detail)
{
    CDataBaseProject::FileState state = CDataBaseProject::Usable;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(options);
        db.setDatabaseName(path);
        if (!db.open()) {
            if (detail)
                *detail = db.lastError().text();
            state = openFailed;
        } else if (whole) {
            QSqlQuery query(db);
            state = quickCheck(query, detail);
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                if (detail)
                    *detail = query.lastError().text();
                state = classify(query.lastError());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return state;
}

CDataBaseProject::FileState checkReadOnly(const QString& path, bool whole, QString* detail)
{
    return readOnConnection(path, QStringLiteral("VelmoraProbeConnection"),
                            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                .arg(CDataBaseProject::kBusyTimeoutMs),
                            whole, CDataBaseProject::Damaged, &stateOfError, detail);
}

// A save that a crash left unfinished, rolled back by SQLite itself on the
// first read of a writable connection. Only where the file and its folder
// take writes (the journal is removed afterwards); else nothing is tried.
CDataBaseProject::FileState rollBackUnfinishedSave(const QString& path, QString* detail)
{
    const QString unwritable = CProjectFile::unwritablePart(path);
    if (!unwritable.isEmpty()) {
        if (detail)
            *detail = QStringLiteral("an unfinished save waits, and %1 cannot be written").arg(unwritable);
        return CDataBaseProject::Unfinished;
    }
    const CDataBaseProject::FileState state = readOnConnection(
        path, QStringLiteral("VelmoraRollbackConnection"),
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(CDataBaseProject::kBusyTimeoutMs), false,
        CDataBaseProject::Unfinished,
        [](const QSqlError& error) {
            return isLockError(error)    ? CDataBaseProject::Held
                 : isDamageError(error) ? CDataBaseProject::Damaged
                                        : CDataBaseProject::Unfinished;
        },
        detail);
    if (state == CDataBaseProject::Usable)
        qWarning("Project file %s: the save a crash left unfinished was rolled back", qUtf8Printable(path));
    return state;
}

} // namespace

CDataBaseProject::FileState CDataBaseProject::probe(const QString& path, QString* detail)
{
    // Before SQLite opens anything, also for a file not made yet: SQLite
    // would wait on a pipe there for ever.
    const QString side = CProjectFile::sideFileNotPlain(path);
    if (!side.isEmpty()) {
        if (detail)
            *detail = QStringLiteral("%1 is no plain file").arg(side);
        return SideFileNotPlain;
    }
    const QFileInfo info(path);
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return Usable;
    if (!info.isFile()) {
        if (detail)
            *detail = uiText(QStringLiteral("/msg_not_a_file"));
        return Damaged;
    }
    Stamp stamp = stampOf(path);
    const Verdict kept = keptVerdict(path, stamp);
    if (kept == Verdict::Damaged) {
        if (detail)
            *detail = uiText(QStringLiteral("/msg_found_damaged_before"));
        return Damaged;
    }
    // Read sound before and unchanged since: only whether it can be read now.
    bool whole = kept == Verdict::Unchecked;
    FileState state = checkReadOnly(path, whole, detail);
    if (state == Unfinished) {
        state = rollBackUnfinishedSave(path, detail);
        if (state == Usable) {
            stamp = stampOf(path);
            whole = true;
            state = checkReadOnly(path, true, detail);
        }
    }
    // The first instance on the file need not read it again.
    if (whole && state == Usable)
        s_checked = {path, stamp, Verdict::Read};
    else if (whole && state == Damaged)
        s_checked = {path, stamp, Verdict::Damaged};
    return state;
}

QString CDataBaseProject::stateText(FileState state, const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    switch (state) {
    case Held:
        return uiText(QStringLiteral("/msg_file_held"))
            .arg(file);
    case Damaged:
        return uiText(QStringLiteral("/msg_file_damaged"))
            .arg(file);
    case Missing:
        return uiText(QStringLiteral("/msg_file_missing"))
            .arg(file);
    case Emptied:
        return uiText(QStringLiteral("/msg_file_emptied"))
            .arg(file);
    case Replaced:
        return uiText(QStringLiteral("/msg_file_replaced"))
            .arg(file);
    case Unfinished:
        return uiText(QStringLiteral("/msg_file_unfinished"))
            .arg(file, QDir::toNativeSeparators(CProjectFile::unwritablePart(path, true)));
    case SideFileNotPlain: {
        // Named as it is now; where it went meanwhile, by the journal's name.
        QString side = CProjectFile::sideFileNotPlain(path);
        if (side.isEmpty())
            side = CProjectFile::resolvedPath(path) + QStringLiteral("-journal");
        return uiText(QStringLiteral("/msg_file_side_file_not_plain")).arg(file, QDir::toNativeSeparators(side));
    }
    case Usable: break;
    }
    return QString();
}

QStringList CDataBaseProject::lostTables(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return {};
    const QString name = QStringLiteral("VelmoraTablesConnection");
    QStringList present;
    bool read = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            read = query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"));
            while (read && query.next())
                present << query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return read ? tablesNotIn(present) : QStringList();
}

bool CDataBaseProject::tellLostTables(const QString& path)
{
    const QStringList lost = lostTables(path);
    if (lost.isEmpty())
        return false;
    s_lost.path = path;
    s_lost.tables = lost;
    s_lost.told = true;
    CModalAsker::warning(nullptr, uiText(QStringLiteral("/msg_project_database")), lostTablesText(path, lost));
    return true;
}

QString CDataBaseProject::lostTablesText(const QString& path, const QStringList& tables)
{
    QStringList lines;
    for (const QString& table : tables) {
        const QString what = uiText(QStringLiteral("/msg_table_") + table.toLower());
        lines << (what.isEmpty() ? table : QStringLiteral("%1 (%2)").arg(table, what));
    }
    QString text = uiText(QStringLiteral("/msg_tables_lost"))
                       .arg(QDir::toNativeSeparators(path), lines.join(QLatin1Char('\n')));
    if (tables.contains(QLatin1String("CUnlockPassword")))
        text += QLatin1Char('\n') + uiText(QStringLiteral("/msg_tables_lost_password"));
    return text + QLatin1Char('\n') + uiText(QStringLiteral("/msg_tables_lost_remedy"));
}

QString CDataBaseProject::explainFailure(const QString& text)
{
    QString told = text;
    if (!s_cause.isEmpty()) {
        told += QStringLiteral("\n\n") + uiText(QStringLiteral("/msg_database_reported")).arg(s_cause);
        s_cause.clear();
    }
    if (!s_lost.told && !s_lost.tables.isEmpty()) {
        s_lost.told = true;
        told = lostTablesText(s_lost.path, s_lost.tables) + QStringLiteral("\n\n") + told;
    }
    if (s_note.state == Usable)
        return told;
    const QString reason = stateText(s_note.state, s_note.path);
    s_note = Note();
    s_bNoticeShown = true;
    return reason + QStringLiteral("\n\n") + told;
}

void CDataBaseProject::noteCause(const QString& text)
{
    const QString cause = text.trimmed();
    if (cause.isEmpty() || !s_cause.isEmpty())
        return;
    s_cause = cause;
    if (!s_bCausePosted && QCoreApplication::instance()) {
        s_bCausePosted = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            s_bCausePosted = false;
            s_cause.clear();
        });
    }
}

int CDataBaseProject::schemaCheckCount()
{
    return s_nSchemaChecks;
}

void CDataBaseProject::forgetCheckedFile()
{
    s_checked = CheckedFile();
}

int CDataBaseProject::quickCheckCount()
{
    return s_nQuickChecks;
}

void CDataBaseProject::keepOpenedFile(const QString& path)
{
    const Stamp stamp = stampOf(path);
    s_opened = OpenedFile();
    if (stamp.inode >= 0 && stamp.size > 0)
        s_opened = {path, stamp.device, stamp.inode};
}

void CDataBaseProject::forgetOpenedFile()
{
    s_opened = OpenedFile();
    closeLeftConnection();
    CProjectLock::release();
}

void CDataBaseProject::closeLeftConnection()
{
    if (!s_left.left)
        return;
    const QString name = QString::fromLatin1(kConnectionName);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        closeConnection(db);
    }
    s_left = LeftConnection();
    ++s_nConnectionGeneration;
}

int CDataBaseProject::connectionOpenCount()
{
    return s_nOpens;
}

void CDataBaseProject::setDriverSharesSQLite(int shares)
{
    closeLeftConnection();
    s_nSharesSQLite = shares;
}

sqlite3* CDataBaseProject::handle() const
{
    return isOpen() ? handleOf(m_db) : nullptr;
}

sqlite3_stmt* CDataBaseProject::preparedOnce(const QString& statement, bool* own)
{
    *own = false;
    if (!checkUsable(statement))
        return nullptr;
    sqlite3* h = handle();
    if (!h)
        return nullptr;
    if (s_preparedOn != h) {
        finalizePrepared();  // of a connection closed elsewhere
        s_preparedOn = h;
    }
    sqlite3_stmt* kept = s_prepared.value(statement);
    if (kept && !s_preparedInUse.contains(kept)) {
        sqlite3_clear_bindings(kept);
        s_preparedInUse.insert(kept);
        return kept;
    }
    *own = kept != nullptr;
    sqlite3_stmt* made = nullptr;
    // Preparing reads the schema, which needs the file's lock as well.
    const int code = sqlite3_prepare16_v3(h, statement.utf16(), int(statement.size() * sizeof(QChar)),
                                          *own ? 0 : SQLITE_PREPARE_PERSISTENT, &made, nullptr);
    if (code != SQLITE_OK || !made) {
        sqlite3_finalize(made);
        noteResult(code == SQLITE_OK ? SQLITE_MISUSE : code, QStringLiteral("preparing ") + statement);
        return nullptr;
    }
    noteResult(code, statement);
    if (*own) {
        s_preparedOwn.insert(made);
    } else {
        s_prepared.insert(statement, made);
        s_preparedInUse.insert(made);
    }
    return made;
}

void CDataBaseProject::releasePrepared(sqlite3_stmt* statement, bool own, int epoch)
{
    if (!statement || epoch != s_nPreparedEpoch)
        return;  // gone with its connection
    if (own) {
        s_preparedOwn.remove(statement);
        sqlite3_finalize(statement);
        return;
    }
    sqlite3_reset(statement);  // so that it holds no lock on the file
    s_preparedInUse.remove(statement);
}

int CDataBaseProject::preparedEpoch()
{
    return s_nPreparedEpoch;
}

void CDataBaseProject::noteResult(int code, const QString& what, const QString& given)
{
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) {
        s_bNoticeShown = false;  // the file answers again
        return;
    }
    sqlite3* h = handleOf(m_db);
    const QString text = !given.isEmpty() ? given : h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
    // The code as SQLite returned it, as the Qt driver reports a failure.
    if (m_nGeneration == 0 || isStale() || m_eRefusal != Usable)
        return;  // the refusal is already reported
    qWarning("Project database %s: %s failed: %s", qUtf8Printable(m_strPath), qUtf8Printable(what),
             qUtf8Printable(text));
    noteQueryError(QSqlError(QString(), text, QSqlError::StatementError, QString::number(code)));
}

CDataBaseProject::FileState CDataBaseProject::openedFileState(const QString& path)
{
    if (s_opened.path.isEmpty() || path != s_opened.path)
        return Usable;
    const Stamp stamp = stampOf(path);
    if (stamp.inode < 0)
        return Missing;
    if (stamp.device != s_opened.device || stamp.inode != s_opened.inode)
        return Replaced;
    if (stamp.size == 0)
        return Emptied;
    return Usable;
}

QString CDataBaseProject::getMachineType()
{
    QString model;
    if (!m_pQuery)
        return model;
    if (!m_pQuery->exec(QStringLiteral("SELECT cmt_ID, cmt_MachineType FROM CMachineType"))) {
        warnFailed(*m_pQuery, QStringLiteral("reading the model"));
        return model;
    }
    while (m_pQuery->next())
        model = m_pQuery->value(1).toString();
    return model;
}

bool CDataBaseProject::recordMachineType(const QString& model)
{
    if (!m_pQuery)
        return false;
    if (!m_pQuery->exec(QStringLiteral("SELECT COUNT(*) FROM CMachineType")) || !m_pQuery->next()) {
        warnFailed(*m_pQuery, QStringLiteral("counting the model rows"));
        return false;
    }
    const bool empty = m_pQuery->value(0).toInt() == 0;
    m_pQuery->finish();
    if (!empty)
        return true;
    m_pQuery->prepare(QStringLiteral("INSERT INTO CMachineType (cmt_ID, cmt_MachineType) VALUES (?, ?)"));
    m_pQuery->addBindValue(1);
    m_pQuery->addBindValue(model);
    if (!m_pQuery->exec()) {
        warnFailed(*m_pQuery, QStringLiteral("recording the model"));
        return false;
    }
    return true;
}

namespace {

CDataBaseProject::InputTreeLoader& inputTreeLoader()
{
    static CDataBaseProject::InputTreeLoader loader;
    return loader;
}

} // namespace

void CDataBaseProject::setInputTreeLoader(InputTreeLoader loader)
{
    inputTreeLoader() = std::move(loader);
}

bool CDataBaseProject::loadInputTreeFromDb(QSqlQuery* query)
{
    if (!query)
        return false;
    if (!checkUsable(QStringLiteral("loading the input tree")))
        return false;
    if (const InputTreeLoader& loader = inputTreeLoader()) {
        if (const std::optional<bool> loaded = loader(query))
            return *loaded;
    }
    // Without an input tree, only tell whether the file holds an input group.
    if (!query->exec(QStringLiteral("SELECT cis_ID, cis_RootItem FROM CInputSignal"))) {
        warnFailed(*query, QStringLiteral("loading the input tree"));
        return false;
    }
    const bool any = query->next();
    query->finish();
    return any;
}

namespace {
std::function<void()>& partitionTreeLoader()
{
    static std::function<void()> loader;
    return loader;
}
} // namespace

void CDataBaseProject::setPartitionTreeLoader(std::function<void()> loader)
{
    partitionTreeLoader() = std::move(loader);
}

void CDataBaseProject::loadPartitionTreeFromDb()
{
    if (const std::function<void()>& loader = partitionTreeLoader())
        loader();
}

namespace {
std::function<bool()>& outputFramesLoader()
{
    static std::function<bool()> loader;
    return loader;
}
} // namespace

void CDataBaseProject::setOutputFramesLoader(std::function<bool()> loader)
{
    outputFramesLoader() = std::move(loader);
}

bool CDataBaseProject::loadOutputFramesFromDb()
{
    const std::function<bool()>& loader = outputFramesLoader();
    return loader && loader();
}

bool CDataBaseProject::loadModelGroups()
{
    // The table has no cmg_Item column, so the statement fails and nothing is
    // loaded; the mode tree loads its modes from the mode tables instead.
    // Nothing calls this.
    if (!m_pQuery)
        return false;
    if (!m_pQuery->exec(QStringLiteral("SELECT cmg_Item, cmg_CcoItem, cmg_CspItem FROM CModelGroup"))) {
        warnFailed(*m_pQuery, QStringLiteral("loading the model groups"));
        return false;
    }
    return true;
}

// --- changeovers ---

namespace {

std::function<void()>& changoverTreeLoader()
{
    static std::function<void()> loader;
    return loader;
}

} // namespace

void CDataBaseProject::setChangoverTreeLoader(std::function<void()> loader)
{
    changoverTreeLoader() = std::move(loader);
}

void CDataBaseProject::loadChangoverTreeFromDb()
{
    if (const std::function<void()>& loader = changoverTreeLoader())
        loader();
}

bool CDataBaseProject::insertRows(const QString& statement, const QList<QVariantList>& rows)
{
    if (rows.isEmpty())
        return true;
    if (!m_pQuery || !m_pQuery->prepare(statement)) {
        if (m_pQuery)
            warnFailed(*m_pQuery, QStringLiteral("preparing ") + statement);
        return false;
    }
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i)
            m_pQuery->bindValue(i, row.at(i));
        if (!m_pQuery->exec()) {
            warnFailed(*m_pQuery, statement);
            return false;
        }
    }
    m_pQuery->finish();
    return true;
}

std::optional<QList<QVariantList>> CDataBaseProject::selectRows(const QString& statement, const QVariantList& values)
{
    if (!run(statement, values))
        return std::nullopt;
    QList<QVariantList> rows;
    const int columns = m_pQuery->record().count();
    while (m_pQuery->next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << m_pQuery->value(i);
        rows << row;
    }
    m_pQuery->finish();
    return rows;
}

bool CDataBaseProject::run(const QString& statement, const QVariantList& values)
{
    if (!m_pQuery || !m_pQuery->prepare(statement)) {
        if (m_pQuery)
            warnFailed(*m_pQuery, QStringLiteral("preparing ") + statement);
        return false;
    }
    for (const QVariant& v : values)
        m_pQuery->addBindValue(v);
    if (m_pQuery->exec())
        return true;
    warnFailed(*m_pQuery, statement);
    return false;
}

bool CDataBaseProject::finish(bool ok)
{
    if (ok && commit())
        return true;
    rollback();
    return false;
}

bool CDataBaseProject::transaction()
{
    if (!checkUsable(QStringLiteral("BEGIN")))
        return false;
    if (m_db.transaction())
        return true;
    qWarning("Project database %s: BEGIN failed: %s", qUtf8Printable(m_strPath),
             qUtf8Printable(m_db.lastError().text()));
    if (m_db.isOpen())
        noteCause(m_db.lastError().text());
    return false;
}

bool CDataBaseProject::commit()
{
    if (!checkUsable(QStringLiteral("COMMIT")))
        return false;
    // The connection may still hold a file that has left the path since.
    const FileState lost = openedFileState(m_strPath);
    if (lost != Usable) {
        m_db.rollback();
        refuse(lost);
        return false;
    }
    if (m_db.commit())
        return true;
    if (!noteError(m_db.lastError())) {
        qWarning("Project database %s: COMMIT failed: %s", qUtf8Printable(m_strPath),
                 qUtf8Printable(m_db.lastError().text()));
        noteCause(m_db.lastError().text());
    }
    return false;
}

bool CDataBaseProject::rollback()
{
    if (!checkUsable(QStringLiteral("ROLLBACK")))
        return false;
    if (m_db.rollback())
        return true;
    qWarning("Project database %s: ROLLBACK failed: %s", qUtf8Printable(m_strPath),
             qUtf8Printable(m_db.lastError().text()));
    return false;
}

bool CDataBaseProject::isStale() const
{
    return m_nGeneration != 0 && m_nGeneration != s_nConnectionGeneration;
}

bool CDataBaseProject::isOpen() const
{
    return m_nGeneration != 0 && !isStale() && m_db.isOpen() && m_eRefusal == Usable;
}

int CDataBaseProject::liveCount()
{
    return s_nLive;
}

int CDataBaseProject::refusedStatementCount()
{
    return s_nRefused;
}

int CDataBaseProject::heldWaitCount()
{
    return s_nHeldWaits;
}

bool CDataBaseProject::checkUsable(const QString& what)
{
    if (m_eRefusal != Usable)
        return false;  // told once, when the instance found the file so
    if (m_nGeneration == 0) {
        ++s_nRefused;
        qWarning("Project database: statement on an instance that opened nothing: %s", qUtf8Printable(what));
        return false;
    }
    if (isStale()) {
        ++s_nRefused;
        qWarning("Project database %s: statement after an inner instance re-opened or closed the connection "
                 "(nesting rule broken), refused: %s",
                 qUtf8Printable(m_strPath), qUtf8Printable(what));
        return false;
    }
    return true;
}

void CDataBaseProject::warnFailed(const QSqlQuery& query, const QString& what) const
{
    if (m_nGeneration == 0 || isStale() || m_eRefusal != Usable)
        return;  // the refusal is already reported
    qWarning("Project database %s: %s failed: %s", qUtf8Printable(m_strPath), qUtf8Printable(what),
             qUtf8Printable(query.lastError().text()));
}
