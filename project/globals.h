#ifndef GLOBALS_H
#define GLOBALS_H

// The link layer's globals (and through them the protocol core's).
#include "link/linkglobals.h"

#include <QList>
#include <QString>
#include <QStringList>

class QSettings;
class CMacCode;
class CInputMgr;
class CCombineMgr;
class CMonitorMgr;
class COutPutMgr;
class CChangoverMgr;
class CSaveOutputProgramMgr;
class CSaveOutputProgramGroup;
class CSaveOutputProgramChild;

// Managers made by static initialisation, in this order (the link managers
// second and third, see linkglobals.h); never freed.
extern CInputMgr* g_inputMgr;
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

// language.ini is data from outside: a text longer than a caption could need
// is cut there, and a longer language name is not taken. A message (a key
// under "msg_") has a bound of its own, which every message of ours stays
// within, so that each is shown whole.
const int kMaxUiTextLength = 300;
const int kMaxUiMessageLength = 2000;
const int kMaxLanguageNameLength = 64;

// Opens "language.ini" beside the program and picks the language section
// ("chinese" when the file names none, or a name longer than
// kMaxLanguageNameLength). A file that is missing or cannot be read is
// reported in one message; the program runs on with empty texts.
void initLanguage();
// The same on the file at that path.
void initLanguage(const QString& iniPath);
// Opens the file and picks the section without any message (tests); false
// when the file is missing or cannot be read.
bool loadLanguage(const QString& iniPath);
// Sets the application folder and makes the "Project" folder in it.
void initProjectDir();
// The UI text of a key such as "/wintitle_exit"; empty when the key is missing,
// at most kMaxUiTextLength characters (kMaxUiMessageLength for "/msg_...").
// Shown as plain text only.
QString uiText(const QString& key);
// The key's text in every language section of the file that has it (the
// language in use among them), each cut as uiText cuts it: what a text of
// the program's own was when another language was in use.
QStringList uiTextInEveryLanguage(const QString& key);
// The application folder with native separators and a trailing separator.
QString appFolder();

#endif
