/*
 * Builds the window with its menus and docked trees and carries out the menu commands: tool
 * dialogs, select modes, saving a copy of the project, locking and leaving. The constructor
 * publishes the trees through globals, which later methods test for null before use;
 * showMainWindow() then adds the central layout. Locking runs ensureUnlockPassword() first and
 * lockAndCloseDialogs() after it, so a lock starts only when a usable password is stored.
 * Unlocking and leaving a locked screen both go through askUnlockPassword(). The two select
 * actions are mirrored to CScreenState at each change, while m_selectModes keeps the last accepted
 * state for a refused trigger.
 */
#include "mainwindow/CMainWindow.h"

#include "project/CDataBaseProject.h"
#include "project/CProjectFile.h"
#include "project/CProjectLock.h"
#include "project/CProjectStore.h"
#include "mainwindow/CChangoverTree.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CDlgAbout.h"
#include "mainwindow/CDlgChangePassword.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgCutButton.h"
#include "panels/CDlgDebugTool.h"
#include "mainwindow/CDlgFeedBack.h"
#include "panels/CDlgKeyboard.h"
#include "panels/CDlgScrSetting.h"
#include "panels/CDlgSetInputAttribute.h"
#include "panels/CDlgSetOutput.h"
#include "panels/CDlgSetOutputAttribute.h"
#include "project/CDlgNetControlSet.h"
#include "project/CDlgSerialControlSet.h"
#include "mainwindow/CDocumentOpener.h"
#include "mainwindow/CInputWidgetTree.h"
#include "viewbase/CLockNotice.h"
#include "project/CModalSeam.h"
#include "project/CPasswordBackoff.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "wall/CScreenItem.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "mainwindow/CScreenLayout.h"
#include "wall/CScreenScene.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenView.h"
#include "link/CSerialClient.h"
#include "link/CTcpClient.h"
#include "project/CUnlockPassword.h"
#include "project/CUnlockPasswordStore.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSaveFile>

namespace {
// sl_helpAction() looks for this name directly in g_appDir, so the installed document must be
// called exactly this.
const char kHelpDocument[] = "Korva Matrix Help Document.pdf";
} // namespace

CMainWindow::CMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Velmora V2.6.627"));
    m_bLocked = false;

    m_pFileMenu = new QMenu(uiText("/file"), this);
    m_pEditMenu = new QMenu(uiText("/edit"), this);
    m_pToolMenu = new QMenu(uiText("/tool"), this);
    m_pAboutMenu = new QMenu(uiText("/about"), this);

    m_pConfigureOutputImage = new QAction(uiText("/edit/configure_output_image"), this);
    m_pKeyboard = new QAction(uiText("/tool/keyboard_control"), this);
    m_pHelp = new QAction(uiText("/about/help"), this);
    m_pAbout = new QAction(uiText("/about/about"), this);
    m_pSaveAs = new QAction(uiText("/file/program_save_as"), this);
    m_pQuit = new QAction(uiText("/file/quit"), this);
    m_pSelectNone = new QAction(uiText("/edit/select_none"), this);
    m_pSelectAll = new QAction(uiText("/edit/select_all"), this);
    m_pChangePassword = new QAction(uiText("/edit/change_password"), this);
    m_pDebugTool = new QAction(uiText("/tool/debug_control"), this);
    m_pCorrespondence = new QAction(uiText("/tool/correspodence_table"), this);

    // An action group is exclusive by default: checking one of the two actions unchecks the other,
    // so both modes are not on together.
    auto* selection = new QActionGroup(this);
    selection->addAction(m_pSelectNone);
    selection->addAction(m_pSelectAll);
    m_pSelectNone->setCheckable(true);
    m_pSelectAll->setCheckable(true);
    // Control+A anywhere in the window is Select All, whichever view or tree
    // has the focus: the tiles are what it selects.
    m_pSelectAll->setShortcut(QKeySequence::SelectAll);
    m_pSelectAll->setShortcutContext(Qt::WindowShortcut);

    m_pFileMenu->addAction(m_pSaveAs);
    m_pFileMenu->addAction(m_pQuit);
    m_pEditMenu->addAction(m_pSelectNone);
    m_pEditMenu->addAction(m_pSelectAll);
    m_pEditMenu->addAction(m_pChangePassword);
    // The wall's rows and columns.
    m_pEditMenu->addAction(m_pConfigureOutputImage);
    m_pToolMenu->addAction(m_pKeyboard);
    m_pToolMenu->addAction(m_pDebugTool);
    m_pToolMenu->addAction(m_pCorrespondence);
    m_pAboutMenu->addAction(m_pHelp);
    m_pAboutMenu->addAction(m_pAbout);

    connect(m_pConfigureOutputImage, &QAction::triggered, this, &CMainWindow::sl_OputViewAction);
    connect(m_pSaveAs, &QAction::triggered, this, &CMainWindow::sl_saveProject);
    connect(m_pQuit, &QAction::triggered, this, &CMainWindow::sl_exit);
    connect(m_pSelectNone, &QAction::triggered, this, &CMainWindow::sl_selectNoItem);
    connect(m_pSelectAll, &QAction::triggered, this, &CMainWindow::sl_selectAllItems);
    connect(m_pChangePassword, &QAction::triggered, this, &CMainWindow::sl_amendPwd);
    connect(m_pKeyboard, &QAction::triggered, this, &CMainWindow::sl_keyControl);
    connect(m_pDebugTool, &QAction::triggered, this, &CMainWindow::sl_debugTool);
    connect(m_pCorrespondence, &QAction::triggered, this, &CMainWindow::sl_relationCorpond);
    connect(m_pHelp, &QAction::triggered, this, &CMainWindow::sl_helpAction);
    connect(m_pAbout, &QAction::triggered, this, &CMainWindow::sl_aboutAction);
    // QAction::changed fires for the checkable flag as well as the checked one, so CScreenState
    // follows changes made by code too. The flags set above came before these connections, hence
    // the direct call that reports the starting state.
    connect(m_pSelectAll, &QAction::changed, this, &CMainWindow::reportSelectModes);
    connect(m_pSelectNone, &QAction::changed, this, &CMainWindow::reportSelectModes);
    reportSelectModes();

    menuBar()->addMenu(m_pFileMenu);
    menuBar()->addMenu(m_pEditMenu);
    menuBar()->addMenu(m_pToolMenu);
    menuBar()->addMenu(m_pAboutMenu);
    menuBar()->setStyleSheet(QStringLiteral("border-image: url(:image/18.png)"));

    // The partition dock and the mode dock below it on the right.
    m_pInputDock = new QDockWidget;
    // The dock takes ownership of the tree in setWidget(); the global is only a way for other code
    // to reach it.
    g_inputTree = new CInputWidgetTree;
    m_pInputDock->setWidget(g_inputTree);
    addDockWidget(Qt::LeftDockWidgetArea, m_pInputDock);
    m_pInputDock->setWindowTitle(uiText("/signal_into"));
    m_pInputDock->setFloating(false);
    m_pInputDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_pInputDock->setWindowFlags(Qt::FramelessWindowHint);
    m_pInputDock->setStyleSheet(QStringLiteral("border-image: url(:image/54.png)"));

    // The changeover tree exists without a dock and is never shown.
    g_changoverTree = new CChangoverTree;

    // The partition tree in the right dock.
    m_pPartitionDock = new QDockWidget;
    g_saveOutputProgram = new CSaveOutputProgram;
    m_pPartitionDock->setWidget(g_saveOutputProgram);
    addDockWidget(Qt::RightDockWidgetArea, m_pPartitionDock);
    m_pPartitionDock->setWindowTitle(uiText("/partition_manage"));
    m_pPartitionDock->setStyleSheet(QStringLiteral("border-image: url(:image/54.png)"));
    m_pPartitionDock->setFeatures(QDockWidget::NoDockWidgetFeatures);

    // The mode tree on the right; added after the partition dock, it sits below it.
    m_pModeDock = new QDockWidget(this);
    g_combineTree = new CCombineWidgetTree;
    m_pModeDock->setWidget(g_combineTree);
    m_pModeDock->setWindowTitle(uiText("/save_project"));
    m_pModeDock->setStyleSheet(QStringLiteral("border-image: url(:image/54.png)"));
    addDockWidget(Qt::RightDockWidgetArea, m_pModeDock);
    m_pModeDock->setFeatures(QDockWidget::NoDockWidgetFeatures);

    // Runs once the four trees above exist and their globals are set; moved further up, it would
    // meet globals not yet assigned here.
    m_viewWiring.connectTrees();

    setAcceptDrops(true);
}

// The docks and the trees in them are children of the window and go after this body, in the base
// class destructors. The changeover tree sits in no dock, so it has to be deleted here by hand.
CMainWindow::~CMainWindow()
{
    // Gone with the window: no lock, no select mode.
    m_bLocked = false;
    CScreenState::instance()->setSelectModes({});
    g_combineTree = nullptr;  // deleted with its dock
    delete g_changoverTree;  // clears g_changoverTree
    if (g_dlgKeyboard) {
        delete g_dlgKeyboard;
        g_dlgKeyboard = nullptr;
    }
}

// The window owns its central widget, and a second call would replace the layout and delete the
// former one. The layout is created here rather than in the constructor, so the docked trees exist
// before it.
void CMainWindow::showMainWindow()
{
    setCentralWidget(new CScreenLayout);
    show();
}

bool CMainWindow::isSelectAllChecked() const
{
    return m_pSelectAll->isChecked();
}

bool CMainWindow::isSelectNoneChecked() const
{
    return m_pSelectNone->isChecked();
}

// Also remembers the new flags: without that, the next trigger refused under the lock would bring
// back the state from before this call.
void CMainWindow::setSelectAllCheckable(bool checkable)
{
    m_pSelectAll->setCheckable(checkable);
    rememberSelectModes();
}

void CMainWindow::setSelectNoneCheckable(bool checkable)
{
    m_pSelectNone->setCheckable(checkable);
    rememberSelectModes();
}

void CMainWindow::uncheckSelectActions()
{
    m_pSelectAll->setChecked(false);
    m_pSelectNone->setChecked(false);
    rememberSelectModes();
}

// Records the state that restoreSelectModes() goes back to. Call it after an accepted change only;
// called on the refused path, it would store the toggled state that is to be undone.
void CMainWindow::rememberSelectModes()
{
    m_selectModes = {m_pSelectAll->isCheckable(), m_pSelectAll->isChecked(), m_pSelectNone->isCheckable(),
                     m_pSelectNone->isChecked()};
}

// Undoes what a trigger did to the two actions before its slot could refuse it. With Select All
// checked, a refused click on Select None leaves None checked and All unchecked; m_selectModes
// still holds allChecked true and noneChecked false, and these are put back. The changed signals
// sent on the way carry each step to CScreenState, the last of them the restored state.
void CMainWindow::restoreSelectModes()
{
    // A refused trigger has already toggled its action (and the group the other).
    for (QAction* action : {m_pSelectAll, m_pSelectNone}) {
        // An action that is not checkable cannot be checked, so both are made checkable for the
        // repair and get their remembered checkable flags back last.
        action->setCheckable(true);
        action->setChecked(false);
    }
    m_pSelectAll->setChecked(m_selectModes.allChecked);
    m_pSelectNone->setChecked(m_selectModes.noneChecked);
    m_pSelectAll->setCheckable(m_selectModes.allCheckable);
    m_pSelectNone->setCheckable(m_selectModes.noneCheckable);
}

void CMainWindow::reportSelectModes()
{
    CScreenState::instance()->setSelectModes({m_pSelectAll->isCheckable(), m_pSelectAll->isChecked(),
                                              m_pSelectNone->isCheckable(), m_pSelectNone->isChecked()});
}

CTcpClient* CMainWindow::createTcpClient()
{
    return new CTcpClient(this);
}

CSerialClient* CMainWindow::createSerialClient()
{
    // Created without a parent and not kept here, so the caller has to delete it.
    return new CSerialClient;
}

void CMainWindow::sl_OputViewAction()
{
    if (g_screenView)
        g_screenView->sl_RowCol();
}

void CMainWindow::sl_SendReceiveDebugAction()
{
}

void CMainWindow::sl_keyControl()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    showToolWindow(g_dlgKeyboard);
}

// Brings up a tool dialog, or brings forward one already open; null is accepted and does nothing.
// A minimized window needs showNormal(), as show() alone leaves it minimized. The position is
// corrected only after showing, because the frame that keepClearOfControls() measures belongs to a
// shown window.
void CMainWindow::showToolWindow(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    keepClearOfControls(window);
    window->raise();
    window->activateWindow();
}

// Moves a tool window straight down when its frame overlaps the menu bar or the visible lock
// button, so both stay within reach. The left edge is kept, and a window that covers neither is
// not moved. The rectangles are in global coordinates, since the window and the controls have
// different parents.
void CMainWindow::keepClearOfControls(QWidget* window) const
{
    if (!isVisible())
        return;
    QList<QRect> guarded{QRect(menuBar()->mapToGlobal(QPoint(0, 0)), menuBar()->size())};
    const auto* bar = findChild<CDlgCutButton*>();
    if (bar && bar->m_pLockBtn && bar->m_pLockBtn->isVisible())
        guarded << QRect(bar->m_pLockBtn->mapToGlobal(QPoint(0, 0)), bar->m_pLockBtn->size());
    // Right after show() the window manager has not framed the window yet
    // (its frame is its client area): its frame will be like ours.
    const QRect client = window->geometry();
    // Equal frame and client rectangles are taken to mean that no frame is known yet; the margins
    // then come from this window's own frame, and otherwise they are zero.
    const bool framed = window->frameGeometry() != client;
    const QRect ours = frameGeometry();
    const QMargins margins = framed ? QMargins() : QMargins(geometry().left() - ours.left(), geometry().top() - ours.top(),
                                                             ours.right() - geometry().right(),
                                                             ours.bottom() - geometry().bottom());
    // With estimated margins the frame is the client area grown by them: a client top of 60 and a
    // title bar of 30 give a frame top of 30.
    const QRect frame = framed ? window->frameGeometry() : client.marginsAdded(margins);
    bool covers = false;
    int top = frame.top();
    for (const QRect& r : qAsConst(guarded)) {
        covers = covers || frame.intersects(r);
        // The new top goes below every guarded rectangle, overlapped or not, so that leaving one
        // control does not land the window on the other. With a frame top of 40, a menu bar whose
        // last row is 51 and a lock button whose last row is 90, it becomes 52 and then 91.
        top = qMax(top, r.bottom() + 1);
    }
    if (!covers)
        return;
    // move() places the frame once it is known, the client area before.
    if (framed)
        window->move(frame.left(), top);
    else
        window->move(client.left(), top + margins.top());
}

void CMainWindow::sl_aboutAction()
{
    showToolWindow(g_dlgAbout);
}

void CMainWindow::sl_helpAction()
{
    const QString path = QDir(g_appDir).filePath(QString::fromUtf8(kHelpDocument));
    if (!CDocumentOpener::open(path))
        CModalSeam::warning(this, uiText("/about/help"),
                            uiText(QStringLiteral("/msg_help_not_opened")).arg(QDir::toNativeSeparators(path)));
}

void CMainWindow::sl_feedBackAction()
{
    showToolWindow(g_dlgFeedBack);
}

// Gives the chosen name a lower-case ".db" ending: "plan" becomes "plan.db", "plan.txt" becomes
// "plan.txt.db" and "Plan.DB" becomes "Plan.db". The result can therefore differ from what the
// file dialog returned, which sl_saveProject() checks for.
QString CMainWindow::projectFileName(const QString& chosen)
{
    QString name = chosen;
    const QString tail = name.right(3).toLower();
    if (tail != QLatin1String(".db"))
        name += QLatin1String(".db");
    else
        name.replace(name.size() - 3, 3, tail);
    return name;
}

// Copies byte by byte and returns true only when the target is complete or is the source itself.
// An unreadable source, an existing target without overwrite, or a failed read or write gives
// false, and a file already at the target keeps its old content.
bool CMainWindow::copyProjectFile(const QString& source, const QString& target, bool overwrite)
{
    QString to = target;
    to.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (CProjectFile::sameFile(to, source))
        return true;  // the file itself, by whatever path: nothing to copy
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    if (QFileInfo::exists(to) && !overwrite)
        return false;
    // Written beside the target and renamed over it only when complete.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // A negative count is a read error and zero is the end of the file. Treating both as the
        // end would commit a cut-off copy as if it were whole.
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        // A short write counts as a failure too, for example on a full disk.
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    // Only here does the target change; a failed commit is passed on as false, so the caller can
    // report it.
    return out.commit();
}

// Saves a copy of the open project's file under a name the operator picks; the open project stays
// g_dbPath. The checks run from the source to the target: the source must still be the opened
// file, the target must not be that same file, and refused() must find nothing against the target
// before any byte is written.
void CMainWindow::sl_saveProject()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    // A copy of whatever took the project's place would pass for the project.
    const CDataBaseProject::FileState lost = CDataBaseProject::openedFileState(g_dbPath);
    if (lost != CDataBaseProject::Usable) {
        CModalSeam::warning(this, tr("Save Program"), CDataBaseProject::stateText(lost, g_dbPath));
        return;
    }
    const QString chosen = CModalSeam::getSaveFileName(this, tr("Save Program"), QStringLiteral("/home"),
                                                       QStringLiteral("*.db"));
    if (chosen.isEmpty())
        return;
    const QString target = projectFileName(chosen);
    // The open project's own file, by a link or another name, already holds
    // the project: replaced, it would no longer be the file opened.
    if (CProjectFile::sameFile(target, g_dbPath))
        return;
    // A project another copy of the program has open is not replaced under
    // it; what another database left beside the target would be read into
    // the copy. Looked at again after a question, which may wait long.
    const auto refused = [this, &target] {
        // Both the lock of another running copy and one from another machine refuse the target;
        // other lock states let the save go on to the next check.
        const CProjectLock::State lock = CProjectLock::look(target);
        if (lock == CProjectLock::Held || lock == CProjectLock::OtherMachine) {
            CModalSeam::warning(this, tr("Save Program"), CProjectLock::refusal(lock, target));
            return true;
        }
        const QString inTheWay = CProjectFile::copyTargetProblem(target);
        if (!inTheWay.isEmpty()) {
            CModalSeam::warning(this, tr("Save Program"), inTheWay);
            return true;
        }
        return false;
    };
    if (refused())
        return;
    // The file dialog asked only about the name as typed; an existing file of
    // another name is replaced only when the operator says so here.
    if (target != chosen && QFileInfo::exists(target)) {
        // Typing "plan" makes the target "plan.db", a file the dialog did not ask about. No is the
        // default button, and the second refused() runs only after a Yes, because the || stops at
        // the first true.
        if (CModalSeam::question(this, tr("Save Program"),
                                 uiText(QStringLiteral("/msg_replace_file")).arg(QDir::toNativeSeparators(target)),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes
            || refused())
            return;
    }
    // Overwriting is allowed here because the operator has already agreed to it, in the file
    // dialog or in the question above.
    if (!copyProjectFile(g_dbPath, target, true))
        CModalSeam::warning(this, tr("Save Program"),
                            uiText(QStringLiteral("/msg_save_as_failed")).arg(QDir::toNativeSeparators(target)));
}

void CMainWindow::sl_exit()
{
    close();
}

// Returns true only when a password that can be checked later is stored, asking for a new one if
// need be. Callers must not lock on false: the operator cancelled, an entry was refused or the
// store failed, and apart from a cancel the reason has been shown.
bool CMainWindow::ensureUnlockPassword(QWidget* parent)
{
    QString stored;
    const bool readable = CUnlockPasswordStore::lockingPassword(&stored);
    if (readable && CUnlockPassword::isVerifiable(stored))
        return true;
    const QString title = uiText("/lock_note");
    if (!readable) {
        // A file that cannot be read now cannot take a new password either.
        CModalSeam::warning(parent, title,
                            CDataBaseProject::explainFailure(
                                uiText(QStringLiteral("/msg_password_unreadable"))));
        return false;
    }
    // A value no password can match would lock the screen for good.
    const bool damaged = !stored.isEmpty();
    if (damaged)
        CModalSeam::warning(parent, title,
                            uiText(QStringLiteral("/msg_password_damaged")));
    bool ok = false;
    const QString chosen = CModalSeam::getText(
        parent, title,
        damaged ? uiText(QStringLiteral("/msg_choose_new_password")) : uiText(QStringLiteral("/msg_choose_first_password")),
        QLineEdit::Password, QString(), &ok);
    // The flag tells a cancelled dialog from an empty entry: cancelling ends quietly, while an
    // empty password gets its own warning.
    if (!ok)
        return false;
    if (chosen.isEmpty()) {
        CModalSeam::warning(parent, title, uiText(QStringLiteral("/msg_empty_password")));
        return false;
    }
    const QString again =
        CModalSeam::getText(parent, title, uiText("/sure_password"), QLineEdit::Password, QString(), &ok);
    if (!ok)
        return false;
    // Both entries are hidden while typed, so a typing slip would otherwise become a password the
    // operator does not know.
    if (again != chosen) {
        CModalSeam::warning(parent, title, uiText(QStringLiteral("/msg_passwords_differ")));
        return false;
    }
    if (!CUnlockPasswordStore::setProjectPassword(chosen)) {
        CModalSeam::warning(parent, title,
                            CDataBaseProject::explainFailure(
                                uiText(QStringLiteral("/msg_password_not_stored"))));
        return false;
    }
    return true;
}

// Starts the lock: keeps the password it will be opened with, sets the flag and closes the dialogs
// through which settings could still be changed. It does not check that a password exists;
// ensureUnlockPassword() has to succeed first.
void CMainWindow::lockAndCloseDialogs()
{
    // Kept for the unlock: while locked only this opens the screen, whatever
    // becomes of the file's row or the file.
    if (!CUnlockPasswordStore::lockingPassword(&m_strLockedWith))
        m_strLockedWith.clear();
    m_bLocked = true;
    // The list holds copies of the global pointers, and a dialog that was not created is null and
    // skipped.
    const QList<QWidget*> open = {g_dlgKeyboard, g_dlgDebugTool, g_dlgChangePassword};
    for (QWidget* dialog : open) {
        if (dialog)
            dialog->close();
    }
    // The connection dialogs belong to the start dialog, but may still be up.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    // These dialogs are found by their type among the application's top-level windows, so each
    // open one is closed, even several of a kind.
    for (QWidget* window : windows) {
        if (qobject_cast<CDlgNetControlSet*>(window) || qobject_cast<CDlgSerialControlSet*>(window)
            || qobject_cast<CDlgSetInputAttribute*>(window) || qobject_cast<CDlgSetOutputAttribute*>(window)
            || qobject_cast<CDlgSetOutput*>(window) || qobject_cast<CDlgScrSetting*>(window))
            window->close();
    }
}

// Asks once for the unlock password and says how it ended, without changing the lock; the caller
// acts on the answer. UnlockWaiting means the wait note has already been shown, and
// UnlockCancelled needs no message, so callers report only UnlockWrong.
CMainWindow::UnlockAnswer CMainWindow::askUnlockPassword(QWidget* parent)
{
    // Checked before the question, so that nobody types a password that would not be looked at
    // during the wait.
    if (CPasswordBackoff::waitMs()) {
        CPasswordBackoff::showWaitNote(parent);
        return UnlockWaiting;
    }
    bool ok = false;
    const QString entered = CModalSeam::getText(parent, uiText("/unlock_screen"), uiText("/input_unlock_password"),
                                                QLineEdit::Password, QString(), &ok);
    if (!ok)
        return UnlockCancelled;
    switch (CUnlockPasswordStore::attempt(entered, g_mainWindow ? g_mainWindow->lockedWith() : QString())) {
    case CUnlockPasswordStore::Right:
        return UnlockRight;
    case CUnlockPasswordStore::Waiting:  // another dialog failed while the question was open
        CPasswordBackoff::showWaitNote(parent);
        return UnlockWaiting;
    case CUnlockPasswordStore::Wrong:
        break;
    }
    return UnlockWrong;
}

// The password kept when the lock began, or an empty string when the screen is not locked, so a
// stale value is not handed out.
QString CMainWindow::lockedWith() const
{
    return m_bLocked ? m_strLockedWith : QString();
}

// Ends the lock and drops the kept password. The bar's look is not touched here; unlockFromBar()
// sets it itself.
void CMainWindow::unlock()
{
    m_bLocked = false;
    m_strLockedWith.clear();
}

// The password comes first, so a cancelled choice leaves the bar and the window unlocked. The
// notice comes last, when the bar already shows the lock and the dialogs are closed.
void CMainWindow::lockFromBar(CDlgCutButton* bar)
{
    if (!ensureUnlockPassword(bar))
        return;
    bar->showLocked(true);
    lockAndCloseDialogs();
    CLockNotice::showLocked(bar);
}

void CMainWindow::unlockFromBar(CDlgCutButton* bar)
{
    // Only the right password changes the bar; after the other answers it keeps showing the lock.
    switch (askUnlockPassword(bar)) {
    case UnlockRight:
        unlock();
        bar->showLocked(false);
        break;
    case UnlockWrong:
        CLockNotice::showWrongPassword(bar);
        break;
    case UnlockCancelled:
    case UnlockWaiting:
        break;
    }
}

// The same order as lockFromBar(), with the window itself as parent and no bar to switch.
void CMainWindow::sl_lockScreen()
{
    if (!ensureUnlockPassword(this))
        return;
    lockAndCloseDialogs();
    CLockNotice::showLocked(this);
}

void CMainWindow::sl_unlockScreen()
{
    const UnlockAnswer answer = askUnlockPassword(nullptr);
    if (answer == UnlockRight)
        unlock();
    else if (answer == UnlockWrong)
        CModalSeam::warning(this, uiText("/unlock_screen_win_title"), uiText("/unlock_screen_win_text"),
                            QMessageBox::Yes | QMessageBox::No);
}

void CMainWindow::sl_amendPwd()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    showToolWindow(g_dlgChangePassword);
}

void CMainWindow::sl_debugTool()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    showToolWindow(g_dlgDebugTool);
}

void CMainWindow::sl_relationCorpond()
{
    if (!g_dlgCorrespondenceTable)
        return;
    // Filled again before each showing, so a table opened earlier does not come back with its old
    // rows.
    g_dlgCorrespondenceTable->fillTable();
    showToolWindow(g_dlgCorrespondenceTable);
}

// Sets the record of each tile in the scene back to the default output colour, except where the
// name ends in "(OFF)", matched with case. Scene items that are not tiles and tiles without a
// record are skipped. The scene is used unchecked, so the caller must have made sure it exists, as
// selectEveryTile() does.
void CMainWindow::applySelectionColours()
{
    // Outputs whose card is off keep their colour.
    const QList<QGraphicsItem*> items = g_outPutMgr->m_pScene->items();
    for (QGraphicsItem* item : items) {
        auto* tile = dynamic_cast<CScreenItem*>(item);
        COutPutPort* rec = tile ? g_outPutMgr->outPort(tile->m_nPort) : nullptr;
        if (rec && !rec->m_strName.endsWith(QLatin1String("(OFF)")))
            rec->m_color = CScreenView::defaultOutputColor();
    }
}

// Clears the selection and resets the colours first, then gives each scene item the wanted state,
// so both commands start from the same ground. Without a scene nothing happens.
void CMainWindow::selectEveryTile(bool selected)
{
    QGraphicsScene* scene = g_outPutMgr->m_pScene;
    if (!scene)
        return;
    const QList<QGraphicsItem*> items = scene->items();
    scene->clearSelection();
    applySelectionColours();
    scene->clearSelection();
    if (!selected)
        scene->update();
    // Items that are not selectable ignore a request to select them, so the list needs no
    // filtering.
    for (QGraphicsItem* item : items)
        item->setSelected(selected);
    // With the whole wall selected or cleared, no single partition stays current in the tree.
    if (g_saveOutputProgram)
        g_saveOutputProgram->setCurrentItem(nullptr);
}

void CMainWindow::applyWindowLook()
{
    setStyleSheet(QStringLiteral("border-image: url(:image/19.png)"));
}

// Refused under the lock, because selecting also resets the tiles' colours.
void CMainWindow::sl_selectAllItems()
{
    // The tiles' colours are what a later mode save stores.
    if (m_bLocked) {
        // The actions are put right before the notice appears, so the menu does not show the
        // refused mode while the notice is up. The notice's return value is not needed, as
        // m_bLocked has already decided.
        restoreSelectModes();
        CLockNotice::refuseWhenLocked(this);
        return;
    }
    // Qt checks a checkable action when it triggers; a press on the wall
    // leaves both non-checkable for the rest of the run.
    rememberSelectModes();
    selectEveryTile(true);
}

// The counterpart of sl_selectAllItems(), with the same refusal; clearing the selection resets the
// colours as well.
void CMainWindow::sl_selectNoItem()
{
    if (m_bLocked) {
        restoreSelectModes();
        CLockNotice::refuseWhenLocked(this);
        return;
    }
    rememberSelectModes();
    selectEveryTile(false);
}

// Two gates stand before the window closes: the unlock password if the screen is locked, then the
// exit question. Failing either ignores the event, which keeps the window open. The tool dialogs
// are closed only after the event is accepted, so a cancelled exit leaves them as they were.
void CMainWindow::closeEvent(QCloseEvent* event)
{
    // Leaving is no way round the lock: the unlock password comes first. The
    // screen stays locked, should the exit question be cancelled.
    if (m_bLocked) {
        const UnlockAnswer unlock = askUnlockPassword(this);
        if (unlock == UnlockWrong)
            CLockNotice::showWrongPassword(this);
        if (unlock != UnlockRight) {
            event->ignore();
            return;
        }
    }
    const int answer = CModalSeam::choice(nullptr, uiText("/wintitle_exit"), uiText("/exit_info"),
                                          {uiText("/exit_sure"), uiText("/exit_cancel")});
    // Zero is the first button, the one that confirms the exit; another answer counts as staying.
    if (answer != 0) {
        event->ignore();
        return;
    }
    event->accept();
    if (g_dlgKeyboard)
        g_dlgKeyboard->close();
    if (g_dlgAbout)
        g_dlgAbout->close();
    if (g_dlgDebugTool)
        g_dlgDebugTool->close();
    if (g_dlgChangePassword)
        g_dlgChangePassword->close();
    if (g_dlgCorrespondenceTable)
        g_dlgCorrespondenceTable->close();
}

bool CMainWindow::saveasProject(const QString& fileName)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug() << "save file here.";
        return true;
    }
    CModalSeam::critical(this, QStringLiteral("critical"), QStringLiteral("cannot write file"));
    return false;
}

void CMainWindow::showOutputSetInfo()
{
    CModalSeam::notice(CModalSeam::Information, this, uiText("/output_set_win_title"), uiText("/output_set_win_text"),
                       uiText("/output_set_win_sure_button"));
}

// The title is kept in a member as well, and partitionDockTitle() returns that copy, so it is
// available even without the dock.
void CMainWindow::setPartitionDockTitle(const QString& title)
{
    m_strPartitionTitle = title;
    if (m_pPartitionDock)
        m_pPartitionDock->setWindowTitle(title);
}

QString CMainWindow::partitionDockTitle() const
{
    return m_strPartitionTitle;
}

// Zero stands for a dock that does not exist, here and in the two methods below.
int CMainWindow::inputDockWidth() const
{
    return m_pInputDock ? m_pInputDock->width() : 0;
}

int CMainWindow::partitionDockWidth() const
{
    return m_pPartitionDock ? m_pPartitionDock->width() : 0;
}

int CMainWindow::modeDockWidth() const
{
    return m_pModeDock ? m_pModeDock->width() : 0;
}

// A failure is reported here, so the caller has only to stop on false.
bool CMainWindow::clearProjectTables()
{
    if (CProjectStore::clearTables())
        return true;
    CModalSeam::warning(this, uiText(QStringLiteral("/msg_project_database")),
                        CDataBaseProject::explainFailure(uiText(QStringLiteral("/msg_project_not_cleared"))),
                        QMessageBox::Ok);
    return false;
}

// Empties the project's tables and then has each view write what it holds now, so the rows are
// replaced by the current content. The views themselves are not cleared. If old rows stayed, a
// tree with one group would end up stored with two.
void CMainWindow::clearProject()
{
    // The saves insert their rows anew: on tables not emptied they would
    // add to the old ones.
    if (!clearProjectTables())
        return;
    // The results are not tested, so a failed save in one view does not keep the next from saving;
    // the input tree reports its own failure.
    if (g_inputTree)
        g_inputTree->saveToDb();
    if (g_saveOutputProgram)
        g_saveOutputProgram->saveToDb();
    if (g_changoverTree)
        g_changoverTree->saveToDb();
    if (g_screenView)
        g_screenView->saveOutputFrames();
}
