/*
 * Defines the shared widget pointers, which are all null when the program starts.
 */
#include "viewbase/wallglobals.h"

CScreenView* g_screenView = nullptr;
CMonitorView* g_monitorView = nullptr;
CDlgKeyboard* g_dlgKeyboard = nullptr;
CDlgCutButton* g_dlgCutButton = nullptr;
CDlgDebugTool* g_dlgDebugTool = nullptr;
CDlgCorrespondenceTable* g_dlgCorrespondenceTable = nullptr;
