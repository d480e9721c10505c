// Opening the trees of a 288-port project with 1,000 modes and 1,000
// partitions: the mode tree and the partition tree read their rows, make
// their items and the main window paints them. Beside it, in the same run,
// the same number of plain items added to the same trees, first with one
// icon per tree (the floor), then with an icon read from the resources for
// every item.
#include "WidgetBenchMain.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "mainwindow/viewglobals.h"
#include "project/CDataBaseProject.h"
#include "project/CModalSeam.h"
#include "project/globals.h"

#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

constexpr int kModes = 1000;
constexpr int kPartitions = 1000;

struct Project
{
    QTemporaryDir dir;

    Project()
    {
        useBenchProject(dir, QStringLiteral("trees.db"));
        // Never destroyed: its folder ends with the run.
        benchTeardown().push_back([this] { dir.remove(); });
        CDataBaseProject db(g_dbPath);
        CDataBaseProject::Query* q = db.m_pQuery;
        db.transaction();
        q->prepare(QStringLiteral("INSERT INTO CExerciseData (ced_ID, ced_Name, ced_Scale) VALUES (?, ?, 150)"));
        for (int i = 1; i <= kModes; ++i) {
            q->addBindValue(i);
            q->addBindValue(QStringLiteral("Mode %1").arg(i));
            q->exec();
        }
        q->prepare(QStringLiteral("INSERT INTO CSaveProject (csp_Item, csp_NumIn, csp_ListID, csp_Color, csp_Type) "
                                  "VALUES (?, ?, ?, '0,100,180', 1)"));
        for (int i = 1; i <= kPartitions; ++i) {
            q->addBindValue(QStringLiteral("Partition %1").arg(i));
            q->addBindValue(i % 288 + 1);
            q->addBindValue(QStringLiteral("%1,%2,").arg(i % 288 + 1).arg((i + 1) % 288 + 1));
            q->exec();
        }
        q->finish();
        db.commit();
    }
};

Project& project()
{
    // Never destroyed: it outlives the benchmarks, not the application.
    static Project* p = new Project;
    return *p;
}

// One opening: a fresh main window, fill() makes the trees' items, then the
// window is shown and painted. The items are counted afterwards.
void openTrees(benchmark::State& state, const std::function<void()>& fill)
{
    project();
    for (auto _ : state) {
        auto window = std::make_unique<CMainWindow>();
        g_mainWindow = window.get();
        window->resize(1024, 768);
        QElapsedTimer timer;
        timer.start();
        fill();
        window->show();
        const QPixmap painted = window->grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(painted.cacheKey());
        const int modes = g_combineTree->topLevelItemCount() - 1;
        const int partitions = g_saveOutputProgram->m_pRoot->childCount();
        if (modes != kModes || partitions != kPartitions)
            state.SkipWithError("the trees do not hold every mode and partition");
        g_mainWindow = nullptr;
        window.reset();
    }
}

void BM_OpenModesAndPartitions(benchmark::State& state)
{
    openTrees(state, [] {
        g_combineTree->loadModes();
        g_saveOutputProgram->loadFromDb();
    });
}

// Plain items in both trees; each gets icon(i).
void addPlainItems(const std::function<QIcon(int)>& icon)
{
    for (int i = 1; i <= kModes; ++i) {
        auto* item = new QTreeWidgetItem(g_combineTree, QStringList{QStringLiteral("Mode %1").arg(i)});
        item->setIcon(0, icon(i));
    }
    for (int i = 1; i <= kPartitions; ++i) {
        auto* item = new QTreeWidgetItem(g_saveOutputProgram->m_pRoot, QStringList{QStringLiteral("Partition %1").arg(i)});
        item->setIcon(0, icon(i));
    }
    g_saveOutputProgram->expandItem(g_saveOutputProgram->m_pRoot);
}

void BM_ReferenceOneIconPerTree(benchmark::State& state)
{
    openTrees(state, [] {
        const QIcon shared(QStringLiteral(":/image/50.png"));
        addPlainItems([&](int) { return shared; });
    });
}

void BM_ReferenceIconPerItem(benchmark::State& state)
{
    openTrees(state, [] { addPlainItems([](int) { return QIcon(QStringLiteral(":/image/50.png")); }); });
}

} // namespace

BENCHMARK(BM_OpenModesAndPartitions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReferenceOneIconPerTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReferenceIconPerItem)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

VELMORA_WIDGET_BENCHMARK_MAIN()
