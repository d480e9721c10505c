// Program-wide objects. The managers are made here by static initialisation,
// in this order, before main runs; none of them needs the application object.
#include "project/globals.h"

#include "project/CChangoverMgr.h"
#include "project/CCombineMgr.h"
#include "project/CInputMgr.h"
#include "project/CModalAsker.h"
#include "project/CMonitorMgr.h"
#include "project/COutPutMgr.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextCodec>

CInputMgr* g_inputMgr = new CInputMgr(nullptr);
// The TCP and the serial manager (defined with the links) come second and third.
static const bool s_linkManagersMade = (makeLinkManagers(), true);
CCombineMgr* g_combineMgr = new CCombineMgr(nullptr);
CMonitorMgr* g_monitorMgr = new CMonitorMgr(nullptr);
COutPutMgr* g_outPutMgr = new COutPutMgr(nullptr);
CChangoverMgr* g_changoverMgr = new CChangoverMgr(nullptr);
CSaveOutputProgramMgr* g_saveOutputProgramMgr = new CSaveOutputProgramMgr(nullptr);
CSaveOutputProgramGroup* g_saveOutputProgramGroup = new CSaveOutputProgramGroup(nullptr);
CSaveOutputProgramChild* g_saveOutputProgramChild = new CSaveOutputProgramChild(nullptr);

QString g_appDir;
QString g_projectDir;
QString g_dbPath;
QString g_importDir;
QString g_projectName;
QString g_machineType;
QString g_language;

QSettings* g_settings = nullptr;


QString appFolder()
{
    QString dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

bool loadLanguage(const QString& iniPath)
{
    // A second load (tests) replaces the first.
    delete g_settings;
    g_settings = new QSettings(iniPath, QSettings::IniFormat);
    g_settings->setIniCodec(QTextCodec::codecForName("gb2312"));
    g_language = g_settings->value(QStringLiteral("/default/language"), QStringLiteral("chinese")).toString();
    // Every lookup carries the name: a long one would cost at each caption.
    if (g_language.size() > kMaxLanguageNameLength) {
        qWarning("language.ini names a language of %d characters, more than %d: \"chinese\" is used",
                 int(g_language.size()), kMaxLanguageNameLength);
        g_language = QStringLiteral("chinese");
    }
    QFile file(iniPath);
    return QFileInfo(iniPath).isFile() && file.open(QIODevice::ReadOnly)
           && g_settings->status() == QSettings::NoError;
}

void initLanguage(const QString& iniPath)
{
    if (loadLanguage(iniPath))
        return;
    // The texts themselves are missing, so this one is fixed in the program.
    CModalAsker::warning(nullptr, QStringLiteral("Velmora"),
                        QCoreApplication::translate("Velmora",
                                                    "The UI text file\n%1\nis missing or cannot be read. "
                                                    "The program's labels and captions will be empty.")
                            .arg(QDir::toNativeSeparators(iniPath)));
}

void initLanguage()
{
    initLanguage(appFolder() + QStringLiteral("language.ini"));
}

void initProjectDir()
{
    g_appDir = appFolder();
    g_projectDir = g_appDir + QStringLiteral("Project");
    if (!g_projectDir.endsWith(QDir::separator()))
        g_projectDir += QDir::separator();
    QDir dir(g_projectDir);
    if (!dir.exists())
        QDir().mkdir(g_projectDir);
}

namespace {

// A message may be longer than a caption; both are cut on a whole character.
QString cutUiText(const QString& key, QString text)
{
    const int bound = key.startsWith(QLatin1String("/msg_")) ? kMaxUiMessageLength : kMaxUiTextLength;
    if (text.size() > bound) {
        int length = bound;
        if (text.at(length - 1).isHighSurrogate())
            --length;
        text.truncate(length);
    }
    return text;
}

} // namespace

QString uiText(const QString& key)
{
    if (!g_settings)
        return QString();
    return cutUiText(key, g_settings->value(g_language + key).toString());
}

QStringList uiTextInEveryLanguage(const QString& key)
{
    QStringList texts;
    if (!g_settings)
        return texts;
    const QStringList sections = g_settings->childGroups();
    for (const QString& section : sections) {
        const QString path = section + key;
        if (g_settings->contains(path))
            texts.append(cutUiText(key, g_settings->value(path).toString()));
    }
    return texts;
}
