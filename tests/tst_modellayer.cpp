// The links and models on their own: this executable links them and the
// simulator, no view. Device reports reach the models once the links are
// wired to them, the models' questions go to whoever answers them, and Qt
// Widgets is never loaded.
#include "LinkSupport.h"

#include "link/CLinks.h"
#include "link/CMacCode.h"
#include "project/CInputMgr.h"
#include "project/CModalAsker.h"
#include "project/CModelWiring.h"
#include "project/CMonitorMgr.h"
#include "project/COutPutMgr.h"
#include "project/CProjectFile.h"
#include "project/globals.h"

#include <QFileInfo>
#include <QtTest>

#include <link.h>

namespace {

int collectQtLibraries(dl_phdr_info* info, size_t, void* data)
{
    const QString name = QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).fileName();
    if (name.startsWith(QLatin1String("libQt")))
        static_cast<QStringList*>(data)->append(name);
    return 0;
}

class RecordingHook : public CReplySink
{
public:
    QStringList events;
    void heartbeatReply() override {}
    void switchReport(int input, int output) override { events << QStringLiteral("sw %1 %2").arg(input).arg(output); }
    void inputCardTypes(const char*) override { events << QStringLiteral("in"); }
    void outputCardTypes(const char*) override { events << QStringLiteral("out"); }
};

} // namespace

class TestModelLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerMacCodes();
        g_nPorts = 16;
    }

    void cleanup()
    {
        resetLinks();
        CModalAsker::setHandler({});
        for (int output = 1; output <= 16; ++output) {
            g_outPutMgr->setInputOfOutput(0, output);
            g_monitorMgr->setInputOfOutput(0, output);
        }
        g_inputMgr->m_inCardTypes.clear();
        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchAudioVideo;
    }

    // A routing through the links, the device's reports into the routing
    // tables, a card list into the input model.
    void reportsReachTheModels()
    {
        CDeviceSimulator sim(QStringLiteral("KORVA-NEX1616"));
        sim.setCardTypes("12", "45");
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(linkUp(sim, client));

        CLinks::sendRouting(COutPutMgr::SwitchVideo, 3, {5, 6});
        QVERIFY(sim.waitForCommands(2, 5000));
        QVERIFY(sim.commands().contains("3V5,6."));
        QVERIFY(QTest::qWaitFor([] { return g_outPutMgr->inputOfOutput(5) == 3 && g_outPutMgr->inputOfOutput(6) == 3; },
                                5000));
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

    void linksRunWithoutModels()
    {
        QFETCH(bool, wired);
        QFETCH(QByteArray, closePort);
        CDeviceSimulator sim(QStringLiteral("KORVA-NEX1616"));
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(linkUp(sim, client));
        if (!wired)
            CModelWiring::disconnectLinks();
        RecordingHook hook;
        client->setReplyHook(&hook);

        sim.inject(CDeviceSimulator::routingReport("V", 9, 4, false));
        QVERIFY(QTest::qWaitFor([&] { return hook.events.contains(QStringLiteral("sw 9 4")); }, 5000));
        QCOMPARE(g_outPutMgr->inputOfOutput(4), wired ? 9 : 0);

        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchVideo;
        sim.clearReceived();
        g_tcpClientMgr->sendClosePort(7);
        QVERIFY(sim.waitForReceived(closePort.size(), 5000));
        QCOMPARE(sim.received(), closePort);
        client->setReplyHook(nullptr);
        CModelWiring::connectLinks();
    }

    // A model's question goes to the installed handler; with none it is
    // answered with nothing at once.
    void modelQuestionsNeedNoView()
    {
        // Refused without UI texts too: a missing text is no consent.
        QVERIFY(!CProjectFile::confirmName(nullptr, QStringLiteral("../up")));
        QVERIFY(loadLanguage(QStringLiteral(VELMORA_SOURCE_DIR "/resources/language.ini")));

        QList<CModalAsker::Question> asked;
        CModalAsker::setHandler([&](const CModalAsker::Question& q) {
            asked << q;
            return CModalAsker::Reply();
        });
        QVERIFY(!CProjectFile::confirmName(nullptr, QStringLiteral("../up")));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, CModalAsker::Warning);
        QCOMPARE(asked[0].title, QStringLiteral("Project Name"));
        QVERIFY(CProjectFile::confirmName(nullptr, QStringLiteral("Hall A")));
        QCOMPARE(asked.size(), 1);
    }

    // Last: nothing above ever brought in Qt Widgets.
    void widgetsNeverLoaded()
    {
        QStringList loaded;
        dl_iterate_phdr(collectQtLibraries, &loaded);
        QVERIFY(!loaded.filter(QStringLiteral("libQt5Network")).isEmpty());
        QVERIFY2(loaded.filter(QStringLiteral("libQt5Widgets")).isEmpty(), qPrintable(loaded.join(QStringLiteral(", "))));
    }
};

QTEST_GUILESS_MAIN(TestModelLayer)
#include "tst_modellayer.moc"
