// The connection dialogs against the device simulator (loopback TCP and a
// pseudo-terminal): model probe, import of a project file, project names,
// the shared serial port; and the IP address entry.
#include "CDeviceSimulator.h"
#include "project/CDlgNetControlSet.h"
#include "project/CDlgSerialControlSet.h"
#include "link/CLinkClientFactory.h"
#include "link/CLinkEvents.h"
#include "link/CLinks.h"
#include "project/CModalSeam.h"
#include "link/CSerialPort.h"
#include "project/CSerialPortLister.h"
#include "project/MyIpAddrEdit.h"
#include "project/MyIpPartLineEdit.h"
#include "TestSupport.h"
#include "project/globals.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

// Answers every modal question and keeps what was asked.
struct ModalRecorder
{
    // Holds the requests of all kinds in the order they were asked. A test that expects no box at
    // all checks this list for emptiness, which also catches a box of a kind it did not think of.
    QList<CModalSeam::Request> requests;
    QString nextFile;  // the open-file answer; empty means cancelled

    // The handler keeps a pointer to this object, so the recorder must stay at its address until
    // the handler is replaced or removed. Copying a recorder does not move the handler with it;
    // install() has to be called on the object that is to record.
    void install()
    {
        CModalSeam::setHandler([this](const CModalSeam::Request& r) {
            requests << r;
            CModalSeam::Answer a;
            // Boxes of any kind are answered with Ok, so a test can't see what another button
            // would do. Only the file question also fills ok and text; for the other kinds these
            // keep the defaults of Answer.
            a.button = QMessageBox::Ok;
            if (r.kind == CModalSeam::OpenFile) {
                a.ok = !nextFile.isEmpty();
                a.text = nextFile;
            }
            return a;
        });
    }
    // Returns copies in the order asked, or an empty list. Callers therefore compare the size
    // before they take first(), which must not be called on an empty list.
    QList<CModalSeam::Request> of(CModalSeam::Kind kind) const
    {
        QList<CModalSeam::Request> found;
        for (const CModalSeam::Request& r : requests)
            if (r.kind == kind)
                found << r;
        return found;
    }
};

// A port lister whose answer the test decides. Tests hand its address to
// CSerialPortLister::setCurrent, so the object must outlive the dialogs that may ask it. The list
// may be changed later, but a serial dialog shows the ports it was given when it was constructed.
struct FixedLister : CSerialPortLister
{
    QStringList ports;
    QStringList availablePorts() const override { return ports; }
};

// A project file with a CMachineType table holding the given rows (no table
// when hasTable is false) and one unrelated table.
QString makeProjectFile(const QString& dir, const QString& fileName, bool hasTable, const QStringList& models)
{
    // The path is returned even if the database can't be opened, so callers check the result
    // through the file's bytes or tables. The file should not exist yet: a second call on the same
    // path would meet the existing tables and add its rows to them.
    const QString path = QDir(dir).filePath(fileName);
    {
        // The connection and the query live in this inner block so that both are gone before
        // removeDatabase. Qt keeps a connection in use, with a warning, if a QSqlDatabase or
        // QSqlQuery object still refers to it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst_connect_fixture");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // This table is made in both cases, so a file without the model table is still a real
            // SQLite database with content. That keeps "no model table" apart from "not a
            // database".
            q.exec("CREATE TABLE CSavedCode (csc_ID INTERGER PRIMARY KEY,csc_SendCode VCHAR)");
            if (hasTable) {
                q.exec("CREATE TABLE CMachineType (cmt_ID INTERGER PRIMARY KEY,cmt_MachineType VCHAR)");
                // Row numbers start at 1 and follow the order of the list, so two models get the
                // ids 1 and 2. An empty list leaves the table in place without rows, a case of its
                // own in the import tests.
                int id = 1;
                for (const QString& model : models) {
                    q.prepare("INSERT INTO CMachineType (cmt_ID, cmt_MachineType) VALUES (?, ?)");
                    q.addBindValue(id++);
                    q.addBindValue(model);
                    q.exec();
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("tst_connect_fixture");
    return path;
}

// Reads the four octet fields one by one, so an empty octet shows up as an empty string and the
// list has four entries in any case. edit.text() would join them with dots.
QStringList partsOf(const MyIpAddrEdit& edit)
{
    return {edit.m_pIpPart1->text(), edit.m_pIpPart2->text(), edit.m_pIpPart3->text(), edit.m_pIpPart4->text()};
}

} // namespace

// QTest runs the private slots in order. A slot ending in _data supplies rows for the slot of the
// same name, which runs once per row with init() before it and cleanup() after it. The tests meet
// in global state: the two client managers, the shared serial port, the project name and import
// folder, the current port lister and the modal handler. Init and cleanup bring these back to a
// known start, so a row can also be run alone.
class TestConnect : public QObject
{
    Q_OBJECT

    ModalRecorder m_modal;
    // One folder for the whole run, removed with the test object. Files stay in it from test to
    // test, so tests that write project files choose a folder or file name of their own.
    QTemporaryDir m_dir;
    FixedLister m_oneFakePort;  // a name that is never opened here

    // A network dialog pointed at the simulator before anything connects.
    std::unique_ptr<CDlgNetControlSet> netDialog(quint16 port)
    {
        // A null result stands for a failed precondition, and callers check it with QVERIFY. The
        // macro can't be used in here, because it leaves the function with a plain return and this
        // one returns a value.
        auto dlg = std::make_unique<CDlgNetControlSet>();
        // The default is only displayed; nothing has connected to it.
        if (dlg->sl_getIp() != "192.168.0.2" || dlg->m_pProbeClient)
            return nullptr;
        // Address and port go in before the caller presses Test, so the first connection attempt
        // already goes to loopback and not to the default address.
        dlg->m_pIpEdit->settext("127.0.0.1");
        dlg->m_pPortEdit->setText(QString::number(port));
        return dlg;
    }

    // Probes the simulator and waits for the model to be recognised.
    bool probe(CDlgNetControlSet& dlg, const QString& model)
    {
        // The wait keeps the event loop running, which the socket and the dialog need to make
        // progress. It ends as soon as the dialog's model equals the given one and returns false
        // after five seconds, so a different recognised model counts as failure too.
        dlg.sl_autoCheck();
        return QTest::qWaitFor([&] { return dlg.m_strProbedModel == model; }, 5000);
    }
    bool probe(CDlgSerialControlSet& dlg, const QString& model)
    {
        dlg.sl_autoCheck();
        return QTest::qWaitFor([&] { return dlg.m_strProbedModel == model; }, 5000);
    }

    // A serial dialog whose port list is the given pseudo-terminals.
    std::unique_ptr<CDlgSerialControlSet> serialDialog(FixedLister& lister, const QStringList& ptys)
    {
        // The order matters: the dialog fills its port list while it is constructed, so the lister
        // has to hold the ports and be the current one before make_unique runs.
        lister.ports = ptys;
        CSerialPortLister::setCurrent(&lister);
        return std::make_unique<CDlgSerialControlSet>();
    }

    // Lists a serial connection to the simulator through the dialog.
    CSerialClient* listSerial(CDeviceSimulator& sim, FixedLister& lister)
    {
        // Opens a pseudo-terminal only if the simulator has none yet, so a test can list the same
        // device again under the same path.
        auto dlg = serialDialog(lister, {sim.ptyPath().isEmpty() ? sim.openPty() : sim.ptyPath()});
        if (!probe(*dlg, sim.model()))
            return nullptr;
        dlg->sl_sure();
        // The pointer is fetched while the dialog still exists; the dialog is destroyed on return.
        // The client lives on because sl_sure has put it on the manager's list. Null means the
        // model was not recognised or the client was refused.
        return dlg->takenClient();
    }

    // The listed client and its device still talk through the shared port.
    static bool stillTalks(CDeviceSimulator& sim, CSerialClient* client)
    {
        if (!g_serialPort || !g_serialPort->isOpen())
            return false;
        // Old bytes and the old reply mark are cleared first, so what is counted afterwards
        // belongs to the heartbeat sent here. The heartbeat is 11 bytes long; the first wait shows
        // it reached the device, the second that the answer came back to this client.
        sim.clearReceived();
        client->m_bReplySeen = false;
        client->sendHeartbeat();
        return sim.waitForReceived(11, 3000) && QTest::qWaitFor([&] { return client->m_bReplySeen; }, 3000);
    }

    QList<CModalSeam::Request> warningsContaining(const QString& text) const
    {
        QList<CModalSeam::Request> found;
        for (const CModalSeam::Request& r : m_modal.of(CModalSeam::Warning))
            if (r.text.contains(text))
                found << r;
        return found;
    }

private slots:
    void initTestCase()
    {
        // The language is loaded before any test runs, because tests compare box titles and texts
        // with uiText().
        loadShippedLanguage();
        registerMacCodes();
        QVERIFY(m_dir.isValid());
        // The separator belongs to the value: QTemporaryDir gives its path without one, while the
        // project folder is kept with a slash at the end. Tests that compare folders have to allow
        // for it.
        g_projectDir = m_dir.path() + QLatin1Char('/');
        m_oneFakePort.ports = QStringList{"ttyVelmoraTestNone"};
    }

    void init()
    {
        // Assigning a fresh recorder empties the member in place. Its address stays the same,
        // which is what the installed handler relies on.
        m_modal = ModalRecorder();
        m_modal.install();
        // With one port in the list, a serial dialog opens without complaint. An empty list would
        // raise a critical box in the constructor and spoil tests that count boxes. Tests that
        // need a real port set their own lister afterwards.
        CSerialPortLister::setCurrent(&m_oneFakePort);
        // Both flags start as false, so a test that later finds one true knows that its own dialog
        // set it.
        g_tcpClientMgr->m_bAddOk = false;
        g_serialClientMgr->m_bAddOk = false;
        g_projectName.clear();
        g_importDir.clear();
    }

    void cleanup()
    {
        // The makers go first, so no client made after this point has a test's shortened watchdog.
        // The modal handler is removed only after resetLinks(), so a question raised while the
        // links go down still reaches the recorder.
        CLinkClientFactory::setMakers(nullptr, nullptr);
        resetLinks();
        CModalSeam::setHandler(nullptr);
        CSerialPortLister::setCurrent(nullptr);
        // Objects given to deleteLater() are otherwise deleted only when control is back in an
        // event loop, which could be in the middle of the next test. Sending the deferred deletes
        // here ends them with the test that made them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- network dialog against the simulator ---

    void probeEachModel_data()
    {
        // The columns chunk, before and after describe how the answer travels: the size of the
        // pieces, with 0 for all at once, and the bytes put directly in front of the name and
        // behind it.
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("0808 whole") << "KORVA-NEX0808" << 0 << QByteArray() << QByteArray();
        // The length 5 is given because the text ends in a zero byte that belongs to the reply.
        // Without it QByteArray would stop at the zero and hold four bytes.
        QTest::newRow("1616 a byte at a time after a heartbeat reply")
            << "KORVA-NEX1616" << 1 << QByteArray("V1.0\0", 5) << QByteArray();
        // The noise in front ends in a bare name prefix, so the bytes read
        // "...KORVA-NEXKORVA-NEX3232". The search has to start again at the second prefix and must
        // not give up after the first.
        QTest::newRow("3232 in 4-byte pieces, noise around")
            << "KORVA-NEX3232" << 4 << QByteArray("Command OK!KORVA-NEX") << QByteArray("\r\nKORVA");
        // The cut name has two digits and is followed at once by the real one. The tail has an
        // explicit length, since its second byte is zero.
        QTest::newRow("7272 in 5-byte pieces after a cut name")
            << "KORVA-NEX7272" << 5 << QByteArray("KORVA-NEX72") << QByteArray("\xff\x00zz", 4);
        // The name has 15 characters, so the first piece ends after "KORVA-NEX14" and the second
        // brings "4144". Two digits are not a model yet; the dialog must hold the beginning until
        // the rest arrives.
        QTest::newRow("144144 as eleven bytes, then four") << "KORVA-NEX144144" << 11 << QByteArray() << QByteArray();
        // The name is followed by the start of another one, "KORVA-NEX28". It stays unfinished, so
        // it must neither replace the recognised model nor raise a refusal.
        QTest::newRow("288288 in 7-byte pieces, noise around")
            << "KORVA-NEX288288" << 7 << QByteArray("\x01\x02KORVA-NEX288") << QByteArray("KORVA-NEX28");
    }

    void probeEachModel()
    {
        QFETCH(QString, model);
        QFETCH(int, chunk);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);

        CDeviceSimulator sim(model);
        QVERIFY(sim.listenTcp());
        sim.setChunkSize(chunk);
        sim.setSilent(true);  // the answer is injected with the noise around it
        auto dlg = netDialog(sim.tcpPort());
        QVERIFY(dlg);

        dlg->sl_autoCheck();
        QVERIFY(sim.waitForReceived(7, 5000));
        QCOMPARE(sim.received(), QByteArray("/*Type;"));
        const QByteArray sent = before + model.toLatin1() + after;
        // The write position the ring will have once all bytes are taken, worked out before they
        // are sent because their arrival moves it. From position 0, the five bytes in front and
        // the 13 of KORVA-NEX1616 lead to 18; the modulo covers a ring that wraps.
        const unsigned int ringEnd = (dlg->m_ring.m_writePos + sent.size()) % kRingSize;
        sim.inject(sent);

        QTRY_COMPARE_WITH_TIMEOUT(dlg->m_pModelEdit->text(), model, 5000);
        QCOMPARE(dlg->m_pProjectEdit->text(), model);
        QCOMPARE(dlg->m_strProbedModel, model);
        QCOMPARE(dlg->deviceType(), DeviceKorvaNex);
        // A recognised model swaps the keys: Test is locked and OK becomes available. The
        // manager's flag is already set by the probe, before OK has listed anything.
        QVERIFY(!dlg->m_pTestButton->isEnabled());
        QVERIFY(dlg->m_pOkButton->isEnabled());
        QVERIFY(g_tcpClientMgr->m_bAddOk);
        // The noise after the name is taken too.
        QTRY_COMPARE_WITH_TIMEOUT(dlg->m_ring.m_writePos, ringEnd, 5000);
        // The same check again, now that the bytes behind the name have been read as well: they
        // must not change the shown model or raise a box.
        QCOMPARE(dlg->m_pModelEdit->text(), model);
        QVERIFY(m_modal.requests.isEmpty());

        // The pointer is kept before OK to show that the very client that probed goes on the list,
        // with its connection, and that no second one is made.
        CTcpClient* client = dlg->m_pProbeClient;
        dlg->sl_sure();
        QCOMPARE(dlg->result(), 1);
        QVERIFY(g_tcpClientMgr->m_bAddOk);
        QCOMPARE(g_tcpClientMgr->m_clients, QList<CTcpClient*>{client});
        QCOMPARE(dlg->takenClient(), client);
        QCOMPARE(client->m_strHost, QString("127.0.0.1"));
        // The probe wrote the model into the project field too, so without an import the project
        // takes the model's name.
        QCOMPARE(g_projectName, model);
        QVERIFY(g_importDir.isEmpty());
        QCOMPARE(dlg->sl_setModel(), model);
        QCOMPARE(dlg->sl_getIp(), QString("127.0.0.1"));
    }

    void unknownModelOnceAProbe_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::newRow("network") << false;
        QTest::newRow("serial") << true;
    }

    // A device that keeps sending a model name no check lists: one refusal
    // per test, showing the name as received, and no "nothing came" on top.
    void unknownModelOnceAProbe()
    {
        QFETCH(bool, serial);
        CDeviceSimulator sim("KORVA-NEX6464");
        // With a name every 5 ms, about 30 of them fall into the probe time of 150 ms set below. A
        // dialog that refused each one would raise a pile of boxes.
        sim.setRepeatModelMs(5);
        std::unique_ptr<CDlgNetControlSet> net;
        std::unique_ptr<CDlgSerialControlSet> com;
        FixedLister lister;
        if (serial) {
            com = serialDialog(lister, {sim.openPty()});
            com->m_nProbeTimeoutMs = 150;
        } else {
            QVERIFY(sim.listenTcp());
            net = netDialog(sim.tcpPort());
            QVERIFY(net);
            net->m_nProbeTimeoutMs = 150;
        }
        // The two dialogs have no common base used here, so small lambdas choose between them. The
        // pointer of the kind that is not tested stays null and must not be touched.
        const auto test = [&] { serial ? com->sl_autoCheck() : net->sl_autoCheck(); };
        const auto field = [&](bool model) {
            return serial ? (model ? com->m_pModelEdit : com->m_pProjectEdit)
                          : (model ? net->m_pModelEdit : net->m_pProjectEdit);
        };

        // The second round shows that the limit of one refusal holds per test and not per dialog:
        // pressing Test again allows one more. The round number is therefore also the expected
        // total.
        for (int round = 1; round <= 2; ++round) {
            test();
            QTRY_COMPARE_WITH_TIMEOUT(m_modal.of(CModalSeam::Warning).size(), round, 5000);
            // Dozens of names and the probe time pass: the probe timer must not add a warning.
            QTest::qWait(400);
            QCOMPARE(m_modal.of(CModalSeam::Warning).size(), round);
        }
        // Counts requests of all kinds, so together with the two warnings above it proves that no
        // other box came up.
        QCOMPARE(m_modal.requests.size(), 2);
        for (const CModalSeam::Request& r : m_modal.requests)
            QVERIFY2(r.text.contains("\"KORVA-NEX6464\""), qPrintable(r.text));
        QVERIFY(field(true)->text().isEmpty());
        QVERIFY(field(false)->text().isEmpty());
        QVERIFY(!(serial ? com->m_pOkButton : net->m_pOkButton)->isEnabled());
        QVERIFY((serial ? com->m_pTestButton : net->m_pTestButton)->isEnabled());
        QVERIFY(!(serial ? g_serialClientMgr->m_bAddOk : g_tcpClientMgr->m_bAddOk));
        // The stream is stopped before the locals are destroyed, so no further names arrive at a
        // dialog on its way out.
        sim.setRepeatModelMs(0);
    }

    void noKnownModelInTheProbeTime_data()
    {
        QTest::addColumn<QString>("device");  // silent, refusing, answering
        QTest::addColumn<bool>("serial");
        QTest::newRow("network, silent device") << "silent" << false;
        QTest::newRow("network, nobody listening") << "refusing" << false;
        QTest::newRow("serial, silent device") << "silent" << true;
        QTest::newRow("network, model recognised") << "answering" << false;
        QTest::newRow("serial, model recognised") << "answering" << true;
    }

    // Nothing known arrives within the probe time (counted from the link
    // standing), or the link lets the probe go unsent (nobody listening: as
    // long as a write may wait, one watchdog interval, shortened here): the
    // dialog says so, once, naming where it asked.
    void noKnownModelInTheProbeTime()
    {
        QFETCH(QString, device);
        QFETCH(bool, serial);
        CDeviceSimulator sim("KORVA-NEX7272");
        sim.setSilent(device == "silent");
        FixedLister lister;
        QString where;
        std::unique_ptr<CDlgNetControlSet> net;
        std::unique_ptr<CDlgSerialControlSet> com;
        if (serial) {
            // The shorter probe time is set before Test is pressed, so it holds for the probe that
            // follows. The path shown in the port list is kept to compare it with the text of the
            // warning.
            com = serialDialog(lister, {sim.openPty()});
            com->m_nProbeTimeoutMs = 200;
            where = com->sl_getHostCom();
            com->sl_autoCheck();
            // There is no wait before this check: the port has to be open by the time sl_autoCheck
            // returns. A serial link needs no handshake as TCP does.
            QVERIFY(g_serialPort && g_serialPort->isOpen());
        } else {
            QVERIFY(sim.listenTcp());
            // The simulator listens first so that it gets a port number, and stops listening in
            // the refusing case. That leaves a number known to have nobody behind it.
            const quint16 port = sim.tcpPort();
            if (device == "refusing") {
                sim.stopListening();
                // Clients made from now on have a watchdog of 300 ms, so the case ends quickly.
                // The maker has to be in place before Test creates the client. The null second
                // maker leaves serial clients as they are, and cleanup() takes both away.
                CLinkClientFactory::setMakers(
                    [] {
                        auto* client = new CTcpClient;
                        client->m_pTimer->setInterval(300);
                        return client;
                    },
                    nullptr);
            }
            net = netDialog(port);
            QVERIFY(net);
            net->m_nProbeTimeoutMs = 200;
            where = QString::number(port);
            net->sl_autoCheck();
        }
        const bool answers = device == "answering";
        // The answering rows wait for the model, the others for the first box. Either way the wait
        // below starts only after the outcome is known, so it measures what comes on top.
        if (answers)
            QTRY_COMPARE_WITH_TIMEOUT((serial ? com->m_strProbedModel : net->m_strProbedModel),
                                      QString("KORVA-NEX7272"), 5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(m_modal.requests.size(), 1, 5000);
        // Past the probe time: the stopped (or fired) probe timer must not warn again.
        QTest::qWait(400);
        // Zero boxes for a recognised model, exactly one otherwise. It counts all kinds, so an
        // additional information or error box would fail here too.
        QCOMPARE(m_modal.requests.size(), answers ? 0 : 1);
        if (!answers) {
            // Taken as a copy, because the second test below appends to the list.
            const CModalSeam::Request r = m_modal.requests.first();
            QCOMPARE(r.kind, CModalSeam::Warning);
            QVERIFY2(r.text.contains(where), qPrintable(r.text));
            if (!serial)
                QVERIFY2(r.text.contains("127.0.0.1"), qPrintable(r.text));
            // The operator may test again; the next probe time runs anew.
            serial ? com->sl_autoCheck() : net->sl_autoCheck();
            // The list is not cleared, so the second test's warning makes the total two.
            QTRY_COMPARE_WITH_TIMEOUT(m_modal.requests.size(), 2, 5000);
        }
    }

    void silentDevice()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        sim.setSilent(true);
        auto dlg = netDialog(sim.tcpPort());
        QVERIFY(dlg);

        dlg->sl_autoCheck();
        // The seven bytes show that the device got the query. From here on its silence is what is
        // tested, and not a connection that is still on its way.
        QVERIFY(sim.waitForReceived(7, 5000));
        QVERIFY(drainQueued());
        QVERIFY(dlg->m_pModelEdit->text().isEmpty());
        QVERIFY(dlg->m_pTestButton->isEnabled());
        QVERIFY(!dlg->m_pOkButton->isEnabled());
        // This test leaves the probe time at its normal length, so the warning about a missing
        // answer is not due yet. Test stays available meanwhile.
        QVERIFY(m_modal.requests.isEmpty());

        // Testing again reconnects the same client and probes again.
        QPointer<CTcpClient> client = dlg->m_pProbeClient.data();
        dlg->sl_autoCheck();
        // The simulator's record is not cleared between the two tests, so two queries of seven
        // bytes make 14. One joined query text on the same client shows that the second press
        // asked again.
        QVERIFY(sim.waitForReceived(14, 5000));
        QCOMPARE(sim.received(), QByteArray("/*Type;/*Type;"));
        QCOMPARE(dlg->m_pProbeClient.data(), client.data());

        dlg->sl_close();
        QCOMPARE(dlg->result(), 0);
        // The guarded pointer turns null when the client is deleted, so this proves that
        // cancelling destroys the probing client and does not merely forget it.
        QVERIFY(!client);
        QVERIFY(!g_tcpClientMgr->m_bAddOk);
        QVERIFY(g_tcpClientMgr->m_clients.isEmpty());
    }

    void slowDeviceAtTest_data()
    {
        QTest::addColumn<bool>("slowLoopback");
        QTest::newRow("a handshake of about 1.5 s") << true;
        QTest::newRow("a device that listens 1.3 s late") << false;
    }

    // One Test against a device that is slow to take the connection: the
    // attempt that holds the model query is not cut short, one that was
    // refused is made anew, and the probe time runs from the connection
    // standing: the model is recognised and no box comes.
    void slowDeviceAtTest()
    {
        QFETCH(bool, slowLoopback);
        // Declared before the simulator and the dialog so that it is destroyed after them. The
        // slowed network is then still in place when their sockets close.
        std::unique_ptr<DelayedLoopback> slow;
        if (slowLoopback) {
            slow = std::make_unique<DelayedLoopback>(700);
            // A system that does not allow the namespace skips the row, since nothing can be
            // tested there. A namespace that was entered but could not be slowed fails it, as the
            // row would otherwise pass without testing a slow handshake.
            if (!slow->entered)
                QSKIP(qPrintable(QStringLiteral("no network namespace here: %1").arg(slow->why)));
            QVERIFY2(slow->slowed, qPrintable(slow->why));
        }
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        const quint16 port = sim.tcpPort();
        if (!slowLoopback) {
            sim.stopListening();
            // The simulator returns on the same port, since the dialog has already been told that
            // number. The simulator is also the timer's context, so the call is dropped if the
            // test ends before the 1.3 s are over.
            QTimer::singleShot(1300, &sim, [&sim, port] { sim.listenTcp(port); });
        }
        auto dlg = netDialog(port);
        QVERIFY(dlg);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QElapsedTimer clock;
        clock.start();
        // The click starts the first connection attempt before the state signal is watched below.
        // What gets counted are therefore only the attempts made anew, and an undisturbed first
        // attempt counts as 0.
        QTest::mouseClick(dlg->m_pTestButton, Qt::LeftButton);
        QVERIFY(dlg->m_pProbeClient);
        // The value -1 stays if the connection was not seen to stand, so the line printed at the
        // end tells that apart from a very quick connection.
        qint64 stood = -1;
        int attempts = 0;
        // The context object of the connection below. It is destroyed before the dialog, which
        // cuts the lambda off; otherwise the socket's last state changes could reach local
        // variables that no longer exist.
        QObject watching;
        QObject::connect(dlg->m_pProbeClient.data(), &QAbstractSocket::stateChanged, &watching,
                         [&](QAbstractSocket::SocketState s) {
                             attempts += s == QAbstractSocket::ConnectingState;
                             if (s == QAbstractSocket::ConnectedState)
                                 stood = clock.elapsed();
                         });
        // Either outcome ends the wait, so a wrong warning fails the test at once and not after 30
        // seconds.
        QVERIFY(QTest::qWaitFor([&] { return !dlg->m_strProbedModel.isEmpty() || !m_modal.requests.isEmpty(); },
                                30000));
        qInfo("connected after %lld ms (%d attempts made anew), model after %lld ms", stood, attempts,
              clock.elapsed());
        // value(0) gives an empty request if the list is empty. The message is worked out even
        // when the check passes, and first() would then read from an empty list.
        QVERIFY2(m_modal.requests.isEmpty(), qPrintable(m_modal.requests.value(0).text));
        QCOMPARE(dlg->m_strProbedModel, sim.model());
        QVERIFY(dlg->m_pOkButton->isEnabled());
        // The held query went with the one attempt that stood.
        if (slowLoopback)
            QCOMPARE(attempts, 0);
        // However many attempts were refused, the device sees the query once: it is held until a
        // connection stands and then goes out a single time.
        QCOMPARE(sim.received().count("/*Type;"), 1);
    }

    void refusedConnection()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        const quint16 port = sim.tcpPort();
        sim.stopListening();
        auto dlg = netDialog(port);
        QVERIFY(dlg);

        dlg->sl_autoCheck();
        QPointer<CTcpClient> client = dlg->m_pProbeClient.data();
        // The attempt fails in the background, so the state is awaited. The refusal alone raises
        // no box and leaves Test available; the warning belongs to the end of the probe time,
        // which is not reached here.
        QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, 5000);
        QVERIFY(m_modal.requests.isEmpty());
        QVERIFY(dlg->m_pTestButton->isEnabled());
        QVERIFY(dlg->m_pModelEdit->text().isEmpty());

        // The window's close button cancels.
        QCloseEvent close;
        // The event is sent directly, so the window need not be shown. It must end like Cancel:
        // result 0, the client deleted and nothing marked for the list.
        QCoreApplication::sendEvent(dlg.get(), &close);
        QCOMPARE(dlg->result(), 0);
        QVERIFY(!client);
        QVERIFY(!g_tcpClientMgr->m_bAddOk);
    }

    void incompleteAddressConnectsNowhere_data()
    {
        QTest::addColumn<QString>("octet3");
        QTest::addColumn<QString>("port");
        // In each row one value is wrong and the other is good, so a row fails for one reason
        // only. 70000 is a number but above 65535, the highest port; 0 is in range but can't be
        // connected to.
        QTest::newRow("empty octet") << "" << "5000";
        QTest::newRow("port not a number") << "0" << "50a0";
        QTest::newRow("port beyond 16 bits") << "0" << "70000";
        QTest::newRow("port 0") << "0" << "0";
    }

    void incompleteAddressConnectsNowhere()
    {
        QFETCH(QString, octet3);
        QFETCH(QString, port);
        auto dlg = netDialog(5000);
        QVERIFY(dlg);
        // The octet is set on its own field. settext() would not do: it empties all four fields
        // when the address as a whole is not valid.
        dlg->m_pIpEdit->m_pIpPart3->setText(octet3);
        dlg->m_pPortEdit->setText(port);
        dlg->sl_autoCheck();
        // Test creates the client even with a bad address, but the client gets no host and starts
        // no attempt. The dialog keeps quiet about it, so the check is on the client's state and
        // not on a box.
        QVERIFY(dlg->m_pProbeClient);
        QCOMPARE(dlg->m_pProbeClient->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(dlg->m_pProbeClient->m_strHost.isEmpty());
        QVERIFY(m_modal.requests.isEmpty());
    }

    // Test with an incomplete address right after an unanswered one: the
    // earlier probe is over, so no "nothing came" warning follows later.
    void incompleteAddressAfterAnUnansweredTest()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        sim.setSilent(true);
        auto dlg = netDialog(sim.tcpPort());
        QVERIFY(dlg);
        dlg->m_nProbeTimeoutMs = 200;
        dlg->show();
        // The window has to be active, because the octet field must take the focus and the keys
        // that follow.
        QVERIFY(QTest::qWaitFor([&] { return dlg->isActiveWindow(); }, 5000));
        QTest::mouseClick(dlg->m_pTestButton, Qt::LeftButton);
        QVERIFY(sim.waitForReceived(7, 5000));

        MyIpPartLineEdit* octet = dlg->m_pIpEdit->m_pIpPart3;
        octet->setFocus();
        // The octet is emptied the way an operator does it, by selecting all and deleting, so the
        // entry's own key handling takes part.
        QTest::keyClick(octet, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(octet, Qt::Key_Backspace);
        QCOMPARE(dlg->sl_getIp(), QString("127.0..1"));
        QTest::mouseClick(dlg->m_pTestButton, Qt::LeftButton);
        // The connection of the first test is closed within the click, although the new address
        // can't be used. If it stayed, the old probe could still report an answer or a timeout.
        QCOMPARE(dlg->m_pProbeClient->state(), QAbstractSocket::UnconnectedState);
        QTest::qWait(600);  // three probe times
        QVERIFY(m_modal.requests.isEmpty());
        QVERIFY(dlg->m_pTestButton->isEnabled());
    }

    // A test on a silent device, then one on a port that cannot be opened:
    // the failure is said once, and no box about the earlier test follows.
    void unopenablePortAfterAnUnansweredTest()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        sim.setSilent(true);
        FixedLister lister;
        // The second entry is a path that does not exist, so opening it has to fail. The working
        // device comes first and is the one selected when the dialog opens.
        auto dlg = serialDialog(lister, {sim.openPty(), QStringLiteral("/nonexistent/ttyVelmoraTest")});
        dlg->m_nProbeTimeoutMs = 200;
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QTest::mouseClick(dlg->m_pTestButton, Qt::LeftButton);
        QVERIFY(sim.waitForReceived(7, 5000));
        QVERIFY(m_modal.requests.isEmpty());

        dlg->m_pPortCombo->setFocus();
        QTest::keyClick(dlg->m_pPortCombo, Qt::Key_Down);
        // Makes sure that the key really changed the port. Otherwise the second test would run on
        // the silent device again and the box below would have another cause.
        QCOMPARE(dlg->m_pPortCombo->currentIndex(), 1);
        QTest::mouseClick(dlg->m_pTestButton, Qt::LeftButton);
        // Checked without a wait, as the failed opening is reported within the click. The title
        // tells it apart from the warning about an unanswered probe.
        QCOMPARE(m_modal.requests.size(), 1);
        QCOMPARE(m_modal.requests.first().title, uiText("/serial_open_fail"));
        QTest::qWait(600);  // three probe times
        QCOMPARE(m_modal.requests.size(), 1);
        QVERIFY(dlg->m_pTestButton->isEnabled());
    }

    void handoverCountsTheProbesAnswer_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::newRow("network, a heartbeat of the open dialog") << false;
        QTest::newRow("serial, the heartbeat of the test") << true;
    }

    // The dialog reads the link until OK, the answer to the client's
    // heartbeat too: that answer is the client's, so the client counts no
    // miss after OK, does not reconnect and asks for no status.
    void handoverCountsTheProbesAnswer()
    {
        QFETCH(bool, serial);
        CDeviceSimulator sim("KORVA-NEX1616");
        // The length comes from the array itself, as the heartbeat may hold zero bytes that would
        // end a plain string early. The failure message further down replaces zeros for the same
        // reason.
        const QByteArray heartbeat(CLinkClient::kHeartbeat, sizeof CLinkClient::kHeartbeat);
        CLinkClient* client = nullptr;
        FixedLister lister;
        std::unique_ptr<CDlgNetControlSet> net;
        std::unique_ptr<CDlgSerialControlSet> com;
        // Watched from the start but cleared just before OK is pressed, so only the link states
        // reported after the handover are judged.
        QSignalSpy states(CLinkEvents::instance(), &CLinkEvents::linkStateChanged);
        if (serial) {
            // The port's opening sends a heartbeat ahead of the probe.
            com = serialDialog(lister, {sim.openPty()});
            QVERIFY(probe(*com, sim.model()));
            QVERIFY(sim.received().startsWith(heartbeat));
            states.clear();
            QTest::mouseClick(com->m_pOkButton, Qt::LeftButton);
            client = com->takenClient();
        } else {
            QVERIFY(sim.listenTcp());
            net = netDialog(sim.tcpPort());
            QVERIFY(net);
            QVERIFY(probe(*net, sim.model()));
            // A watchdog tick while the dialog is open.
            const unsigned int before = net->m_ring.m_writePos;
            // The shorter watchdog makes the client send a heartbeat while the dialog still reads
            // the link. Four more bytes on the ring show that the dialog has taken the answer,
            // which is the situation the test needs at OK.
            net->m_pProbeClient->m_pTimer->setInterval(300);
            QVERIFY(QTest::qWaitFor([&] { return net->m_ring.m_writePos >= before + 4; }, 5000));
            QCOMPARE(sim.received().count(heartbeat), 1);
            states.clear();
            QTest::mouseClick(net->m_pOkButton, Qt::LeftButton);
            client = net->takenClient();
        }
        QVERIFY(client);
        // Set up once the link stands. Any signal from here on would mean that the client dropped
        // its connection or made a new one.
        QSignalSpy connections(&sim, &CDeviceSimulator::connectionCountChanged);
        client->m_pTimer->setInterval(300);
        sim.clearReceived();
        // Two heartbeats are needed: whether the earlier answer was credited to the client shows
        // only when the next tick looks for it. The reply mark then tells that the client reads
        // the link itself.
        QVERIFY(QTest::qWaitFor([&] { return sim.received().count(heartbeat) >= 2 && client->m_bReplySeen; }, 10000));
        QVERIFY2(!receivedBeforeMarker(sim).contains("/*Status."), sim.received().replace('\0', ' ').constData());
        // An empty list passes as well. What must not occur is a report with a false first value,
        // which would be the link shown as lost.
        for (const QList<QVariant>& state : qAsConst(states))
            QVERIFY(state.at(0).toBool());
        QCOMPARE(connections.count(), 0);  // never reconnected
    }

    void duplicateAddress_data()
    {
        QTest::addColumn<bool>("samePort");
        QTest::newRow("same host and port: refused, saying why") << true;
        QTest::newRow("same host, another port: listed") << false;
    }

    void duplicateAddress()
    {
        QFETCH(bool, samePort);
        CDeviceSimulator sim("KORVA-NEX1616");
        // A second simulator with the same model on a port of its own, so the two rows differ in
        // the port number only.
        CDeviceSimulator other("KORVA-NEX1616");
        QVERIFY(sim.listenTcp());
        QVERIFY(other.listenTcp());

        auto first = netDialog(sim.tcpPort());
        QVERIFY(first);
        QVERIFY(probe(*first, "KORVA-NEX1616"));
        first->sl_sure();
        QVERIFY(g_tcpClientMgr->m_bAddOk);
        CTcpClient* adopted = first->takenClient();
        QVERIFY(adopted);
        // The first dialog goes before the second opens. The adopted client must survive this, as
        // it now belongs to the list.
        first.reset();
        QVERIFY(m_modal.requests.isEmpty());

        const quint16 port = samePort ? sim.tcpPort() : other.tcpPort();
        auto second = netDialog(port);
        QVERIFY(second);
        QVERIFY(probe(*second, "KORVA-NEX1616"));
        QPointer<CTcpClient> probeClient = second->m_pProbeClient.data();
        second->sl_sure();
        // OK closes the dialog with result 1 even if the connection is refused. Callers have to
        // look at the manager's flag or at takenClient() to learn whether something was listed.
        QCOMPARE(second->result(), 1);
        QCOMPARE(g_tcpClientMgr->m_bAddOk, !samePort);
        if (samePort) {
            QVERIFY(!second->takenClient());
            QCOMPARE(g_tcpClientMgr->m_clients, QList<CTcpClient*>{adopted});
            QCOMPARE(m_modal.of(CModalSeam::Warning).size(), 1);
            const QString why = m_modal.of(CModalSeam::Warning).first().text;
            QVERIFY2(why.contains("127.0.0.1") && why.contains(QString::number(port)), qPrintable(why));
        } else {
            QCOMPARE(second->takenClient(), probeClient.data());
            // A new client is put at the front of the list, so the latest connection comes first.
            // The extra parentheses keep the comma between the braces from splitting the macro's
            // arguments.
            QCOMPARE(g_tcpClientMgr->m_clients, (QList<CTcpClient*>{probeClient.data(), adopted}));
            QVERIFY(m_modal.requests.isEmpty());
        }
        second.reset();  // must not touch a refused client again
        // Runs the pending deletion of a refused client, so the guarded pointer can tell the two
        // outcomes apart: gone when refused, alive when listed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(probeClient.isNull(), samePort);
    }

    // --- the parse pass on the dialog's ring ---

    void ringPass_data()
    {
        // The pieces are parsed one after the other, starting at the given ring position. The
        // column unread says how many bytes must still wait on the ring after the last one.
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<unsigned int>("start");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<unsigned int>("unread");

        // Six bytes fit before the end of the ring, "xxKORV"; the other nine, "A-NEX3232",
        // continue at position 0. The name is found only if the comparison wraps as well.
        QTest::newRow("name wraps past the ring's end")
            << QList<QByteArray>{"xxKORVA-NEX3232"} << kRingSize - 6 << "KORVA-NEX3232" << 0 << 0u;
        QTest::newRow("two names in one reception: the second shows")
            << QList<QByteArray>{"KORVA-NEX0808KORVA-NEX7272"} << 0u << "KORVA-NEX7272" << 0 << 0u;
        // After the first piece there are four digits, 1441, which is as many as a short model
        // name has. They must be neither taken nor refused, because "44" then completes 144144.
        QTest::newRow("13-character name does not take a 15-character one")
            << QList<QByteArray>{"KORVA-NEX1441", "44"} << 0u << "KORVA-NEX144144" << 0 << 0u;
        // The two leading characters are dropped as noise. The prefix of nine characters and the
        // four digits 2882 stay, which makes 13 unread bytes.
        QTest::newRow("an unfinished name waits on the ring")
            << QList<QByteArray>{"zzKORVA-NEX2882"} << 0u << "" << 0 << 13u;
        QTest::newRow("digits no check lists are refused")
            << QList<QByteArray>{"KORVA-NEX6464"} << 0u << "" << 1 << 0u;
        // The first two pieces leave "KORVA-NEX6" and "KORVA-NEX646", which may still become a
        // known name. The refusal comes once, when the last 4 completes 6464.
        QTest::newRow("an unknown name in pieces is refused once")
            << QList<QByteArray>{"KORVA-NEX6", "46", "4"} << 0u << "" << 1 << 0u;
        // Refusing a name must not end the pass: the known name right behind it is still
        // recognised, so this row has both one refusal and a model.
        QTest::newRow("a six-digit unknown name, then a known one")
            << QList<QByteArray>{"KORVA-NEX999999KORVA-NEX0808"} << 0u << "KORVA-NEX0808" << 1 << 0u;
        // Two digits or none followed by a dot can't be a model name. Such pieces are skipped
        // without a box, unlike a name with a full set of digits.
        QTest::newRow("prefix with too few digits is noise")
            << QList<QByteArray>{"KORVA-NEX12.KORVA-NEX.KORVA-NEX1616"} << 0u << "KORVA-NEX1616" << 0 << 0u;
    }

    void ringPass()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(unsigned int, start);
        QFETCH(QString, model);
        QFETCH(int, refusals);
        QFETCH(unsigned int, unread);

        CDlgNetControlSet net;
        CDlgSerialControlSet serial;
        // Equal read and write positions mean an empty ring, so the row can start anywhere on it
        // without leaving bytes to read.
        net.m_ring.m_readPos = net.m_ring.m_writePos = start;
        serial.m_ring.m_readPos = serial.m_ring.m_writePos = start;
        for (const QByteArray& piece : pieces) {
            // The ring reports how many bytes it took. Comparing this with the size of the piece
            // rules out that a row passes or fails because part of the piece was left out.
            QCOMPARE(net.appendToRing(piece.constData(), unsigned(piece.size())), unsigned(piece.size()));
            net.parseModelReplies();
            QCOMPARE(serial.appendToRing(piece.constData(), unsigned(piece.size())), unsigned(piece.size()));
            serial.parseModelReplies();
        }
        QCOMPARE(net.m_pModelEdit->text(), model);
        QCOMPARE(serial.m_pModelEdit->text(), model);
        QCOMPARE(net.m_pOkButton->isEnabled(), !model.isEmpty());
        QCOMPARE(serial.m_pOkButton->isEnabled(), !model.isEmpty());
        // Both dialogs went through the same pieces and share one recorder, hence twice the number
        // of refusals. The two must behave alike throughout.
        QCOMPARE(m_modal.of(CModalSeam::Warning).size(), 2 * refusals);
        QCOMPARE(net.m_ring.unread(), unread);
        QCOMPARE(serial.m_ring.unread(), unread);
    }

    // --- import of a project file ---

    void importReadOnly_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("hasTable");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("before");  // the model field before the import
        QTest::addColumn<QString>("model");   // and after it
        QTest::newRow("model recorded") << "Hall.A.db" << true << QStringList{"KORVA-NEX7272"} << "" << "KORVA-NEX7272";
        QTest::newRow("two dots inside the name")
            << "Hall..A.db" << true << QStringList{"KORVA-NEX0808"} << "" << "KORVA-NEX0808";
        QTest::newRow("no model row empties the field")
            << "Hall.A.db" << true << QStringList{} << "KORVA-NEX1616" << "";
        QTest::newRow("no model table keeps the field")
            << "Hall.A.db" << false << QStringList{} << "KORVA-NEX1616" << "KORVA-NEX1616";
        QTest::newRow("no model table, empty field") << "Hall.A.db" << false << QStringList{} << "" << "";
    }

    void importReadOnly()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, hasTable);
        QFETCH(QStringList, rows);
        QFETCH(QString, before);
        QFETCH(QString, model);
        // The folder is named after the row, because several rows use the same file name. In a
        // shared folder the later rows would find the tables and models of the earlier ones.
        const QString dir = m_dir.filePath(QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(dir));
        const QString path = makeProjectFile(dir, fileName, hasTable, rows);
        // The complete base name runs up to the last dot, so "Hall.A.db" gives "Hall.A". The short
        // base name would stop at the first dot and give "Hall".
        const QString baseName = QFileInfo(path).completeBaseName();
        // The bytes are kept to show that the import only reads: a project file must be the same
        // after it, down to the last byte.
        const QByteArray bytes = bytesOf(path);
        const QStringList tables = tablesOf(path);
        const QStringList expectedTables =
            hasTable ? QStringList{"CMachineType", "CSavedCode"} : QStringList{"CSavedCode"};
        QCOMPARE(tables, expectedTables);

        CDlgNetControlSet dlg;
        // This change of text alone makes OK available, which is why the expectation further down
        // looks at the earlier content too.
        if (!before.isEmpty())
            dlg.m_pModelEdit->setText(before);
        m_modal.nextFile = path;
        dlg.sl_selectDBFile();
        QCOMPARE(m_modal.of(CModalSeam::OpenFile).size(), 1);
        QCOMPARE(m_modal.of(CModalSeam::OpenFile).first().filter, uiText("/database_file") + "(*.db)");
        QCOMPARE(m_modal.of(CModalSeam::Warning).size(), 0);
        QCOMPARE(dlg.m_pProjectEdit->text(), baseName);
        QCOMPARE(dlg.m_pModelEdit->text(), model);
        // OK follows the model field once it has changed; the flag follows its text.
        QCOMPARE(dlg.m_pOkButton->isEnabled(), !before.isEmpty() || !model.isEmpty());
        // In the row where a missing model row empties the field, OK stays available but this flag
        // is false: it follows the text now shown, not the fact that there was one.
        QCOMPARE(g_tcpClientMgr->m_bAddOk, !model.isEmpty());
        QCOMPARE(dlg.importedFile(), QFileInfo(path).absoluteFilePath());

        QCOMPARE(bytesOf(path), bytes);
        QCOMPARE(tablesOf(path), tables);
        // The import must not leave this named database connection registered, as that could keep
        // the file in use and get in the way of the next opening.
        QVERIFY(!QSqlDatabase::contains("PjrDBConnection"));

        // The imported file is the project the start dialog opens.
        dlg.sl_sure();
        QCOMPARE(dlg.result(), 1);
        QCOMPARE(g_projectName, baseName);
        // The folder is stored with a slash at the end, like the project root, while
        // absolutePath() gives it without one.
        QCOMPARE(g_importDir, QFileInfo(path).absolutePath() + "/");
        QCOMPARE(dlg.importedFile(), QFileInfo(path).absoluteFilePath());
        // No device was probed: there is no connection to list.
        QVERIFY(!g_tcpClientMgr->m_bAddOk);
        QVERIFY(g_tcpClientMgr->m_clients.isEmpty());
        QCOMPARE(bytesOf(path), bytes);
    }

    void importRefused_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("content");  // 0 project of the given model, 1 no model table, 2 not a database
        QTest::addColumn<QString>("model");

        QTest::newRow("unknown model in the file") << "other.db" << 0 << "KORVA-NEX6464";
        // The model text comes from the file and is untrusted as far as its form goes. The row
        // shows that markup is refused as a model and repeated literally.
        QTest::newRow("markup as the model") << "markup.db" << 0 << "<b>KORVA</b>";
        QTest::newRow("not a database") << "text.db" << 2 << "";
        QTest::newRow("name with a colon") << "a:b.db" << 0 << "KORVA-NEX3232";
        QTest::newRow("name ending in a space") << "hall .db" << 0 << "KORVA-NEX3232";
        QTest::newRow("name ending in an ideographic space")
            << QString::fromUtf8("hall\u3000.db") << 0 << "KORVA-NEX3232";
        QTest::newRow("name beginning with a dot") << ".hidden.db" << 0 << "KORVA-NEX3232";
        QTest::newRow("name with a control character") << "a\tb.db" << 0 << "KORVA-NEX3232";
    }

    void importRefused()
    {
        QFETCH(QString, fileName);
        QFETCH(int, content);
        QFETCH(QString, model);
        QString path;
        if (content == 2) {
            path = m_dir.filePath(fileName);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file exists, can be read and has the right ending, so the refusal has to come
            // from its content. It even names a valid model, which must not be picked up.
            f.write("KORVA-NEX3232 is not a database\n");
        } else {
            path = makeProjectFile(m_dir.path(), fileName, content == 0, {model});
        }
        const QByteArray bytes = bytesOf(path);
        QVERIFY(!bytes.isEmpty());

        CDlgSerialControlSet serial;
        CDlgNetControlSet net;
        m_modal.nextFile = path;
        net.sl_selectDBFile();
        // Both dialogs import the same file through the same recorder, so one refusal each makes
        // two warnings. The network dialog goes first, and its warning is the first in the list.
        serial.sl_selectDBFile();

        QCOMPARE(m_modal.of(CModalSeam::Warning).size(), 2);
        // A refused file leaves nothing behind: no project name, no model and no OK. An unsuitable
        // file name is refused even when the model inside is a known one.
        for (QLineEdit* field : {net.m_pProjectEdit, net.m_pModelEdit, serial.m_pProjectEdit, serial.m_pModelEdit})
            QVERIFY(field->text().isEmpty());
        QVERIFY(!net.m_pOkButton->isEnabled());
        QVERIFY(!serial.m_pOkButton->isEnabled());
        QVERIFY(net.importedFile().isEmpty());
        QCOMPARE(bytesOf(path), bytes);
        // A refused model is named as the file records it (the box shows plain text).
        if (content == 0 && fileName.startsWith("markup"))
            QVERIFY(m_modal.of(CModalSeam::Warning).first().text.contains("\"<b>KORVA</b>\""));
    }

    // The import's file dialog starts in the project folder of the model the
    // dialog shows; with no model shown, or no folder made for it yet, in the
    // project root.
    void importStartsInTheProjectFolder_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("probed");
        QTest::addColumn<bool>("folderMade");
        QTest::newRow("network, no model yet") << false << false << true;
        QTest::newRow("network, model probed") << false << true << true;
        QTest::newRow("network, model without a folder") << false << true << false;
        QTest::newRow("serial, model probed") << true << true << true;
    }

    void importStartsInTheProjectFolder()
    {
        QFETCH(bool, serial);
        QFETCH(bool, probed);
        QFETCH(bool, folderMade);
        const QString model = serial ? QStringLiteral("KORVA-NEX0808") : QStringLiteral("KORVA-NEX7272");
        const QString folder = QDir(g_projectDir).filePath(model);
        // The folder lies in the project root shared by the whole run, so each row creates or
        // removes it explicitly. Otherwise the row without a folder would depend on the row before
        // it.
        if (folderMade)
            QVERIFY(QDir().mkpath(folder));
        else
            QVERIFY(QDir(folder).removeRecursively());
        CDeviceSimulator sim(model);
        FixedLister lister;
        std::unique_ptr<CDlgNetControlSet> net;
        std::unique_ptr<CDlgSerialControlSet> com;
        QPushButton* import = nullptr;
        if (serial) {
            com = serialDialog(lister, {sim.openPty()});
            if (probed)
                QVERIFY(probe(*com, model));
            import = com->m_pImportButton;
        } else {
            QVERIFY(sim.listenTcp());
            net = netDialog(sim.tcpPort());
            QVERIFY(net);
            if (probed)
                QVERIFY(probe(*net, model));
            import = net->m_pImportButton;
        }
        m_modal.nextFile.clear();  // cancelled
        QTest::mouseClick(import, Qt::LeftButton);
        const QList<CModalSeam::Request> asked = m_modal.of(CModalSeam::OpenFile);
        QCOMPARE(asked.size(), 1);
        // Both conditions are needed: in the first row the folder exists, but no model is shown,
        // so the dialog starts in the root all the same.
        const QString expected = probed && folderMade ? folder : g_projectDir;
        // Cleaning both paths removes the slash at the end of the project root, so only the
        // folders themselves are compared.
        QCOMPARE(QDir::cleanPath(asked[0].value), QDir::cleanPath(expected));
    }

    void importCancelled()
    {
        CDlgNetControlSet dlg;
        m_modal.nextFile.clear();
        dlg.sl_selectDBFile();
        // The question must have been asked, otherwise the empty fields below would prove nothing
        // about cancelling it.
        QCOMPARE(m_modal.of(CModalSeam::OpenFile).size(), 1);
        QVERIFY(dlg.m_pProjectEdit->text().isEmpty());
        QVERIFY(!dlg.m_pOkButton->isEnabled());
    }

    void importAfterProbe_data()
    {
        QTest::addColumn<QString>("fileModel");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same model") << "KORVA-NEX3232" << true;
        QTest::newRow("another model") << "KORVA-NEX7272" << false;
    }

    void importAfterProbe()
    {
        QFETCH(QString, fileModel);
        QFETCH(bool, accepted);
        const QString dir = m_dir.filePath(QString("after-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(dir));
        const QString path = makeProjectFile(dir, "Studio.db", true, {fileModel});

        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        auto dlg = netDialog(sim.tcpPort());
        QVERIFY(dlg);
        QVERIFY(probe(*dlg, "KORVA-NEX3232"));
        m_modal.nextFile = path;
        dlg->sl_selectDBFile();
        // The other model's file is accepted into the field at first, in both rows. The comparison
        // with the probed device happens only at OK.
        QCOMPARE(dlg->m_pProjectEdit->text(), QString("Studio"));

        dlg->sl_sure();
        const QList<CModalSeam::Request> boxes = m_modal.of(CModalSeam::Information);
        // The file's model and the probed one differ in the second row, which brings up one
        // information box and keeps the dialog open. Result, project name, import folder and
        // client list then stay as they were.
        QCOMPARE(boxes.size(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(boxes.first().title, uiText("/project_file_win_title"));
            QCOMPARE(boxes.first().text, uiText("/project_file_win_text"));
            QCOMPARE(boxes.first().choices, QStringList{uiText("/project_file_win_sure_button")});
        }
        QCOMPARE(dlg->result(), accepted ? 1 : 0);
        QCOMPARE(g_projectName, accepted ? QString("Studio") : QString());
        QCOMPARE(g_importDir, accepted ? QFileInfo(path).absolutePath() + "/" : QString());
        QCOMPARE(g_tcpClientMgr->m_clients.size(), accepted ? 1 : 0);
        if (!accepted)
            QVERIFY(dlg->m_pProbeClient);  // still the dialog's: open, fields unchanged
    }

    void probeAfterImportNamesTheModel()
    {
        const QString dir = m_dir.filePath("probe-after");
        QVERIFY(QDir().mkpath(dir));
        const QString path = makeProjectFile(dir, "Lobby.db", true, {"KORVA-NEX0808"});
        CDeviceSimulator sim("KORVA-NEX0808");
        QVERIFY(sim.listenTcp());
        auto dlg = netDialog(sim.tcpPort());
        QVERIFY(dlg);
        m_modal.nextFile = path;
        dlg->sl_selectDBFile();
        QVERIFY(probe(*dlg, "KORVA-NEX0808"));
        // The probe replaces the imported name "Lobby" with the model. OK then has to follow what
        // the field shows and forget the file chosen earlier.
        QCOMPARE(dlg->m_pProjectEdit->text(), QString("KORVA-NEX0808"));
        dlg->sl_sure();
        QCOMPARE(g_projectName, QString("KORVA-NEX0808"));
        // The project is no longer the imported file.
        QVERIFY(g_importDir.isEmpty());
    }

    // --- project names at OK ---

    void projectNameAtOk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        // The file name limit of the folder the project lives in, with room
        // for "<name>.db-journal".
        const long max = pathconf(QFile::encodeName(g_projectDir).constData(), _PC_NAME_MAX);
        // pathconf returns -1 when there is no fixed limit or the folder can't be asked; 255 is
        // used then. The value counts bytes and not characters.
        const int limit = max > 0 ? int(max) : 255;
        const QString e = QString::fromUtf8("\xc3\xa9");  // two bytes in UTF-8
        QTest::newRow("plain") << "Main Hall 2" << true;
        QTest::newRow("inner dot") << "hall.v2" << true;
        QTest::newRow("two dots inside") << "x..y" << true;
        // The ending ".db-journal" takes 11 bytes. With a limit of 255, 244 letters just fit and
        // the 245 of the next row are one too many, although "name.db" alone would have room.
        QTest::newRow("longest name that fits") << QString(limit - 11, 'a') << true;
        QTest::newRow("one byte too long") << QString(limit - 10, 'a') << false;
        // With a limit of 255 this gives 123 letters of two bytes each, so 246 bytes, and 257 with
        // the ending. Counted in characters it would seem to fit. The next row has 122 letters,
        // 244 bytes, and reaches exactly 255.
        QTest::newRow("too long in UTF-8 bytes") << e.repeated((limit - 9) / 2) << false;
        QTest::newRow("fits in UTF-8 bytes") << e.repeated((limit - 11) / 2) << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("parent folder") << ".." << false;
        QTest::newRow("parent folder with more") << "../x" << false;
        QTest::newRow("colon") << "C:hall" << false;
        QTest::newRow("control character") << "hall\x01" << false;
        QTest::newRow("leading space") << " hall" << false;
        QTest::newRow("trailing dot") << "hall." << false;
        // Blanks of every kind at the ends, and text with no UTF-8 form.
        QTest::newRow("trailing ideographic space") << QString::fromUtf8("hall\u3000") << false;
        QTest::newRow("leading no-break space") << QString::fromUtf8("\u00a0hall") << false;
        QTest::newRow("trailing em space") << QString::fromUtf8("hall\u2003") << false;
        QTest::newRow("trailing line separator") << QString::fromUtf8("hall\u2028") << false;
        // Only blanks at the ends are refused. The same character that is refused at the end of a
        // name further up is allowed inside it.
        QTest::newRow("ideographic space inside") << QString::fromUtf8("\u5927\u3000\u5385") << true;
        // Half a surrogate pair has no UTF-8 form, so it can't be turned into a file name and back
        // without loss. The complete pair in the last row is an ordinary character and is
        // accepted.
        QTest::newRow("lone high surrogate") << QString("a") + QChar(0xd800) + "b" << false;
        QTest::newRow("lone low surrogate at the end") << QString("ab") + QChar(0xdc00) << false;
        QTest::newRow("surrogate pair") << QString::fromUtf8("a\U0001F3ACb") << true;
    }

    void projectNameAtOk()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        CDlgNetControlSet net;
        CDlgSerialControlSet serial;
        m_modal.requests.clear();
        // A marker that none of the rows uses. If it is still there after OK, the refused name was
        // not stored, not even for a moment as the final value.
        g_projectName = "before";
        for (QDialog* dlg : {static_cast<QDialog*>(&net), static_cast<QDialog*>(&serial)}) {
            // The dialog's result is 0 from the start, which is also the value of a rejected
            // dialog. With -1 the test can see that a refused name neither accepts nor rejects it,
            // so it stays open.
            dlg->setResult(-1);
            if (dlg == &net) {
                net.m_pProjectEdit->setText(name);
                net.sl_sure();
            } else {
                serial.m_pProjectEdit->setText(name);
                serial.sl_sure();
            }
            QCOMPARE(dlg->result(), accepted ? 1 : -1);
            QCOMPARE(g_projectName, accepted ? name : QString("before"));
            // Put back for the second dialog, which would otherwise start with the name stored by
            // the first.
            g_projectName = "before";
        }
        QCOMPARE(m_modal.of(CModalSeam::Warning).size(), accepted ? 0 : 2);
    }

    // --- serial dialog on a pseudo-terminal ---

    void serialProbe()
    {
        CDeviceSimulator sim("KORVA-NEX1616");
        const QString pty = sim.openPty();
        QVERIFY(!pty.isEmpty());
        FixedLister lister;
        lister.ports = QStringList{pty};
        CSerialPortLister::setCurrent(&lister);

        CDlgSerialControlSet dlg;
        // Constructing the dialog only lists the ports. The shared port is opened by Test, so a
        // dialog that is merely looked at does not occupy a device.
        QVERIFY(!g_serialPort);
        QCOMPARE(dlg.m_pPortCombo->count(), 1);
        QCOMPARE(dlg.sl_getHostCom(), pty);
        // The list has 15 rates with 9600 selected at the start; index 14 is the last entry. A
        // changed order or default would show up in these three checks.
        QCOMPARE(dlg.m_pBaudCombo->count(), 15);
        QCOMPARE(dlg.sl_getHostBaudRate(), QString("9600"));
        QCOMPARE(dlg.m_pBaudCombo->itemText(14), QString("256000"));
        QVERIFY(m_modal.requests.isEmpty());

        dlg.sl_autoCheck();
        QVERIFY(g_serialPort && g_serialPort->isOpen());
        QCOMPARE(dlg.m_pProbeClient->m_strBaudRate, QString("9600"));
        QTRY_COMPARE_WITH_TIMEOUT(dlg.m_pModelEdit->text(), QString("KORVA-NEX1616"), 5000);
        // Tested with contains(), because the opening of the port sends a heartbeat first and the
        // query is not the only thing received.
        QVERIFY(sim.received().contains("/*Type;"));
        QCOMPARE(dlg.m_pProjectEdit->text(), QString("KORVA-NEX1616"));
        QVERIFY(!dlg.m_pTestButton->isEnabled());
        QVERIFY(g_serialClientMgr->m_bAddOk);

        CSerialClient* client = dlg.m_pProbeClient;
        dlg.sl_sure();
        QCOMPARE(dlg.result(), 1);
        QCOMPARE(g_serialClientMgr->m_clients, QList<CSerialClient*>{client});
        QCOMPARE(dlg.takenClient(), client);
        QCOMPARE(g_projectName, QString("KORVA-NEX1616"));
        QVERIFY(g_serialPort && g_serialPort->isOpen());  // now the adopted client's port
    }

    // Return in a field of either connection dialog presses no key (no file
    // dialog, no probe, the dialog stays); Tab moves on; Escape closes it.
    void keysInTheConnectionDialogs_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QString>("field");
        QTest::newRow("network, address") << false << "address";
        QTest::newRow("network, port") << false << "port";
        QTest::newRow("network, project") << false << "project";
        QTest::newRow("serial, project") << true << "project";
    }

    void keysInTheConnectionDialogs()
    {
        QFETCH(bool, serial);
        QFETCH(QString, field);
        std::unique_ptr<QDialog> dlg;
        QWidget* typed = nullptr;
        if (serial) {
            auto* d = new CDlgSerialControlSet;
            typed = d->m_pProjectEdit;
            dlg.reset(d);
        } else {
            auto* d = new CDlgNetControlSet;
            // The address entry consists of several fields; findChild returns one of its line
            // edits, which is enough to type into. The cast in the last branch gives the branches
            // a common type.
            typed = field == "address" ? d->m_pIpEdit->findChild<QLineEdit*>()
                    : field == "port"  ? d->m_pPortEdit
                                       : static_cast<QWidget*>(d->m_pProjectEdit);
            dlg.reset(d);
        }
        QVERIFY(typed);
        dlg->show();
        // Focus and key handling depend on an active window, so the test waits for it before it
        // sends any key.
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        typed->setFocus();
        QTest::keyClicks(typed, QStringLiteral("1"));
        // Return and the keypad's Enter are two different key codes, and a dialog treats both as a
        // press of its default button, so both are tried.
        QTest::keyClick(typed, Qt::Key_Return);
        QTest::keyClick(typed, Qt::Key_Enter);
        QVERIFY(dlg->isVisible());
        QVERIFY(m_modal.requests.isEmpty());
        if (!serial)
            QVERIFY(!static_cast<CDlgNetControlSet*>(dlg.get())->m_pProbeClient);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != typed);
        // The key goes to the widget that has the focus by now. It must reach the dialog from
        // there, no matter which field or button that is.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QVERIFY(m_modal.requests.isEmpty());
    }

    // Tab to Cancel and Return closes either dialog without a probe, a file
    // dialog or a listed connection.
    void returnOnAFocusedCancel_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::newRow("network") << false;
        QTest::newRow("serial") << true;
    }

    void returnOnAFocusedCancel()
    {
        QFETCH(bool, serial);
        std::unique_ptr<QDialog> dlg;
        QPushButton* cancel = nullptr;
        QLineEdit* project = nullptr;
        if (serial) {
            auto* d = new CDlgSerialControlSet;
            cancel = d->m_pCancelButton;
            project = d->m_pProjectEdit;
            dlg.reset(d);
        } else {
            auto* d = new CDlgNetControlSet;
            cancel = d->m_pCancelButton;
            project = d->m_pProjectEdit;
            dlg.reset(d);
        }
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        project->setFocus();
        QTest::keyClicks(project, QStringLiteral("p1"));
        // Eight steps are the upper limit, so a tab order that does not reach Cancel ends the loop
        // and fails in the comparison below, and does not run forever.
        for (int i = 0; i < 8 && QApplication::focusWidget() != cancel; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), cancel);
        QTest::keyClick(cancel, Qt::Key_Return);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        QVERIFY(m_modal.requests.isEmpty());
        if (!serial)
            QVERIFY(!static_cast<CDlgNetControlSet*>(dlg.get())->m_pProbeClient);
    }

    // Return on a focused key of either connection dialog: Cancel takes it
    // and closes the dialog without connecting; Import and Test are no
    // default keys and take none (no file dialog, no probe, no link). OK
    // cannot have the focus before a test.
    void returnOnTheConnectionDialogsKeys_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QString>("key");
        // Two dialogs with three keys each give six rows, named for example "serial, Test".
        for (const bool serial : {false, true}) {
            for (const char* key : {"Import", "Test", "Cancel"})
                QTest::addRow("%s, %s", serial ? "serial" : "network", key) << serial << QString(key);
        }
    }

    void returnOnTheConnectionDialogsKeys()
    {
        QFETCH(bool, serial);
        QFETCH(QString, key);
        std::unique_ptr<QDialog> dlg;
        QList<QPushButton*> keys;
        if (serial) {
            auto* d = new CDlgSerialControlSet;
            keys = {d->m_pImportButton, d->m_pTestButton, d->m_pOkButton, d->m_pCancelButton};
            dlg.reset(d);
        } else {
            auto* d = new CDlgNetControlSet;
            keys = {d->m_pImportButton, d->m_pTestButton, d->m_pOkButton, d->m_pCancelButton};
            dlg.reset(d);
        }
        // The order of these names must match the order of the buttons in the two lists above. An
        // unknown name gives -1, for which value() returns a null pointer that the next check
        // catches.
        const int index = QStringList{"Import", "Test", "OK", "Cancel"}.indexOf(key);
        QPushButton* focused = keys.value(index);
        QVERIFY(focused);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        focused->setFocus(Qt::TabFocusReason);
        QVERIFY(focused->hasFocus());
        const bool closes = key == QLatin1String("Cancel");
        QTest::keyClick(focused, Qt::Key_Return);
        QCOMPARE(dlg->isVisible(), !closes);
        // The result is 0 in all rows: Cancel rejects the dialog, and a dialog that is still open
        // has not been given another result. Visibility is what tells the two apart.
        QCOMPARE(dlg->result(), 0);
        QVERIFY(m_modal.requests.isEmpty());
        if (!serial)
            QVERIFY(!static_cast<CDlgNetControlSet*>(dlg.get())->m_pProbeClient);
        QVERIFY(g_tcpClientMgr->m_clients.isEmpty());
        QVERIFY(g_serialClientMgr->m_clients.isEmpty());
    }

    void serialCancel_data()
    {
        QTest::addColumn<bool>("tested");
        QTest::newRow("after a successful test") << true;
        QTest::newRow("before any test") << false;
    }

    void serialCancel()
    {
        QFETCH(bool, tested);
        CDeviceSimulator sim("KORVA-NEX0808");
        FixedLister lister;
        lister.ports = QStringList{sim.openPty()};
        CSerialPortLister::setCurrent(&lister);

        CDlgSerialControlSet dlg;
        // Without a test both guarded pointers stay null, so the checks for deletion at the end
        // hold by themselves. In the tested row they show that port and client were really
        // destroyed.
        QPointer<CSerialPort> port;
        QPointer<CSerialClient> client;
        if (tested) {
            dlg.sl_autoCheck();
            port = g_serialPort;
            client = dlg.m_pProbeClient.data();
            QVERIFY(port && port->isOpen());
            QTRY_COMPARE_WITH_TIMEOUT(dlg.m_pModelEdit->text(), QString("KORVA-NEX0808"), 5000);
        }
        // No listed client uses the port in this case, so cancelling releases it together with the
        // probing client. With a listed client the port would have to stay.
        dlg.sl_close();
        QCOMPARE(dlg.result(), 0);
        QVERIFY(!g_serialPort);
        QVERIFY(!port);
        QVERIFY(!client);
        QVERIFY(!g_serialClientMgr->m_bAddOk);
        QVERIFY(g_serialClientMgr->m_clients.isEmpty());
    }

    // The system's lister offers the simulator's pseudo-terminal that run.sh
    // names, and the device answers on it; without the name it is not listed.
    void simulatorPtyOffered()
    {
        CDeviceSimulator sim("KORVA-NEX0808");
        const QString pty = sim.openPty();
        QVERIFY(!pty.isEmpty());
        // Takes away the fixed list that init() set, so the system's own lister is asked.
        CSerialPortLister::setCurrent(nullptr);
        // The variable may already be set in the environment the test runs in, so it is cleared
        // before the negative check.
        qunsetenv("VELMORA_SIM_PTY");
        QVERIFY(!CSerialPortLister::current()->availablePorts().contains(pty));
        qputenv("VELMORA_SIM_PTY", pty.toLocal8Bit());
        const QStringList ports = CSerialPortLister::current()->availablePorts();
        qunsetenv("VELMORA_SIM_PTY");
        // Exactly once: the name from the environment must not appear a second time if the lister
        // finds the device in another way too.
        QCOMPARE(ports.count(pty), 1);

        // The variable is needed only while the dialog is constructed, since that is when it asks
        // for the ports. It is removed right after, so later tests don't see it.
        qputenv("VELMORA_SIM_PTY", pty.toLocal8Bit());
        CDlgSerialControlSet dlg;
        qunsetenv("VELMORA_SIM_PTY");
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const int row = dlg.m_pPortCombo->findText(pty);
        QVERIFY(row >= 0);
        dlg.m_pPortCombo->setFocus();
        // Moves one entry at a time towards the wanted row, as the list can also hold real ports
        // of the machine whose number is not known.
        while (dlg.m_pPortCombo->currentIndex() != row)
            QTest::keyClick(dlg.m_pPortCombo, dlg.m_pPortCombo->currentIndex() < row ? Qt::Key_Down : Qt::Key_Up);
        QTest::mouseClick(dlg.m_pTestButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.m_pModelEdit->text(), QString("KORVA-NEX0808"), 5000);
        dlg.sl_close();
    }

    void serialDialogReleasesAnEarlierPort()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        const QString pty = sim.openPty();
        // An open port without a listed client, as an earlier dialog might leave it. The new
        // dialog has to release it, while a port in use by a listed client must be kept, which the
        // next test shows.
        g_serialPort = new CSerialPort(pty, SerialPortSettings());
        QVERIFY(g_serialPort->open(QIODevice::ReadWrite));
        QPointer<CSerialPort> earlier = g_serialPort;

        FixedLister lister;
        lister.ports = QStringList{pty};
        CSerialPortLister::setCurrent(&lister);
        CDlgSerialControlSet dlg;
        // The guarded pointer shows that the old port object is destroyed by the dialog's
        // constructor and not just replaced in the global variable.
        QVERIFY(!earlier);
        QVERIFY(!g_serialPort);

        // The same device opens again from the new dialog.
        dlg.sl_autoCheck();
        QVERIFY(g_serialPort && g_serialPort->isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(dlg.m_pModelEdit->text(), QString("KORVA-NEX3232"), 5000);
    }

    void listedSerialClientKeepsThePort_data()
    {
        QTest::addColumn<bool>("tested");  // the new dialog tested another device
        QTest::addColumn<QString>("end");  // cancel, close, destroy
        QTest::newRow("cancelled before a test") << false << "cancel";
        QTest::newRow("cancelled after testing another device") << true << "cancel";
        QTest::newRow("window closed after testing another device") << true << "close";
        QTest::newRow("destroyed after testing another device") << true << "destroy";
    }

    // A dialog opened again and left without a new connection leaves the
    // listed serial client its port and its device.
    void listedSerialClientKeepsThePort()
    {
        QFETCH(bool, tested);
        QFETCH(QString, end);
        CDeviceSimulator sim("KORVA-NEX0808");
        CDeviceSimulator other("KORVA-NEX1616");
        FixedLister lister;
        QPointer<CSerialClient> listed = listSerial(sim, lister);
        QVERIFY(listed);
        QCOMPARE(g_serialClientMgr->m_clients, QList<CSerialClient*>{listed.data()});
        QVERIFY(stillTalks(sim, listed));

        // The other device comes first in the list and is therefore the one selected for the test,
        // while the listed client's port is offered as well.
        auto dlg = serialDialog(lister, {other.openPty(), sim.ptyPath()});
        // The listed client still uses the shared port, so opening the dialog must not release it.
        QVERIFY(g_serialPort);
        if (tested) {
            QVERIFY(probe(*dlg, "KORVA-NEX1616"));
            QVERIFY(other.received().contains("/*Type;"));
        }
        QPointer<CSerialClient> probeClient = dlg->m_pProbeClient.data();
        // The case "destroy" matches neither branch: the dialog then ends through reset() alone,
        // without Cancel or a close event, and its destructor has to give the port back.
        if (end == "cancel") {
            dlg->sl_close();
        } else if (end == "close") {
            QCloseEvent close;
            QCoreApplication::sendEvent(dlg.get(), &close);
        }
        dlg.reset();
        QVERIFY(!probeClient);
        QVERIFY(!g_serialClientMgr->m_bAddOk);
        QCOMPARE(g_serialClientMgr->m_clients, QList<CSerialClient*>{listed.data()});
        QVERIFY(stillTalks(sim, listed));
        QCOMPARE(g_serialClientMgr->sendGetStatus(), 9);
        QVERIFY(sim.waitForReceived(11 + 9, 3000));
        QVERIFY(sim.received().endsWith("/*Status."));
    }

    // A second connection on a listed serial port is refused with the reason,
    // and the listed client keeps its link.
    void duplicateSerialPortSaysWhy()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        FixedLister lister;
        CSerialClient* listed = listSerial(sim, lister);
        QVERIFY(listed);
        auto dlg = serialDialog(lister, {sim.ptyPath()});
        QVERIFY(probe(*dlg, "KORVA-NEX3232"));
        QPointer<CSerialClient> refused = dlg->m_pProbeClient.data();
        dlg->sl_sure();
        // As with the network dialog, a refused connection still closes the dialog with result 1.
        // The flag and the missing client tell that nothing was added.
        QCOMPARE(dlg->result(), 1);
        QVERIFY(!g_serialClientMgr->m_bAddOk);
        QVERIFY(!dlg->takenClient());
        QCOMPARE(g_serialClientMgr->m_clients, QList<CSerialClient*>{listed});
        QCOMPARE(m_modal.of(CModalSeam::Warning).size(), 1);
        QVERIFY2(m_modal.of(CModalSeam::Warning).first().text.contains(sim.ptyPath()),
                 qPrintable(m_modal.of(CModalSeam::Warning).first().text));
        dlg.reset();
        // Lets a pending deletion of the refused client run now. The last check then proves that
        // its end did not take the shared port away from the listed client.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!refused);
        QVERIFY(stillTalks(sim, listed));
    }

    void serialNoPortThenAnother()
    {
        FixedLister none;
        CSerialPortLister::setCurrent(&none);
        CDlgSerialControlSet dlg;
        // An empty port list is reported by the constructor, before the dialog is shown.
        QCOMPARE(m_modal.of(CModalSeam::Critical).size(), 1);
        QCOMPARE(m_modal.of(CModalSeam::Critical).first().title, uiText("/available_serial"));
        QCOMPARE(dlg.m_pPortCombo->count(), 0);
        QVERIFY(!dlg.m_pOkButton->isEnabled());

        dlg.sl_autoCheck();
        QCOMPARE(m_modal.of(CModalSeam::Warning).size(), 1);
        QCOMPARE(m_modal.of(CModalSeam::Warning).first().title, uiText("/serial_open_fail"));
        // The client is created by the first test even though no port could be opened. It is kept
        // to show that the next test uses the same one again.
        CSerialClient* client = dlg.m_pProbeClient;
        QVERIFY(client);

        // Another port, the same client.
        CDeviceSimulator sim("KORVA-NEX7272");
        // A combo box selects the first entry added to an empty list, so the new port needs no
        // further selection.
        dlg.m_pPortCombo->addItem(sim.openPty());
        dlg.sl_autoCheck();
        QCOMPARE(dlg.m_pProbeClient.data(), client);
        QVERIFY(g_serialPort && g_serialPort->isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(dlg.m_pModelEdit->text(), QString("KORVA-NEX7272"), 5000);
        // Still the one warning from the failed attempt: the successful test adds none.
        QCOMPARE(m_modal.of(CModalSeam::Warning).size(), 1);
    }

    // --- IP address entry ---

    void ipSettext_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        const QStringList empty{"", "", "", ""};
        QTest::newRow("default address") << "192.168.0.2" << QStringList{"192", "168", "0", "2"};
        // Leading zeros are kept as they were given; the octets are stored as text and not
        // converted to numbers and back.
        QTest::newRow("leading zeros") << "010.001.000.255" << QStringList{"010", "001", "000", "255"};
        // From here on the texts are not valid addresses. One bad octet empties all four fields;
        // the valid ones are not taken over.
        QTest::newRow("three octets") << "192.168.0" << empty;
        QTest::newRow("octet above 255") << "192.168.0.256" << empty;
        QTest::newRow("letters") << "a.b.c.d" << empty;
        QTest::newRow("five octets") << "1.2.3.4.5" << empty;
        QTest::newRow("empty octet") << "1..3.4" << empty;
        QTest::newRow("empty") << "" << empty;
    }

    void ipSettext()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        MyIpAddrEdit edit;
        // A valid address goes in first, so a refused text can be seen to clear the fields.
        // Starting from an empty entry, ignoring the text would look the same.
        edit.settext("9.9.9.9");
        edit.settext(text);
        QCOMPARE(partsOf(edit), parts);
        QCOMPARE(edit.text(), parts.join('.'));
    }

    void ipSettextSignals()
    {
        MyIpAddrEdit edit;
        QCOMPARE(edit.text(), QString("..."));
        QSignalSpy changed(&edit, &MyIpAddrEdit::textchanged);
        QSignalSpy edited(&edit, &MyIpAddrEdit::textedited);
        edit.settext("192.168.0.2");
        // One signal for each octet whose text changes, and each carries the whole address as it
        // stands at that moment. The list below shows it filling up from left to right.
        QCOMPARE(changed.size(), 4);
        const QStringList seen = {changed[0][0].toString(), changed[1][0].toString(), changed[2][0].toString(),
                                  changed[3][0].toString()};
        QCOMPARE(seen, (QStringList{"192...", "192.168..", "192.168.0.", "192.168.0.2"}));
        edit.settext("192.168.0.7");
        // Only the last octet differs from the address before, so a single signal is added to the
        // four. Octets set to the same text stay silent.
        QCOMPARE(changed.size(), 5);
        QCOMPARE(changed.last()[0].toString(), QString("192.168.0.7"));
        // Setting the address from code reports textchanged only. textedited is kept for input by
        // the operator, which the typing test checks.
        QCOMPARE(edited.size(), 0);
    }

    void ipTyping_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<int>("focused");  // octet 1 to 4

        const QString none;
        // Three digits fill an octet and move the focus on, so no dot is needed. After 192, 168
        // and 002 the focus stands in the empty fourth octet.
        QTest::newRow("nine digits") << none << "192168002" << QStringList{"192", "168", "002", ""} << 4;
        QTest::newRow("dots move on") << none << "10.0.0.1" << QStringList{"10", "0", "0", "1"} << 4;
        // Any third digit after 26 would give at least 260, so the octet is complete with two
        // digits. After 25 a digit from 0 to 5 is still possible, and the focus stays, as the next
        // row shows.
        QTest::newRow("26 moves on at once") << none << "26" << QStringList{"26", "", "", ""} << 2;
        QTest::newRow("25 stays") << none << "25" << QStringList{"25", "", "", ""} << 1;
        QTest::newRow("25 then a third digit") << none << "255" << QStringList{"255", "", "", ""} << 2;
        QTest::newRow("a 6 after 25 is refused") << none << "256" << QStringList{"25", "", "", ""} << 1;
        QTest::newRow("09 stays") << none << "09" << QStringList{"09", "", "", ""} << 1;
        // There is no octet to move on to, so the dot has no effect, and the 9 is refused because
        // 2559 is no octet.
        QTest::newRow("fourth octet keeps the focus") << none << "1.2.3.255.9" << QStringList{"1", "2", "3", "255"}
                                                      << 4;
        QTest::newRow("a dot in an empty octet moves on") << none << ".7" << QStringList{"", "7", "", ""} << 2;
        // A dot right after an octet that moved on by itself does not skip the next octet.
        QTest::newRow("loopback over the default address")
            << "192.168.0.2" << "127.0.0.1" << QStringList{"127", "0", "0", "1"} << 4;
        QTest::newRow("full octets with dots") << none << "192.168.100.200" << QStringList{"192", "168", "100", "200"}
                                               << 4;
        // 26 moves on by itself and the dot after it is swallowed, so the 5 lands in the second
        // octet and replaces the 2 there. A single digit leaves the focus where it is.
        QTest::newRow("26 then a dot") << "1.2.3.4" << "26.5" << QStringList{"26", "5", "3", "4"} << 2;
        // 127 moves on by itself and the first dot is swallowed; the second one moves from the
        // second octet to the third, where 9 replaces 3. The second octet keeps its 2.
        QTest::newRow("two dots still move on twice") << "1.2.3.4" << "127..9" << QStringList{"127", "2", "9", "4"}
                                                       << 3;
    }

    void ipTyping()
    {
        QFETCH(QString, preset);
        QFETCH(QString, keys);
        QFETCH(QStringList, parts);
        QFETCH(int, focused);

        QWidget window;
        // The entry is a child of the window, which deletes it. The window is on the stack and
        // outlives the pointer's use here.
        MyIpAddrEdit* edit = new MyIpAddrEdit(&window);
        edit->setFixedSize(200, 20);
        if (!preset.isEmpty())
            edit->settext(preset);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->m_pIpPart1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit->m_pIpPart1));

        QSignalSpy edited(edit, &MyIpAddrEdit::textedited);
        // Each key goes to the field that has the focus at that moment, so the test follows the
        // entry's own jumps from octet to octet as a keyboard would.
        for (QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QCOMPARE(partsOf(*edit), parts);
        MyIpPartLineEdit* const octets[] = {edit->m_pIpPart1, edit->m_pIpPart2, edit->m_pIpPart3, edit->m_pIpPart4};
        // The column counts octets from 1, the array from 0.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(octets[focused - 1]));
        QVERIFY(edited.size() > 0);
        // The last signal must carry the address as it now stands, so that a listener is up to
        // date without asking the entry. A key that was refused at the end must not leave it with
        // an older text.
        QCOMPARE(edited.last()[0].toString(), edit->text());
    }
};

// Creates the QApplication that the dialogs need and runs the test object. The moc file is
// included below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestConnect)
#include "tst_connect.moc"
