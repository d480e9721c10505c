#include "project/CDlgStartSet.h"
#include "project/CLogRules.h"
#include "link/CDescriptorHeadroom.h"
#include "link/CMacCode.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/CScreenFit.h"
#include "project/CModalSeam.h"
#include "project/CModelWiring.h"
#include "project/CUnlockPassword.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char* argv[])
{
    // As servers do: the limit a desktop session starts programs with is
    // far below what the system allows them.
    CDescriptorHeadroom::raiseSoftLimit();
    QApplication app(argc, argv);
#ifdef NDEBUG
    // The debug lines are for developers: a release program shows them only
    // when QT_LOGGING_RULES asks for them.
    CLogRules::quietDebug();
#endif
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The layers meet here: the views answer the models' questions, the
    // models take the links' replies.
    CModalSeam::install();
    CScreenFit::install();
    CModelWiring::connectLinks();
    initLanguage();
    initProjectDir();
    CUnlockPassword::reportMissingDefault(nullptr);
    registerMacCodes();

    CMainWindow window;
    g_mainWindow = &window;
    window.applyWindowLook();

    // The start dialog's OK opens the chosen project (CProjectOpener) and
    // shows the window; left otherwise, nothing is opened.
    g_dlgStartSet = new CDlgStartSet;
    if (g_dlgStartSet->exec() == 0) {
        g_mainWindow = nullptr;
        return 1;
    }
    const int result = app.exec();
    g_mainWindow = nullptr;
    return result;
}
