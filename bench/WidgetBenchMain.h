#ifndef WIDGETBENCHMAIN_H
#define WIDGETBENCHMAIN_H

#include "../tests/CoreSupport.h"
#include "link/CMacCode.h"
#include "project/CModalSeam.h"
#include "project/CModelWiring.h"

#include "project/globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <unistd.h>
#include <vector>

// What a benchmark keeps across its runs (widgets, a fed console) and must
// let go while the application still exists: run after the last benchmark,
// newest first.
inline std::vector<std::function<void()>>& benchTeardown()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

inline void runBenchTeardown()
{
    std::vector<std::function<void()>>& steps = benchTeardown();
    while (!steps.empty()) {
        const std::function<void()> step = steps.back();
        steps.pop_back();
        step();
    }
}

// A 288-port project in dir: the application folder with its settings file
// (the default unlock password), the project file name, the model, and
// modal questions answered with nothing.
inline void useBenchProject(const QTemporaryDir& dir, const QString& dbName)
{
    g_appDir = dir.path() + QLatin1Char('/');
    QFile settings(dir.filePath(QStringLiteral("velmora.ini")));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[security]\ndefault_unlock_password=bench-project\n");
    settings.close();
    g_dbPath = dir.filePath(dbName);
    g_nPorts = 288;
    g_machineType = QStringLiteral("KORVA-NEX288288");
    CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
}

// Runs open(), which shows a modal dialog of type D and returns once it is
// closed, and calls answer() on the dialog once it is the active modal
// widget (polled at every turn of the dialog's loop). False when no such
// dialog was up.
template <typename D, typename Open, typename Answer> bool answerModalWhenUp(Open open, Answer answer)
{
    bool answered = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            if (!answered && dialog->isVisible()) {
                answered = true;
                poll.stop();
                answer(dialog);
            }
        }
    });
    poll.start();
    open();
    poll.stop();
    return answered;
}

// The main of a benchmark that needs widgets: offscreen unless a platform is
// given, the texts of the build folder loaded, the command builders
// registered, the layers joined as in the program.
#define VELMORA_WIDGET_BENCHMARK_MAIN()                                        \
    int main(int argc, char** argv)                                            \
    {                                                                          \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                    \
            qputenv("QT_QPA_PLATFORM", "offscreen");                           \
        QApplication app(argc, argv);                                          \
        loadLanguage(QCoreApplication::applicationDirPath()                    \
                     + QStringLiteral("/../language.ini"));                    \
        registerMacCodes();                                                    \
        CModalSeam::install();                                                 \
        CModelWiring::connectLinks();                                          \
        benchmark::Initialize(&argc, argv);                                    \
        benchmark::RunSpecifiedBenchmarks();                                   \
        benchmark::Shutdown();                                                 \
        runBenchTeardown();                                                    \
        return 0;                                                              \
    }

#endif
