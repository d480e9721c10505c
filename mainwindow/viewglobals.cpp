#include "mainwindow/viewglobals.h"

CMainWindow* g_mainWindow = nullptr;
CDlgStartSet* g_dlgStartSet = nullptr;
CInputWidgetTree* g_inputTree = nullptr;
CSaveOutputProgram* g_saveOutputProgram = nullptr;
CCombineWidgetTree* g_combineTree = nullptr;
CChangoverTree* g_changoverTree = nullptr;
CScreenView* g_screenView = nullptr;
CMonitorView* g_monitorView = nullptr;
CDlgAbout* g_dlgAbout = nullptr;
CDlgKeyboard* g_dlgKeyboard = nullptr;
CDlgCutButton* g_dlgCutButton = nullptr;
CDlgDebugTool* g_dlgDebugTool = nullptr;
CDlgChangePassword* g_dlgChangePassword = nullptr;
CDlgCorrespondenceTable* g_dlgCorrespondenceTable = nullptr;
CDlgFeedBack* g_dlgFeedBack = nullptr;
