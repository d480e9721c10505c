// The project database on a 288-port project: one operation that reads one
// value, with the schema checked once per file against the schema run on
// every operation; 1,000 changeovers read back into the tree and stored,
// against one query per changeover and one prepare per inserted row; the
// read-back also beside a plain read of its rows on an open connection.
#include "WidgetBenchMain.h"
#include "mainwindow/CChangoverTree.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/viewglobals.h"
#include "project/CChangoverCase.h"
#include "project/CChangoverMgr.h"
#include "project/CChangoverStore.h"
#include "project/CDataBaseProject.h"
#include "project/COutPutMgr.h"
#include "project/globals.h"
#include "wall/CScreenScene.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#ifdef VELMORA_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

const int kChangovers = 1000;

struct Project
{
    QTemporaryDir dir;
    std::unique_ptr<CMainWindow> window;
    int tiles = 0;
    QList<QVariantList> changovers;
    QList<QVariantList> attributes;

    Project()
    {
        g_appDir = dir.path() + QLatin1Char('/');
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../velmora.ini"),
                    dir.filePath(QStringLiteral("velmora.ini")));
        g_dbPath = dir.filePath(QStringLiteral("show.db"));
        g_nPorts = 288;
        g_machineType = QStringLiteral("KORVA-NEX288288");
        window = std::make_unique<CMainWindow>();
        g_mainWindow = window.get();
        window->showMainWindow();
        {
            CDataBaseProject db(g_dbPath);
            db.recordMachineType(g_machineType);
        }
    }
    // Every changeover holds `tiles` outputs of the wall.
    void makeRows(int perChangover)
    {
        if (tiles == perChangover && !changovers.isEmpty())
            return;
        tiles = perChangover;
        changovers.clear();
        attributes.clear();
        for (int c = 1; c <= kChangovers; ++c) {
            const QString name = QStringLiteral("Changeover %1 evening").arg(c);
            changovers.append({c, name, QStringLiteral("2")});
            for (int t = 1; t <= tiles; ++t)
                attributes.append({attributes.size() + 1, name, 4, 4, 150, 100, t, QStringLiteral("Screen %1").arg(t),
                                   QStringLiteral("0,100,180"), 150.0 * ((t - 1) % 4), 100.0 * ((t - 1) / 4),
                                   (c + t) % 288 + 1});
        }
    }
    void storeRows(int perChangover)
    {
        makeRows(perChangover);
        CDataBaseProject db(g_dbPath);
        CChangoverStore::storeChangovers(db, changovers, attributes);
    }
    // The changeover output rows in the file; -1 when they cannot be counted.
    int storedRowCount()
    {
        CDataBaseProject db(g_dbPath);
        if (!db.m_pQuery->exec(QStringLiteral("SELECT COUNT(*) FROM CChangOverAttribute")) || !db.m_pQuery->next())
            return -1;
        return db.m_pQuery->value(0).toInt();
    }
    void freshTree()
    {
        delete g_changoverTree;
        g_changoverTree = new CChangoverTree;
        // Never destroyed: its folder ends with the run.
        benchTeardown().push_back([this] { dir.remove(); });
    }
};

Project& project()
{
    // Never destroyed: a static would go after main's application object.
    static Project* p = new Project;
    return *p;
}

void BM_Operation(benchmark::State& state)
{
    project();
    for (auto _ : state) {
        CDataBaseProject db(g_dbPath);
        if (db.getMachineType() != g_machineType)
            state.SkipWithError("model not read");
    }
}
BENCHMARK(BM_Operation)->Unit(benchmark::kMicrosecond);

// Reference: what every operation cost while it ran the schema each time.
void BM_Operation_SchemaEveryTime(benchmark::State& state)
{
    project();
    for (auto _ : state) {
        CDataBaseProject db(g_dbPath);
        db.m_db.transaction();
        db.createTables();
        if (db.getMachineType() != g_machineType)
            state.SkipWithError("model not read");
    }
}
BENCHMARK(BM_Operation_SchemaEveryTime)->Unit(benchmark::kMicrosecond);

void BM_ChangoverReadBack1000(benchmark::State& state)
{
    Project& p = project();
    p.storeRows(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        p.freshTree();
        state.ResumeTiming();
        if (!g_changoverTree->loadFromDb() || g_changoverMgr->m_items.size() != kChangovers)
            state.SkipWithError("changeovers not read back");
        const CChangoverCase* last = g_changoverMgr->caseFor(g_changoverMgr->m_items.last());
        if (!last || last->m_outputPorts.size() != p.tiles)
            state.SkipWithError("outputs not read back");
    }
    state.counters["tiles"] = p.tiles;
}
BENCHMARK(BM_ChangoverReadBack1000)->Arg(16)->Arg(288)->Unit(benchmark::kMillisecond);

// Reference: the rows the read-back needs, fetched as it did before, one
// query per changeover (nothing built from them). At 288 tiles each of the
// 1,000 queries scans the 288,000 output rows: about a minute a run, most
// of the binary's five minutes.
void BM_ChangoverReadBack1000_QueryPerChangover(benchmark::State& state)
{
    Project& p = project();
    p.storeRows(int(state.range(0)));
    for (auto _ : state) {
        CDataBaseProject db(g_dbPath);
        const auto heads = CChangoverStore::changoverRows(db);
        int rows = 0;
        for (const QVariantList& head : *heads)
            rows += CChangoverStore::changoverAttributeRows(db, head.value(1).toString())->size();
        if (rows != p.attributes.size())
            state.SkipWithError("rows not read");
    }
}
BENCHMARK(BM_ChangoverReadBack1000_QueryPerChangover)->Arg(16)->Arg(288)->Unit(benchmark::kMillisecond);

#ifdef VELMORA_BENCH_SQLITE
// The floor: the same rows read through the plain SQLite library on a
// connection opened once, one statement per table, every column as text.
void BM_ChangoverReadBack1000_PlainSqlite(benchmark::State& state)
{
    Project& p = project();
    p.storeRows(int(state.range(0)));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("the file was not opened");
        return;
    }
    const char* statements[2] = {"SELECT cco_ID, cco_Item, cco_Type FROM CChangOver",
                                 "SELECT ccoa_Item, ccoa_Row, ccoa_Column, ccoa_Width, ccoa_Height, ccoa_Port, "
                                 "ccoa_Name, ccoa_Color, ccoa_Rx, ccoa_Ry, ccoa_In FROM CChangOverAttribute "
                                 "ORDER BY ccoa_ID"};
    long rows[2] = {0, 0};
    qint64 bytes = 0;
    for (auto _ : state) {
        for (int t = 0; t < 2; ++t) {
            rows[t] = 0;
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, statements[t], -1, &statement, nullptr);
            while (statement && sqlite3_step(statement) == SQLITE_ROW) {
                ++rows[t];
                for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                    bytes += sqlite3_column_bytes(statement, c);
                }
            }
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(db);
    if (rows[0] != kChangovers || rows[1] != p.attributes.size() || bytes == 0)
        state.SkipWithError("rows not read");
}
BENCHMARK(BM_ChangoverReadBack1000_PlainSqlite)->Arg(16)->Arg(288)->Unit(benchmark::kMillisecond);
#endif

// The tree's store of 1,000 read-back changeovers.
void BM_ChangoverStore1000(benchmark::State& state)
{
    Project& p = project();
    p.storeRows(int(state.range(0)));
    p.freshTree();
    g_changoverTree->loadFromDb();
    for (auto _ : state) {
        if (!g_changoverTree->saveToDb())
            state.SkipWithError("not stored");
    }
    if (p.storedRowCount() != p.attributes.size())
        state.SkipWithError("wrong row count");
}
BENCHMARK(BM_ChangoverStore1000)->Arg(16)->Arg(288)->Unit(benchmark::kMillisecond);

// Reference: the same rows in one transaction, each insert prepared anew,
// over the tables and rows the tree's store would replace.
void BM_ChangoverStore1000_PrepareEveryRow(benchmark::State& state)
{
    Project& p = project();
    p.storeRows(int(state.range(0)));
    for (auto _ : state) {
        CDataBaseProject db(g_dbPath);
        bool ok = db.transaction() && db.run(QStringLiteral("DELETE FROM CChangOverAttribute"))
            && db.run(QStringLiteral("DELETE FROM CChangOver"));
        for (const QVariantList& row : p.attributes)
            ok = ok
                && db.run(QStringLiteral("INSERT INTO CChangOverAttribute (ccoa_ID, ccoa_Item, ccoa_Row, ccoa_Column, "
                                         "ccoa_Width, ccoa_Height, ccoa_Port, ccoa_Name, ccoa_Color, ccoa_Rx, ccoa_Ry, "
                                         "ccoa_In) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          row);
        for (const QVariantList& row : p.changovers)
            ok = ok && db.run(QStringLiteral("INSERT INTO CChangOver (cco_ID, cco_Item, cco_Type) VALUES (?, ?, ?)"), row);
        if (!db.finish(ok))
            state.SkipWithError("not stored");
    }
    if (p.storedRowCount() != p.attributes.size())
        state.SkipWithError("wrong row count");
}
BENCHMARK(BM_ChangoverStore1000_PrepareEveryRow)->Arg(16)->Arg(288)->Unit(benchmark::kMillisecond);

} // namespace

VELMORA_WIDGET_BENCHMARK_MAIN()
