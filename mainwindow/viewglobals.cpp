/*
 * Defines the global pointers to the main window, its trees and its dialogs, each null until
 * something assigns it.
 */
#include "mainwindow/viewglobals.h"

CMainWindow* g_mainWindow = nullptr;
CDlgStartSet* g_dlgStartSet = nullptr;
CInputWidgetTree* g_inputTree = nullptr;
CSaveOutputProgram* g_saveOutputProgram = nullptr;
CCombineWidgetTree* g_combineTree = nullptr;
CChangoverTree* g_changoverTree = nullptr;
CDlgAbout* g_dlgAbout = nullptr;
CDlgChangePassword* g_dlgChangePassword = nullptr;
CDlgFeedBack* g_dlgFeedBack = nullptr;
