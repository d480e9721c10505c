// The links and models on their own: this executable links them and the
// simulator, no view. Device reports reach the models once the links are
// wired to them, the models' questions go to whoever answers them, and Qt
// Widgets is never loaded.
#include "LinkSupport.h"

#include "link/CLinks.h"
#include "link/CMacCode.h"
#include "project/CCombineCase.h"
#include "project/CDataBaseProject.h"
#include "project/CDropTargets.h"
#include "project/CInputMgr.h"
#include "project/CModalAsker.h"
#include "project/CModeApplier.h"
#include "project/CModeStore.h"
#include "project/CModelWiring.h"
#include "project/CMonitorMgr.h"
#include "project/COutPutMgr.h"
#include "project/CScreenState.h"
#include "project/CProjectFile.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/globals.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <link.h>

#include <memory>
#include <vector>

namespace {

// Called by dl_iterate_phdr once for each loaded shared object; data is the QStringList that
// widgetsNeverLoaded passes in, so the cast holds only for that caller.
int collectQtLibraries(dl_phdr_info* info, size_t, void* data)
{
    // dlpi_name holds a path, so only its last part is compared with the prefix:
    // /usr/lib/libQt5Core.so.5 is kept as libQt5Core.so.5.
    const QString name = QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).fileName();
    if (name.startsWith(QLatin1String("libQt")))
        static_cast<QStringList*>(data)->append(name);
    // Zero lets the walk go on; any other value would end it at this library and leave the list
    // incomplete.
    return 0;
}

// Turns the replies a client passes on into short texts a test can wait for. Heartbeat replies
// leave no trace, so they can't disturb the list.
class RecordingHook : public CReplySink
{
public:
    // In order of arrival. A routing report is kept as "sw", input, output; a card list only as
    // "in" or "out", without its content.
    QStringList events;
    void heartbeatReply() override {}
    void switchReport(int input, int output) override { events << QStringLiteral("sw %1 %2").arg(input).arg(output); }
    void inputCardTypes(const char*) override { events << QStringLiteral("in"); }
    void outputCardTypes(const char*) override { events << QStringLiteral("out"); }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, which the last test relies on. A
// slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class TestModelLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerMacCodes();
        // The same 16 outputs that cleanup goes through.
        g_nPorts = 16;
    }

    // Runs after every test and every data row, even when a failed check made the test return
    // early. The links and managers are global, so whatever a test leaves in them would reach the
    // next one.
    void cleanup()
    {
        resetLinks();
        // The handler set in modelQuestionsNeedNoView refers to a local list of that test and must
        // not outlive it.
        CModalAsker::setHandler({});
        // Outputs count from 1, and input 0 stands for no routing. The routing is held in two
        // places, so both are set back.
        for (int output = 1; output <= 16; ++output) {
            RoutingFixture::route(0, output);
            g_monitorMgr->setInputOfOutput(0, output);
        }
        // A list left over from an earlier test would end the wait for {1, 2} at once, without any
        // reply from the device.
        g_inputMgr->m_inCardTypes.clear();
        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchAudioVideo;
    }

    // A routing through the links, the device's reports into the routing
    // tables, a card list into the input model.
    void reportsReachTheModels()
    {
        CDeviceSimulator sim(QStringLiteral("KORVA-NEX1616"));
        // Set before the board types are asked for below. The first text is the input side, one
        // character per card: "12" must end up as {1, 2}.
        sim.setCardTypes("12", "45");
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(linkUp(sim, client));

        CLinks::sendRouting(COutPutMgr::SwitchVideo, 3, {5, 6});
        QVERIFY(sim.waitForCommands(2, 5000));
        // One command covers both outputs: input 3, the letter, then the outputs split by commas
        // and closed by a dot.
        QVERIFY(sim.commands().contains("3V5,6."));
        // The reports come in through the event loop, which qWaitFor keeps running. Both outputs
        // are in the condition because one may be updated before the other.
        QVERIFY(QTest::qWaitFor([] { return g_outPutMgr->inputOfOutput(5) == 3 && g_outPutMgr->inputOfOutput(6) == 3; },
                                5000));
        // The monitor manager keeps its own table, which the same report has to fill.
        QCOMPARE(g_monitorMgr->inputOfOutput(6), 3);

        g_tcpClientMgr->sendSearchBoardType();
        QVERIFY(QTest::qWaitFor([] { return g_inputMgr->m_inCardTypes == QList<int>({1, 2}); }, 5000));
    }

    // Unwired, the links run alone: the reports reach a client's hook, not
    // the models, and the close-port command carries no switch type.
    void linksRunWithoutModels_data()
    {
        QTest::addColumn<bool>("wired");
        QTest::addColumn<QByteArray>("closePort");
        QTest::newRow("wired") << true << QByteArray("0A7.");
        QTest::newRow("alone") << false << QByteArray("07.");
    }

    // Both rows take the same steps and the hook must hear the report in both; only what the
    // models know and the bytes of the close-port command differ.
    void linksRunWithoutModels()
    {
        QFETCH(bool, wired);
        QFETCH(QByteArray, closePort);
        CDeviceSimulator sim(QStringLiteral("KORVA-NEX1616"));
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(linkUp(sim, client));
        // Cut only once the link is up, so both rows start from the same connection.
        if (!wired)
            CModelWiring::disconnectLinks();
        RecordingHook hook;
        client->setReplyHook(&hook);

        sim.inject(CDeviceSimulator::routingReport("V", 9, 4, false));
        // The hook's entry shows that the report has arrived. Without this wait, the 0 expected in
        // the unwired row would hold simply because nothing had come in yet.
        QVERIFY(QTest::qWaitFor([&] { return hook.events.contains(QStringLiteral("sw 9 4")); }, 5000));
        QCOMPARE(g_outPutMgr->inputOfOutput(4), wired ? 9 : 0);

        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchVideo;
        // The comparison below is with everything received, so bytes from before the command have
        // to go first.
        sim.clearReceived();
        g_tcpClientMgr->sendClosePort(7);
        // Waits for as many bytes as the row expects, four for "0A7." and three for "07.", then
        // compares them exactly.
        QVERIFY(sim.waitForReceived(closePort.size(), 5000));
        QCOMPARE(sim.received(), closePort);
        // The hook lives on this function's stack, so the client must let go of it before the
        // return.
        client->setReplyHook(nullptr);
        // The wiring is shared by the whole executable, and the later tests need it.
        CModelWiring::connectLinks();
    }

    // A model's question goes to the installed handler; with none it is
    // answered with nothing at once.
    void modelQuestionsNeedNoView()
    {
        // Refused without UI texts too: a missing text is no consent.
        QVERIFY(!CProjectFile::confirmName(nullptr, QStringLiteral("../up")));
        // Loaded only after the check above, which has to run without texts. The title compared
        // below comes with them.
        QVERIFY(loadLanguage(QStringLiteral(VELMORA_SOURCE_DIR "/resources/language.ini")));

        QList<CModalAsker::Question> asked;
        // Notes each question and gives back a default reply, which counts as no consent, so the
        // refused name stays refused.
        CModalAsker::setHandler([&](const CModalAsker::Question& q) {
            asked << q;
            return CModalAsker::Reply();
        });
        QVERIFY(!CProjectFile::confirmName(nullptr, QStringLiteral("../up")));
        // A failed comparison returns from the test, so asked[0] is read only when there is one
        // question.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, CModalAsker::Warning);
        QCOMPARE(asked[0].title, QStringLiteral("Project Name"));
        QVERIFY(CProjectFile::confirmName(nullptr, QStringLiteral("Hall A")));
        // Still one: an acceptable name is confirmed without asking.
        QCOMPARE(asked.size(), 1);
    }

    // A mode is applied with no view: the partition table gets its
    // partitions, the routing of its tiles goes to the device, and what the
    // views must show is announced. Locked or unreadable, nothing changes.
    void modeAppliedByTheModels_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QStringList>("partitions");
        QTest::addColumn<QByteArray>("sent");
        // Two tiles on input 5 become one command for outputs 3 and 4. The scene text holds the
        // mode's name, its number of tile rows and the zoom.
        QTest::newRow("applied") << "M" << false << true
                                 << QStringList{"partitions P", "scene M 2 200", "applied M"} << QStringList{"P"}
                                 << QByteArray("5B3,4.");
        QTest::newRow("locked") << "M" << true << false << QStringList{"locked"} << QStringList() << QByteArray();
        // Only M is ever stored, so looking up N finds no mode in an otherwise readable project.
        QTest::newRow("unknown mode") << "N" << false << false << QStringList{"failed"} << QStringList()
                                      << QByteArray();
    }

    // Stores mode M in a fresh project, applies the row's mode, then compares four results: the
    // return value, the signals in their order, the partition table and the bytes sent to the
    // device.
    void modeAppliedByTheModels()
    {
        QFETCH(QString, mode);
        QFETCH(bool, locked);
        QFETCH(bool, applied);
        QFETCH(QStringList, told);
        QFETCH(QStringList, partitions);
        QFETCH(QByteArray, sent);
        QTemporaryDir dir;
        g_dbPath = dir.filePath(QStringLiteral("project.db"));
        {
            // The inner block ends this database object before the applier works on the same
            // project.
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.transaction());
            QVERIFY(CModeStore::writeModeRow(db, QStringLiteral("M"), 200, true));
            QList<CModeStore::SceneRow> tiles;
            for (int port : {3, 4}) {
                CModeStore::SceneRow tile;
                tile.name = QStringLiteral("Out %1").arg(port);
                tile.port = port;
                tile.width = 200;
                tile.height = 100;
                // Side by side: port 3 at x 0 and port 4 at x 200, just one tile width apart.
                tile.x = 200 * (port - 3);
                tile.rows = 1;
                tile.columns = 2;
                tile.input = 5;
                tiles << tile;
            }
            QVERIFY(CModeStore::writeScene(db, QStringLiteral("M"), tiles));
            CModeStore::PartitionRow partition;
            partition.item = QStringLiteral("P");
            partition.listId = QStringLiteral("3,4,");
            partition.color = QStringLiteral("0,100,180");
            QVERIFY(CModeStore::writePartitions(db, QStringLiteral("M"), {partition}));
            QVERIFY(db.finish(true));
        }
        CDeviceSimulator sim(QStringLiteral("KORVA-NEX1616"));
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(linkUp(sim, client));
        // Drops what bringing the link up has sent, so only bytes caused by apply are left to
        // compare.
        sim.clearReceived();

        QStringList heard;
        CModeApplier* applier = CModeApplier::instance();
        // The applier is a shared instance and these lambdas refer to the local list, so the
        // connections are kept in order to be cut by hand.
        const QList<QMetaObject::Connection> connections {
            connect(applier, &CModeApplier::lockRefused, [&] { heard << QStringLiteral("locked"); }),
            connect(applier, &CModeApplier::failed, [&](const QString&) { heard << QStringLiteral("failed"); }),
            connect(applier, &CModeApplier::partitionsRestored,
                    [&](const QList<CPartitionStore::Row>& rows) {
                        // One entry per partition; an empty list would leave no trace in heard.
                        for (const CPartitionStore::Row& row : rows)
                            heard << QStringLiteral("partitions ") + row.name;
                    }),
            connect(applier, &CModeApplier::sceneRowsRead,
                    [&](CCombineCase* m, const QList<CModeStore::SceneRow>& rows, int zoom) {
                        heard << QStringLiteral("scene %1 %2 %3").arg(m->m_strName).arg(rows.size()).arg(zoom);
                    }),
            connect(applier, &CModeApplier::modeApplied, [&](const QString& name) { heard << "applied " + name; }),
        };
        CCombineCase combine;
        combine.m_strName = mode;
        CScreenState::instance()->setLocked(locked);
        const bool ok = applier->apply(&combine);
        // Unlocked and disconnected before the first comparison, since a failing one returns at
        // once and would leave the lock and the lambdas behind.
        CScreenState::instance()->setLocked(false);
        for (const QMetaObject::Connection& c : connections)
            disconnect(c);

        QCOMPARE(ok, applied);
        QCOMPARE(heard, told);
        QStringList stored;
        {
            // Read back from the project through a new object, so the check sees what was stored,
            // not what the signals said.
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.m_pQuery->exec(QStringLiteral("SELECT csp_Item FROM CSaveProject")));
            while (db.m_pQuery->next())
                stored << db.m_pQuery->value(0).toString();
        }
        QCOMPARE(stored, partitions);
        // Nothing sent can't be waited for. The marker goes out after the commands, so once it
        // arrives, the bytes before it are all there were, even when none are expected.
        QVERIFY(sendMarker(sim));
        QCOMPARE(receivedBeforeMarker(sim), sent);
        // The temporary directory is deleted on return, so the global path must not go on pointing
        // into it.
        g_dbPath.clear();
    }

    // The outputs an input's drop goes to, from the tile, the selection,
    // the select modes and the partitions, with no scene.
    void dropTargets_data()
    {
        using Ports = QList<int>;
        // The tile the input is dropped on. Selected holds ports in selection order, stacked the
        // same tiles from the scene's stacking order; the rows give them different orders to show
        // which one decides the result.
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("how");  // "drop", "double-click", "select all", "select none"
        QTest::addColumn<Ports>("selected");
        QTest::addColumn<Ports>("stacked");
        QTest::addColumn<QList<Ports>>("partitions");
        QTest::addColumn<Ports>("outputs");
        const QList<Ports> none;
        const QList<Ports> p456 {{4, 5, 6}};
        QTest::newRow("nothing selected") << 5 << "drop" << Ports() << Ports() << none << Ports();
        // With a single tile selected, a plain drop goes to the tile under it, 5, while a
        // double-click in the next row stays with the selected 9.
        QTest::newRow("another tile selected") << 5 << "drop" << Ports{9} << Ports{9} << none << Ports{5};
        QTest::newRow("double-click: the selected tile") << 5 << "double-click" << Ports{9} << Ports{9} << none
                                                         << Ports{9};
        QTest::newRow("several in selection order") << 5 << "drop" << Ports{7, 2, 8} << Ports{8, 7, 2} << none
                                                    << Ports{7, 2, 8};
        // Port 0 marks the item that is no tile and is left out; 2 and 8 keep their selection
        // order, where stacking order would give 8, 2.
        QTest::newRow("an item that is no tile") << 5 << "drop" << Ports{2, 0, 8} << Ports{8, 2} << none
                                                 << Ports{2, 8};
        // Select all ignores both the drop port and its partition: 5 lies in {4, 5, 6}, yet the
        // result is just the stacked tiles.
        QTest::newRow("select all in stacking order") << 5 << "select all" << Ports{1, 2, 3} << Ports{3, 2, 1}
                                                      << p456 << Ports{3, 2, 1};
        QTest::newRow("select all, nothing selected") << 5 << "select all" << Ports() << Ports() << none << Ports();
        QTest::newRow("select none") << 5 << "select none" << Ports{2, 7} << Ports{7, 2} << none << Ports();
        // A single selected tile widens to its whole partition, so a drop on 5 reaches 4, 5 and 6.
        QTest::newRow("dropped on a partition's tile") << 5 << "drop" << Ports{5} << Ports{5} << p456
                                                       << Ports{4, 5, 6};
        QTest::newRow("dropped on another of its tiles") << 4 << "drop" << Ports{5} << Ports{5} << p456
                                                         << Ports{4, 5, 6};
        QTest::newRow("dropped outside the partition") << 9 << "drop" << Ports{5} << Ports{5} << p456 << Ports{9};
        // A double-click doesn't widen to the partition; it stays with the selected 5, though 4
        // was hit.
        QTest::newRow("double-click in a partition") << 4 << "double-click" << Ports{5} << Ports{5} << p456
                                                     << Ports{5};
        // With several selected, the partition adds nothing: 4 and 6 stay out. It only orders its
        // own tiles, so 7, 5 becomes 5, 7, after 12, which belongs to none.
        QTest::newRow("partition's selected tiles together")
            << 5 << "drop" << Ports{12, 7, 5} << Ports{12, 7, 5} << QList<Ports>{{4, 5, 6, 7}} << Ports{12, 5, 7};
        // Each partition contributes its selected tiles: {1, 2} gives 2 and {2, 3} gives 2, 3. The
        // repeated 2 is kept.
        QTest::newRow("an output in two partitions")
            << 2 << "drop" << Ports{2, 3} << Ports{3, 2} << QList<Ports>{{1, 2}, {2, 3}} << Ports{2, 2, 3};
    }

    void dropTargets()
    {
        QFETCH(int, port);
        QFETCH(QString, how);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, stacked);
        QFETCH(QList<QList<int>>, partitions);
        QFETCH(QList<int>, outputs);
        CDropTargets::Drop drop;
        drop.port = port;
        // A plain "drop" matches none of the three texts and leaves all these flags false.
        drop.doubleClick = how == QLatin1String("double-click");
        drop.selectAll = how == QLatin1String("select all");
        drop.selectNone = how == QLatin1String("select none");
        drop.selected = selected;
        drop.stacked = stacked;
        // Owns the partitions while the registry holds bare pointers to them. Each is allocated on
        // its own, so the pointers stay valid when the vector grows.
        std::vector<std::unique_ptr<CSaveOutputProgramChild>> owned;
        QList<CSaveOutputProgramChild*> registry;
        for (const QList<int>& ports : qAsConst(partitions)) {
            owned.push_back(std::make_unique<CSaveOutputProgramChild>());
            owned.back()->m_outputs = ports;
            registry << owned.back().get();
        }
        QCOMPARE(CDropTargets::outputsOf(drop, registry), outputs);
    }

    // Last: nothing above ever brought in Qt Widgets.
    void widgetsNeverLoaded()
    {
        QStringList loaded;
        dl_iterate_phdr(collectQtLibraries, &loaded);
        // Shows that the walk finds Qt libraries at all; with an empty list, the check for Widgets
        // below would pass without proving anything.
        QVERIFY(!loaded.filter(QStringLiteral("libQt5Network")).isEmpty());
        QVERIFY2(loaded.filter(QStringLiteral("libQt5Widgets")).isEmpty(), qPrintable(loaded.join(QStringLiteral(", "))));
    }
};

// Runs on a QCoreApplication, which gives the sockets and waits their event loop without Qt Gui or
// Widgets; the usual QTEST_MAIN could bring in Widgets itself.
QTEST_GUILESS_MAIN(TestModelLayer)
#include "tst_modellayer.moc"
