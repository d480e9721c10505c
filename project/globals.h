#ifndef GLOBALS_H
#define GLOBALS_H

// g_nPorts and g_macCodes live with the protocol core.
#include "protocolglobals.h"

#include <QList>
#include <QString>

class QSettings;
class CMacCode;
class CInputMgr;
class CTcpClientMgr;
class CSerialClientMgr;
class CCombineMgr;
class CMonitorMgr;
class COutPutMgr;
class CChangoverMgr;
class CSaveOutputProgramMgr;
class CSaveOutputProgramGroup;
class CSaveOutputProgramChild;
class CSerialPort;
class CMainWindow;
class CDlgStartSet;
class CInputWidgetTree;
class CSaveOutputProgram;
class CCombineWidgetTree;
class CChangoverTree;
class CScreenView;
class CMonitorView;
class CDlgAbout;
class CDlgKeyboard;
class CDlgDebugTool;
class CDlgChangePassword;
class CDlgCorrespondenceTable;
class CDlgFeedBack;

// Managers made by static initialisation, in this order; never freed.
extern CInputMgr* g_inputMgr;
extern CTcpClientMgr* g_tcpClientMgr;
extern CSerialClientMgr* g_serialClientMgr;
extern CCombineMgr* g_combineMgr;
extern CMonitorMgr* g_monitorMgr;
extern COutPutMgr* g_outPutMgr;
extern CChangoverMgr* g_changoverMgr;
extern CSaveOutputProgramMgr* g_saveOutputProgramMgr;
extern CSaveOutputProgramGroup* g_saveOutputProgramGroup;
extern CSaveOutputProgramChild* g_saveOutputProgramChild;

// Program strings.
extern QString g_appDir;
extern QString g_projectDir;
extern QString g_dbPath;
extern QString g_importDir;
extern QString g_projectName;
extern QString g_machineType;
extern QString g_language;

extern QSettings* g_settings;

// The one shared serial port; non-null means the serial link was chosen.
extern CSerialPort* g_serialPort;

// Widgets and application-wide dialogs.
extern CMainWindow* g_mainWindow;
extern CDlgStartSet* g_dlgStartSet;
extern CInputWidgetTree* g_inputTree;
extern CSaveOutputProgram* g_saveOutputProgram;
extern CCombineWidgetTree* g_combineTree;
extern CChangoverTree* g_changoverTree;
extern CScreenView* g_screenView;
extern CMonitorView* g_monitorView;
extern CDlgAbout* g_dlgAbout;
extern CDlgKeyboard* g_dlgKeyboard;
extern CDlgDebugTool* g_dlgDebugTool;
extern CDlgChangePassword* g_dlgChangePassword;
extern CDlgCorrespondenceTable* g_dlgCorrespondenceTable;
extern CDlgFeedBack* g_dlgFeedBack;

// Opens "language.ini" beside the program and picks the language section. A
// file that is missing or cannot be read is reported in one message; the
// program runs on with empty texts.
void initLanguage();
// The same on the file at that path.
void initLanguage(const QString& iniPath);
// Opens the file and picks the section without any message (tests); false
// when the file is missing or cannot be read.
bool loadLanguage(const QString& iniPath);
// Sets the application folder and makes the "Project" folder in it.
void initProjectDir();
// The UI text of a key such as "/wintitle_exit"; empty when the key is missing.
QString uiText(const QString& key);
// The application folder with native separators and a trailing separator.
QString appFolder();

#endif
