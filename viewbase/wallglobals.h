#ifndef WALLGLOBALS_H
#define WALLGLOBALS_H

class CScreenView;
class CMonitorView;
class CDlgKeyboard;
class CDlgCutButton;
class CDlgDebugTool;
class CDlgCorrespondenceTable;

// The wall's and the panels' widgets; null until made.
extern CScreenView* g_screenView;
extern CMonitorView* g_monitorView;
extern CDlgKeyboard* g_dlgKeyboard;
extern CDlgCutButton* g_dlgCutButton;  // the switch-type bar of the central layout
extern CDlgDebugTool* g_dlgDebugTool;
extern CDlgCorrespondenceTable* g_dlgCorrespondenceTable;

#endif
