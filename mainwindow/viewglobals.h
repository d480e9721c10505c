#ifndef VIEWGLOBALS_H
#define VIEWGLOBALS_H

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
class CDlgCutButton;
class CDlgDebugTool;
class CDlgChangePassword;
class CDlgCorrespondenceTable;
class CDlgFeedBack;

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
extern CDlgCutButton* g_dlgCutButton;  // the switch-type bar of the central layout
extern CDlgDebugTool* g_dlgDebugTool;
extern CDlgChangePassword* g_dlgChangePassword;
extern CDlgCorrespondenceTable* g_dlgCorrespondenceTable;
extern CDlgFeedBack* g_dlgFeedBack;

#endif
