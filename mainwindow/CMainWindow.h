#ifndef CMAINWINDOW_H
#define CMAINWINDOW_H

#include "mainwindow/CViewWiring.h"
#include "project/CScreenState.h"

#include <QMainWindow>

class CDlgCutButton;
class CSerialClient;
class CTcpClient;
class QAction;
class QActionGroup;
class QDockWidget;
class QMenu;

// The program's main window: menus, the docks with the trees, the central
// area (switch-type bar, output wall, monitor strip), the screen-locked flag
// and the two exclusive selection modes the wall consults when it routes
// (both kept in step with CScreenState, which the views ask).
class CMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit CMainWindow(QWidget* parent = nullptr);
    ~CMainWindow() override;

    // Installs the central area and shows the window (after the start dialog).
    void showMainWindow();
    // The window's background image, set once at start; replaces any style
    // sheet of the window.
    void applyWindowLook();

    bool isSelectAllChecked() const;
    bool isSelectNoneChecked() const;
    void setSelectAllCheckable(bool checkable);
    void setSelectNoneCheckable(bool checkable);
    void uncheckSelectActions();

    // Before locking: a project whose stored unlock password cannot be
    // checked (none, or a damaged hash, which is said first) gets one chosen
    // by the operator (asked twice, empty refused). False when none was stored.
    static bool ensureUnlockPassword(QWidget* parent);
    // Sets the screen-locked flag, keeps the stored password of that moment
    // for the unlock, and closes the open dialogs that send or change the
    // project (keypad, console, change password, connections, card dialogs).
    void lockAndCloseDialogs();
    // The stored password kept when the screen locked; empty while unlocked.
    QString lockedWith() const;
    // Clears the screen-locked flag.
    void unlock();
    enum UnlockAnswer { UnlockRight, UnlockWrong, UnlockCancelled, UnlockWaiting };
    // Asks for the unlock password and checks it under the shared backoff;
    // while a wait runs only the wait note is shown. Leaves the flag alone.
    static UnlockAnswer askUnlockPassword(QWidget* parent);
    // The switch-type bar's lock button (asked through CScreenState): the
    // questions and boxes over the bar, whose caption follows the lock.
    void lockFromBar(CDlgCutButton* bar);
    void unlockFromBar(CDlgCutButton* bar);

    // The connection dialogs' clients (through CLinkClientFactory, set by the
    // wiring): a network client is the window's child.
    CTcpClient* createTcpClient();
    CSerialClient* createSerialClient();

    // Copies the project file; an existing target is replaced only when
    // overwrite is set, through a temporary file. False on failure.
    static bool copyProjectFile(const QString& source, const QString& target, bool overwrite);
    // The name chosen in the save-as dialog with its ".db" extension.
    static QString projectFileName(const QString& chosen);

    bool saveasProject(const QString& fileName);
    void showOutputSetInfo();
    void setPartitionDockTitle(const QString& title);
    QString partitionDockTitle() const;
    int inputDockWidth() const;
    int partitionDockWidth() const;
    int modeDockWidth() const;
    void clearProject();
    // Empties the tables the clear writes anew; a failure is reported.
    bool clearProjectTables();

    // The program's lock flag, kept in CScreenState.
    CScreenState::LockFlag m_bLocked;
    QDockWidget* m_pInputDock = nullptr;
    QDockWidget* m_pPartitionDock = nullptr;
    QDockWidget* m_pModeDock = nullptr;
    QMenu* m_pFileMenu = nullptr;
    QMenu* m_pEditMenu = nullptr;
    QMenu* m_pToolMenu = nullptr;
    QMenu* m_pAboutMenu = nullptr;
    QAction* m_pConfigureOutputImage = nullptr;
    QAction* m_pKeyboard = nullptr;
    QAction* m_pHelp = nullptr;
    QAction* m_pAbout = nullptr;
    QAction* m_pSaveAs = nullptr;
    QAction* m_pQuit = nullptr;
    QAction* m_pSelectNone = nullptr;
    QAction* m_pSelectAll = nullptr;
    QAction* m_pChangePassword = nullptr;
    QAction* m_pDebugTool = nullptr;
    QAction* m_pCorrespondence = nullptr;

public slots:
    // The wall's rows-and-columns dialog.
    void sl_OputViewAction();
    void sl_SendReceiveDebugAction();
    void sl_keyControl();
    void sl_aboutAction();
    void sl_helpAction();
    void sl_feedBackAction();
    void sl_saveProject();
    void sl_exit();
    void sl_lockScreen();
    void sl_unlockScreen();
    void sl_amendPwd();
    void sl_debugTool();
    void sl_relationCorpond();
    void sl_selectAllItems();
    void sl_selectNoItem();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applySelectionColours();
    void selectEveryTile(bool selected);
    // The select modes as last set; a refused trigger puts them back.
    void rememberSelectModes();
    void restoreSelectModes();
    // Tells CScreenState what the two select actions show.
    void reportSelectModes();
    // Shows a Tools window in front, clear of the menus and the lock button.
    void showToolWindow(QWidget* window);
    void keepClearOfControls(QWidget* window) const;

    struct SelectModes
    {
        bool allCheckable = true;
        bool allChecked = false;
        bool noneCheckable = true;
        bool noneChecked = false;
    } m_selectModes;

    QString m_strPartitionTitle;
    QString m_strLockedWith;
    // The views listen to the link and the models while the window lives.
    CViewWiring m_viewWiring;
};

#endif
