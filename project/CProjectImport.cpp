/*
 * Vets a project file for import and reads the model it records, without claiming the project for
 * this copy. A picked path has its name checked, then its lock, side files and unfinished saves,
 * and only then is it opened as a database. Each stage relies on the one before, so their order
 * matters. The caller's result is filled only once every check has passed, and it can later be
 * matched against the project name it came with.
 */
#include "project/CProjectImport.h"

#include "link/CDeviceModels.h"
#include "project/CDataBaseProject.h"
#include "project/CModalAsker.h"
#include "project/CProjectFile.h"
#include "project/CProjectLock.h"
#include "project/globals.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// A name of its own keeps this connection apart from Qt's default one. The name is fixed, so two
// reads must not overlap: addDatabase replaces a connection already registered under it.
const char kImportConnection[] = "VelmoraImportConnection";

} // namespace

// Exactly one branch of the chain decides: it either sets the reason or sets ok. The output
// pointers may each be null, and they are written on refusal too, so no stale value survives.
bool CProjectImport::readModel(const QString& path, QString* model, QString* problem, bool* recorded)
{
    bool ok = false;
    bool readable = true;
    QString found;
    QString why;
    QString detail;
    // Another copy's project is not read, not even rolled back; nor one
    // that a claim would refuse.
    const bool isFile = QFileInfo(path).isFile();
    // Looking leaves no claim behind, and a lock this copy holds itself counts as Free.
    const CProjectLock::State lock = isFile ? CProjectLock::look(path) : CProjectLock::Free;
    // The probe may write to the file by rolling it back, so it runs only on an existing, unlocked
    // file. Usable is a mere filler otherwise, as the first two branches catch those cases.
    const CDataBaseProject::FileState state = isFile && lock == CProjectLock::Free
        ? CDataBaseProject::probe(path, &detail)
        : CDataBaseProject::Usable;
    if (!isFile) {
        why = uiText(QStringLiteral("/msg_import_no_file"));
    } else if (lock != CProjectLock::Free) {
        qDebug() << "import: refused by its lock" << path << int(lock);
        why = CProjectLock::importRefusal(lock, path);
    } else if (state == CDataBaseProject::SideFileNotPlain) {
        const QString side = CProjectFile::sideFileNotPlain(path);
        qDebug() << "import: beside a file that is no plain file" << side;
        why = uiText(QStringLiteral("/msg_import_side_file_not_plain")).arg(QDir::toNativeSeparators(side));
    } else if (state == CDataBaseProject::Unfinished) {
        qDebug() << "import: an unfinished save that cannot be rolled back" << path << detail;
        why = uiText(QStringLiteral("/msg_import_unfinished"))
                  .arg(QDir::toNativeSeparators(CProjectFile::unwritablePart(path, true)));
    } else if (state == CDataBaseProject::Held) {
        qDebug() << "import: held by another program" << path << detail;
        why = uiText(QStringLiteral("/msg_import_held"));
    } else if (state == CDataBaseProject::Damaged) {
        qDebug() << "import: not a readable project file" << path << detail;
        why = uiText(QStringLiteral("/msg_import_damaged"));
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kImportConnection));
        // Must be set before open(), which is when the options take effect.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        if (!db.open()) {
            qDebug() << "import: cannot open" << path << db.lastError().text();
            why = uiText(QStringLiteral("/msg_import_cannot_open"));
        } else {
            QSqlQuery query(db);
            // SQLite opens a file without reading its content, so this first query is what exposes
            // a file that is no database.
            if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                qDebug() << "import: not a database" << path << query.lastError().text();
                why = uiText(QStringLiteral("/msg_import_cannot_read"));
            } else if (!query.exec(QStringLiteral("SELECT cmt_MachineType FROM CMachineType"))) {
                // No model table: the model stays as the dialog had it.
                qDebug() << "import: no model table in" << path << query.lastError().text();
                readable = false;
                ok = true;
            } else {
                // With several rows the last one wins; with none, found stays empty and the file
                // is still accepted.
                while (query.next())
                    found = query.value(0).toString();
                if (!found.isEmpty() && !CDeviceModels::isKnown(found))
                    why = uiText(QStringLiteral("/msg_import_model_unsupported")).arg(CDeviceModels::quoted(found));
                else
                    ok = true;
            }
        }
        db.close();
    }
    // Runs after db and query have gone out of scope, since Qt requires that nothing still uses a
    // connection being removed.
    QSqlDatabase::removeDatabase(QLatin1String(kImportConnection));
    if (model)
        *model = ok ? found : QString();
    if (problem)
        *problem = why;
    if (recorded)
        *recorded = ok && readable;
    return ok;
}

QString CProjectImport::importFolder(const QString& model)
{
    const QString folder = CProjectFile::modelFolder(model);
    return QDir(folder).exists() ? folder : g_projectDir;
}

bool CProjectImport::pick(QWidget* parent, const QString& shownModel, Imported* project)
{
    const QString path = CModalAsker::getOpenFileName(parent, uiText(QStringLiteral("/open_database")),
                                                     importFolder(shownModel),
                                                     uiText(QStringLiteral("/database_file")) + QStringLiteral("(*.db)"));
    if (path.isEmpty())
        return false;

    const QFileInfo info(path);
    // Drops only the last suffix: "pump.v2.db" gives "pump.v2".
    const QString baseName = info.completeBaseName();
    const QString badName = CProjectFile::nameProblem(baseName);
    if (!badName.isEmpty()) {
        CModalAsker::warning(parent, uiText(QStringLiteral("/msg_import_project")),
                            uiText(QStringLiteral("/msg_import_name_unusable"))
                                .arg(badName));
        return false;
    }

    QString model;
    QString problem;
    bool recorded = true;
    if (!readModel(path, &model, &problem, &recorded)) {
        CModalAsker::warning(parent, uiText(QStringLiteral("/msg_import_project")),
                            uiText(QStringLiteral("/msg_import_refused")).arg(problem));
        return false;
    }

    if (project) {
        project->path = info.absoluteFilePath();
        project->folder = info.absolutePath() + QLatin1Char('/');
        project->baseName = baseName;
        project->model = model;
        project->recorded = recorded;
    }
    return true;
}

// The comparison is exact and case-sensitive: with baseName "pump", "Pump" gives an empty string.
// So does a default-made Imported, even for an empty project name.
QString CProjectImport::Imported::fileWhileNamed(const QString& projectName) const
{
    if (baseName.isEmpty() || projectName != baseName)
        return QString();
    return path;
}
