#include "project/CDataBaseProject.h"

#include "project/CUnlockPassword.h"
#include "project/globals.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>

const char* const CDataBaseProject::kConnectionName = "PjrDBConnection";

namespace {

// Bumped each time an instance opens the connection and each time one closes
// it; an instance whose number differs no longer owns the connection.
int s_nConnectionGeneration = 0;
int s_nLive = 0;
int s_nRefused = 0;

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

bool CDataBaseProject::Query::exec(const QString& statement)
{
    return usable(statement) && QSqlQuery::exec(statement);
}

bool CDataBaseProject::Query::exec()
{
    return usable(lastQuery()) && QSqlQuery::exec();
}

bool CDataBaseProject::Query::prepare(const QString& statement)
{
    return usable(statement) && QSqlQuery::prepare(statement);
}

bool CDataBaseProject::Query::execBatch(BatchExecutionMode mode)
{
    return usable(lastQuery()) && QSqlQuery::execBatch(mode);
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
    if (m_db.isOpen()) {
        m_db.commit();  // ends a transaction the user left open; fails harmlessly without one
        m_db.close();
    }
    ++s_nConnectionGeneration;
}

void CDataBaseProject::open(const QString& path)
{
    m_strPath = path;
    const QString name = QString::fromLatin1(kConnectionName);
    if (QSqlDatabase::contains(name)) {
        m_db = QSqlDatabase::database(name, false);
        if (m_db.isOpen()) {
            // An outer instance still holds the connection: keep what it wrote
            // before re-opening ends its statements.
            m_db.commit();
            m_db.close();
        }
    } else {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    }
    m_db.setDatabaseName(path);
    if (!m_db.open())
        qWarning("Project database %s cannot be opened: %s", qUtf8Printable(path),
                 qUtf8Printable(m_db.lastError().text()));
    m_nGeneration = ++s_nConnectionGeneration;
    ++s_nLive;
    m_bOwnsCount = true;

    m_db.transaction();
    m_pQuery = new Query(this, m_db);
    createTables();
}

void CDataBaseProject::createTables()
{
    if (!m_pQuery)
        return;
    if (!m_db.isOpen())
        return;  // the open failure is already reported
    for (const char* statement : kSchema)
        runSchemaStatement(statement);
    createModeIndexes();
    m_db.commit();
    insertDefaultPassword();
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

void CDataBaseProject::insertDefaultPassword()
{
    // Hashing costs about a tenth of a second, so only a file without the row
    // pays for it.
    m_pQuery->prepare(QStringLiteral("SELECT cup_ID FROM CUnlockPassword WHERE cup_ID = ?"));
    m_pQuery->addBindValue(1);
    if (!m_pQuery->exec()) {
        warnFailed(*m_pQuery, QStringLiteral("looking for the unlock-password row"));
        return;
    }
    const bool present = m_pQuery->next();
    m_pQuery->finish();
    if (present)
        return;
    bool found = false;
    const QString password = CUnlockPassword::defaultPassword(&found);
    if (!found) {
        qWarning("Project database %s gets no unlock-password row", qUtf8Printable(m_strPath));
        return;
    }
    m_pQuery->prepare(QStringLiteral("INSERT INTO CUnlockPassword (cup_ID, cup_pwd) VALUES (?, ?)"));
    m_pQuery->addBindValue(1);
    m_pQuery->addBindValue(CUnlockPassword::hash(password));
    if (!m_pQuery->exec())
        warnFailed(*m_pQuery, QStringLiteral("inserting the default unlock-password row"));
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

const char* const kChangoverSchema[] = {
    "CREATE TABLE IF NOT EXISTS CChangOver (cco_ID INTERGER PRIMARY KEY,cco_Item VCHAR,cco_Type VCHAR)",
    "CREATE TABLE IF NOT EXISTS CChangOverAttribute (ccoa_ID INTERGER PRIMARY KEY,ccoa_Item VCHAR,"
    "ccoa_Row INTERGER,ccoa_Column INTERGER,ccoa_Width INTERGER,ccoa_Height INTERGER,ccoa_Port INTERGER,"
    "ccoa_Name VCHAR,ccoa_Color VCHAR,ccoa_Rx REAL,ccoa_Ry REAL,ccoa_In INTERGER)",
};

// A row is stored only with every column and a changeover name.
bool rowFits(const QVariantList& row, int columns)
{
    return row.size() == columns && !row.at(1).toString().isEmpty();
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

bool CDataBaseProject::storeChangovers(const QList<QVariantList>& changovers, const QList<QVariantList>& attributes)
{
    for (const QVariantList& row : changovers) {
        if (!rowFits(row, 3)) {
            qWarning("Project database %s: a changeover row without a name or of %d values; nothing stored",
                     qUtf8Printable(m_strPath), int(row.size()));
            return false;
        }
    }
    for (const QVariantList& row : attributes) {
        if (!rowFits(row, 12)) {
            qWarning("Project database %s: a changeover output row without a name or of %d values; nothing stored",
                     qUtf8Printable(m_strPath), int(row.size()));
            return false;
        }
    }
    if (!m_pQuery || !transaction())
        return false;
    bool ok = true;
    for (const char* statement : kChangoverSchema)
        ok = ok && run(QString::fromLatin1(statement), {});
    ok = ok && run(QStringLiteral("DELETE FROM CChangOverAttribute"), {});
    ok = ok && run(QStringLiteral("DELETE FROM CChangOver"), {});
    for (const QVariantList& row : attributes) {
        ok = ok
            && run(QStringLiteral("INSERT INTO CChangOverAttribute (ccoa_ID, ccoa_Item, ccoa_Row, ccoa_Column, "
                                       "ccoa_Width, ccoa_Height, ccoa_Port, ccoa_Name, ccoa_Color, ccoa_Rx, ccoa_Ry, "
                                       "ccoa_In) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        row);
    }
    for (const QVariantList& row : changovers) {
        ok = ok
            && run(QStringLiteral("INSERT INTO CChangOver (cco_ID, cco_Item, cco_Type) VALUES (?, ?, ?)"), row);
    }
    if (ok && commit())
        return true;
    rollback();
    return false;
}

std::optional<QList<QVariantList>> CDataBaseProject::changoverRows()
{
    return selectRows(QStringLiteral("SELECT cco_ID, cco_Item, cco_Type FROM CChangOver"), {});
}

std::optional<QList<QVariantList>> CDataBaseProject::changoverAttributeRows(const QString& name)
{
    return selectRows(QStringLiteral("SELECT ccoa_Item, ccoa_Row, ccoa_Column, ccoa_Width, ccoa_Height, ccoa_Port, "
                                     "ccoa_Name, ccoa_Color, ccoa_Rx, ccoa_Ry, ccoa_In FROM CChangOverAttribute "
                                     "WHERE ccoa_Item = ? ORDER BY ccoa_ID"),
                      {name});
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
    return false;
}

bool CDataBaseProject::commit()
{
    if (!checkUsable(QStringLiteral("COMMIT")))
        return false;
    if (m_db.commit())
        return true;
    qWarning("Project database %s: COMMIT failed: %s", qUtf8Printable(m_strPath),
             qUtf8Printable(m_db.lastError().text()));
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
    return m_nGeneration != 0 && !isStale() && m_db.isOpen();
}

int CDataBaseProject::liveCount()
{
    return s_nLive;
}

int CDataBaseProject::refusedStatementCount()
{
    return s_nRefused;
}

bool CDataBaseProject::checkUsable(const QString& what)
{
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
    if (m_nGeneration == 0 || isStale())
        return;  // the refusal is already reported
    qWarning("Project database %s: %s failed: %s", qUtf8Printable(m_strPath), qUtf8Printable(what),
             qUtf8Printable(query.lastError().text()));
}
