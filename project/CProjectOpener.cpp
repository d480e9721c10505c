#include "project/CProjectOpener.h"

#include "project/CDataBaseProject.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CDlgAbout.h"
#include "mainwindow/CDlgChangePassword.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgDebugTool.h"
#include "mainwindow/CDlgFeedBack.h"
#include "link/CDeviceModels.h"
#include "panels/CDlgKeyboard.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "project/CModalSeam.h"
#include "project/CProjectFile.h"
#include "project/CProjectLock.h"
#include "link/CLinks.h"
#include "project/CUnlockPasswordStore.h"
#include "link/CSerialClientMgr.h"
#include "link/CTcpClientMgr.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The listed client that a row stands for, the one the wall shows from now
// on; null when it is no longer listed (the row's pointer is only compared).
template <class Mgr>
CLinkClient* rowsClient(Mgr& mgr, const QObject* rowClient)
{
    for (auto* client : qAsConst(mgr.m_clients))
        if (static_cast<const QObject*>(client) == rowClient)
            return client;
    return nullptr;
}

} // namespace

CProjectOpener::Choice CProjectOpener::defaultChoice()
{
    Choice choice;
    choice.model = QString::fromLatin1(CDeviceModels::name(CDeviceModels::KorvaNex32));
    choice.project = choice.model;
    return choice;
}

QString CProjectOpener::projectFolder(const QString& model)
{
    if (!CDeviceModels::isKnown(model))
        return QString();
    QString folder = CProjectFile::modelFolder(model);
    if (!folder.endsWith(QDir::separator()) && !folder.endsWith(QLatin1Char('/')))
        folder += QDir::separator();
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    return folder;
}

QString CProjectOpener::chooseProjectFile(const Choice& choice, QString* folder, QString* path)
{
    if (!choice.imported.isEmpty()) {
        // The imported file itself is the project.
        const QFileInfo file(choice.imported);
        *folder = file.absolutePath() + QLatin1Char('/');
        *path = file.absoluteFilePath();
        return QString();
    }
    *folder = projectFolder(choice.model);
    const QString problem = CProjectFile::nameProblem(choice.project, *folder);
    if (folder->isEmpty() || !problem.isEmpty())
        return problem.isEmpty() ? uiText(QStringLiteral("/msg_no_project_folder")).arg(choice.model)
                                 : uiText(QStringLiteral("/msg_project_name_unusable")).arg(problem);
    *path = CProjectFile::filePath(*folder, choice.project);
    if (!CProjectFile::staysInside(*path, *folder))
        return uiText(QStringLiteral("/msg_project_name_outside"));
    return QString();
}

void CProjectOpener::queryDevice(const Choice& choice)
{
    // The chosen connection's device is the one the wall shows and every
    // one-link command addresses from now on; without a row, the link every
    // one-link command takes. A row whose client is gone asks nothing.
    CLinkClient* shown = nullptr;
    if (choice.row)
        shown = choice.serial ? rowsClient(*g_serialClientMgr, choice.client)
                              : rowsClient(*g_tcpClientMgr, choice.client);
    CLinkClient::setShownClient(shown);
    if (choice.row && !shown)
        return;
    CLinks::oneLink([](auto& mgr) {
        mgr.sendGetStatus();
        mgr.sendSearchBoardType();
    });
}

CProjectOpener::Result CProjectOpener::open(const Choice& choice, const std::function<void()>& chosen)
{
    // A row's model was recognised when it was added, so it is used whatever
    // the status query's write gives; the link reconnects on its own.
    Result result;
    if (!CDeviceModels::isKnown(choice.model)) {
        result.refusal = uiText(QStringLiteral("/msg_model_not_supported")).arg(choice.model);
        return result;
    }

    // The project file. A refusal changes nothing, so the next try starts
    // from the same project root; nothing falls back to the working folder,
    // and nothing opens over a file that is damaged or held by another program.
    QString folder;
    QString path;
    result.refusal = chooseProjectFile(choice, &folder, &path);
    if (!result.refusal.isEmpty())
        return result;
    // One copy of the program at a time on a project; the claim lasts as
    // long as the program.
    QString detail;
    const CProjectLock::State claimed = CProjectLock::claim(path);
    const CDataBaseProject::FileState state =
        claimed == CProjectLock::Free ? CDataBaseProject::probe(path, &detail) : CDataBaseProject::Usable;
    if (claimed != CProjectLock::Free || state != CDataBaseProject::Usable) {
        CProjectLock::release();
        qWarning("Project file %s not opened: %s", qUtf8Printable(path), qUtf8Printable(detail));
        g_dbPath.clear();
        result.refusal = (claimed != CProjectLock::Free ? CProjectLock::refusal(claimed, path)
                                                        : CDataBaseProject::stateText(state, path))
            + QLatin1Char('\n') + uiText(QStringLiteral("/msg_no_project_opened"));
        return result;
    }

    queryDevice(choice);

    // The model, the port count and the project of the chosen connection.
    CDeviceModels::setMachineType(choice.model, g_machineType);
    g_projectName = choice.project;
    if (choice.row) {
        if (choice.serial)
            g_serialClientMgr->sendText57(QStringLiteral("/^Version;"));
        else
            g_tcpClientMgr->sendText57(QStringLiteral("/^Version;"));
    }

    // The folder and file chosen above; the chooser ends, and the rest runs
    // before the event loop starts.
    g_projectDir = folder;
    g_dbPath = path;
    result.opened = true;
    if (chosen)
        chosen();

    // The project database and its model. From here on the file is the
    // project: gone, emptied or replaced, it is never made anew.
    const bool storable = CProjectFile::canCreateIn(QFileInfo(g_dbPath).absolutePath());
    // Tables the file lost are told before its first instance makes them
    // anew, empty, so that what the opening stores goes into them.
    CDataBaseProject::tellLostTables(g_dbPath);
    CDataBaseProject db(g_dbPath);
    CDataBaseProject::keepOpenedFile(g_dbPath);
    if (db.getMachineType().isEmpty())
        db.recordMachineType(choice.model);

    // The input tree (the modes load last, below).
    const bool haveInputs = db.loadInputTreeFromDb(db.m_pQuery);

    // The partition tree, with an instance of its own: this one runs no
    // statement after it.
    db.loadPartitionTreeFromDb();
    // The unlock password as opened, for a lock after the file is gone.
    QString password;
    CUnlockPasswordStore::readProjectPassword(&password);

    // The application-wide dialogs, which read the model and port count.
    g_dlgAbout = new CDlgAbout;
    g_dlgKeyboard = new CDlgKeyboard;
    g_dlgDebugTool = new CDlgDebugTool;
    g_dlgChangePassword = new CDlgChangePassword;
    g_dlgCorrespondenceTable = new CDlgCorrespondenceTable;
    g_dlgFeedBack = new CDlgFeedBack;

    // The central area and the window.
    if (g_mainWindow) {
        g_mainWindow->showMainWindow();
        if (g_nPorts > 31)
            g_mainWindow->showMaximized();
    }

    // A new project gets the default input tree.
    if (!haveInputs && g_inputTree)
        g_inputTree->f_initTree();

    // The modes.
    if (g_combineTree)
        g_combineTree->loadModes();

    if (!storable)
        CModalSeam::warning(g_mainWindow, uiText(QStringLiteral("/msg_project_database")),
                            uiText(QStringLiteral("/msg_folder_not_writable"))
                                .arg(QDir::toNativeSeparators(QFileInfo(g_dbPath).absolutePath()), g_projectName));
    return result;
}
