#ifndef VIEWGLOBALS_H
#define VIEWGLOBALS_H

#include "viewbase/wallglobals.h"

class CMainWindow;
class CDlgStartSet;
class CInputWidgetTree;
class CSaveOutputProgram;
class CCombineWidgetTree;
class CChangoverTree;
class CDlgAbout;
class CDlgChangePassword;
class CDlgFeedBack;

// The window, its trees and its dialogs; the wall's and the panels' widgets
// are in viewbase/wallglobals.h.
extern CMainWindow* g_mainWindow;
extern CDlgStartSet* g_dlgStartSet;
extern CInputWidgetTree* g_inputTree;
extern CSaveOutputProgram* g_saveOutputProgram;
extern CCombineWidgetTree* g_combineTree;
extern CChangoverTree* g_changoverTree;
extern CDlgAbout* g_dlgAbout;
extern CDlgChangePassword* g_dlgChangePassword;
extern CDlgFeedBack* g_dlgFeedBack;

#endif
