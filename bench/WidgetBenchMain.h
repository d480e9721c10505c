#ifndef WIDGETBENCHMAIN_H
#define WIDGETBENCHMAIN_H

#include "link/CMacCode.h"
#include "project/CModalSeam.h"
#include "project/CModelWiring.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>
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

// The main of a benchmark that needs widgets: offscreen unless a platform is
// given, the command builders registered, the layers joined as in the program.
#define VELMORA_WIDGET_BENCHMARK_MAIN()                                        \
    int main(int argc, char** argv)                                            \
    {                                                                          \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                    \
            qputenv("QT_QPA_PLATFORM", "offscreen");                           \
        QApplication app(argc, argv);                                          \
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
