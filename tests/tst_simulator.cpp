// The device simulator, driven through real loopback sockets and a real pty.
#include "CDeviceSimulator.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Upper bound for one wait, not a delay: qWaitFor returns as soon as its condition holds, so a
// passing test does not spend these three seconds.
const int kTimeoutMs = 3000;

// The probe a peer sends after a reply: a card-list request, answered with
// card types no test gives the device (see Peer::beforeProbeAnswer).
const QByteArray kProbe("SearchBoardType.");
// Set as both card lists, this turns the answer to the probe into "Inprobe.Outprobe.", 17 bytes.
const QByteArray kProbeCards("probe");

// What the device recorded, without the probes.
QList<QByteArray> commandsOf(const CDeviceSimulator& sim)
{
    QList<QByteArray> commands = sim.commands();
    // Whole commands are compared, so a "SearchBoardType." that a test sends for its own sake
    // vanishes too. The tests that send it check the reply and not this list.
    commands.removeAll(kProbe);
    return commands;
}

QByteArray receivedOf(const CDeviceSimulator& sim)
{
    // Cuts each probe out of the raw byte record and leaves the rest as it came, zero bytes and
    // line ends included.
    return sim.received().replace(kProbe, QByteArray());
}

// A peer connected to the simulator over 127.0.0.1.
struct Peer
{
    // The socket feeds got, and takeAll() empties it, so each read starts counting from nothing.
    // Code that reads the socket directly takes those bytes away from the methods below.
    QTcpSocket socket;
    QByteArray got;
    // Set only by the connectTo() that takes a device. After connecting by port number it stays
    // null, and ask() and reply() cannot confirm the end of a reply. The device must outlive its
    // use here, so tests declare it before the peer.
    CDeviceSimulator* sim = nullptr;
    // What the device puts before each reply (its noise).
    QByteArray noise;

    bool connectTo(CDeviceSimulator& device)
    {
        sim = &device;
        return connectTo(device.tcpPort());
    }
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        // qWaitFor processes events while it waits, which the socket in this thread needs to make
        // progress. Connected here means the client side only: the device may not have counted the
        // connection yet, so tests that depend on connectionCount() wait for that separately.
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, kTimeoutMs);
    }
    // Collects until at least n bytes arrived in total.
    QByteArray readAtLeast(int n, int timeoutMs = kTimeoutMs)
    {
        // A timeout is only a warning. Whatever arrived is still returned, so that the caller's
        // comparison fails and shows the actual bytes. The result can also be longer than n,
        // because readAll() takes everything available. With n at zero or below, the first check
        // succeeds and nothing is waited for.
        if (!QTest::qWaitFor([&] {
                got += socket.readAll();
                return got.size() >= n;
            }, timeoutMs))
            qWarning("waited in vain for %d bytes, got %d", n, int(got.size()));
        return takeAll();
    }
    // Sends the probe and waits for its answer; returns what arrived before
    // it, which the device sent after its last reply (empty: nothing more).
    QByteArray beforeProbeAnswer()
    {
        // An empty result means that nothing more came, so a peer without a device returns a
        // visible text instead and makes the comparison fail.
        if (!sim)
            return QByteArrayLiteral("<no device to probe>");
        // The device's own lists are kept and put back afterwards, because the probe must leave no
        // trace in later replies. While the swap lasts, the answer differs from every card list
        // the tests expect.
        const QByteArray in = sim->inputCardTypes();
        const QByteArray out = sim->outputCardTypes();
        sim->setCardTypes(kProbeCards, kProbeCards);
        // The device puts its noise before this answer as before any other reply. With noise "#"
        // the bytes to wait for are "#Inprobe.Outprobe.".
        const QByteArray answer = noise + "In" + kProbeCards + ".Out" + kProbeCards + ".";
        socket.write(kProbe);
        socket.flush();
        const bool answered = QTest::qWaitFor([&] {
            got += socket.readAll();
            // The answer has to be the last thing received. The method relies on replies on one
            // connection coming in the order of their commands, so everything in front of the
            // answer was sent before it.
            return got.endsWith(answer);
        }, kTimeoutMs);
        // Restored only after the wait, since the device must still hold the probe's lists when it
        // handles the command, and before the failure return, so that a timeout restores them too.
        sim->setCardTypes(in, out);
        if (!answered)
            return QByteArrayLiteral("<no answer to the probe> ") + takeAll();
        // Taking the answer off the end leaves just the surplus bytes, which is an empty array
        // when the device sent exactly what was expected.
        got.chop(answer.size());
        return takeAll();
    }
    // Waits for the expected number of bytes, then for the probe's answer,
    // so that an over-long reply shows itself.
    QByteArray reply(int expected)
    {
        // Read into a variable first, because the operands of + have no fixed order of evaluation
        // and the probe must not go out before the reply is in. If 4 bytes are expected and the
        // device sends "V1.0V1.0", all 8 are returned and the comparison fails.
        const QByteArray r = readAtLeast(expected);
        return r + beforeProbeAnswer();
    }
    // One command and its complete reply. The expected length only decides when the probe is sent;
    // it does not cut the result, so a reply that is too long or too short shows up in the
    // comparison.
    QByteArray ask(const QByteArray& command, int expected)
    {
        socket.write(command);
        socket.flush();
        return reply(expected);
    }
    QByteArray takeAll()
    {
        const QByteArray r = got;
        got.clear();
        return r;
    }
};

// The program's end of the pseudo-terminal, opened like a plain file.
struct PtyPeer
{
    // -1 means closed. The destructor closes the descriptor, so a test that returns early from a
    // failed check does not leave the terminal open.
    int fd = -1;
    ~PtyPeer() { close(); }
    bool open(const QString& path)
    {
        // O_NONBLOCK lets the read loop below return when there is no data; a blocking read would
        // hold up this thread and its event loop. O_NOCTTY keeps the terminal from becoming the
        // controlling terminal of the test process.
        fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return fd >= 0;
    }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        // Makes a second close harmless, as when the destructor runs after an explicit close().
        fd = -1;
    }
    // A partial write counts as a failure, since the device would then see only part of a command.
    bool write(const QByteArray& bytes) { return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size(); }
    QByteArray readAtLeast(int n, int timeoutMs = kTimeoutMs)
    {
        // Unlike in Peer, nothing is kept between calls: bytes beyond n are returned with this
        // call. There is no probe here either, so surplus that arrives later goes unnoticed unless
        // a later read picks it up.
        QByteArray got;
        if (!QTest::qWaitFor([&] {
                char buf[512];
                ssize_t k;
                // Drains the terminal until read() gives 0 or -1. Both only end this round,
                // including the -1 for no data yet and the error while the other end is gone; the
                // outer wait tries again until its timeout.
                while ((k = ::read(fd, buf, sizeof buf)) > 0)
                    got.append(buf, int(k));
                return got.size() >= n;
            }, timeoutMs))
            qWarning("waited in vain for %d bytes, got %d", n, int(got.size()));
        return got;
    }
};

// The status of a fresh device, where output n is fed by input n with kind V. Each report has 12
// bytes, so 8 ports give 96 bytes, from "  V: 01->001" to "  V: 08->008".
QByteArray statusOfIdentity(int ports)
{
    QByteArray r;
    for (int o = 1; o <= ports; ++o)
        r += CDeviceSimulator::routingReport("V", o, o, false);
    return r;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own simulator, so no routing, record or setting
// carries over from one test or row to the next.
class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    void probe_data();
    void probe();
    void heartbeat();
    void status();
    void status288();
    void cardLists_data();
    void cardLists();
    void customCardTypes();
    void routing_data();
    void routing();
    void threeDigitFormInStatus();
    void acknowledgements_data();
    void acknowledgements();
    void chainedSetup();
    void bareMemoryCommands_data();
    void bareMemoryCommands();
    void framing_data();
    void framing();
    void chunkedReplies();
    void markerIsTakenOff_data();
    void markerIsTakenOff();
    void noise();
    void silent();
    void refuseConnections();
    void stopAndRelistenSamePort();
    void closeConnectionsKeepsListening();
    void repliesGoToTheSender();
    void inject();
    void flood_data();
    void flood();
    void floodAfterEachReply();
    void ptyRoundTrip();
    void ptyChunked();
    void ptySkipsANumberStillLocked();
    void recordsAllTransportsInOrder();
    void commandLine_data();
    void commandLine();
};

void TestSimulator::probe_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("ports");
    // The digits of a model name give the port count twice, so 144144 stands for 144 ports and not
    // for one long number.
    QTest::newRow("0808") << "KORVA-NEX0808" << 8;
    QTest::newRow("1616") << "KORVA-NEX1616" << 16;
    QTest::newRow("3232") << "KORVA-NEX3232" << 32;
    QTest::newRow("7272") << "KORVA-NEX7272" << 72;
    QTest::newRow("144144") << "KORVA-NEX144144" << 144;
    QTest::newRow("288288") << "KORVA-NEX288288" << 288;
}

void TestSimulator::probe()
{
    QFETCH(QString, model);
    QFETCH(int, ports);
    CDeviceSimulator sim(model);
    QCOMPARE(sim.ports(), ports);
    QVERIFY(sim.listenTcp());
    // The tests ask for the port after listening instead of fixing one, so they do not collide
    // with other programs on the machine.
    QVERIFY(sim.tcpPort() != 0);
    Peer p;
    QVERIFY(p.connectTo(sim));
    QCOMPARE(p.ask("/*Type;", model.size()), model.toLatin1());
    QCOMPARE(commandsOf(sim), QList<QByteArray>{"/*Type;"});
}

void TestSimulator::heartbeat()
{
    CDeviceSimulator sim("KORVA-NEX0808");
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));

    // The length is given because the constructor would otherwise stop at the zero byte: ten
    // characters plus the zero make 11.
    const QByteArray beat("/^Version;\0", 11);
    QCOMPARE(p.ask(beat, 4), QByteArray("V1.0"));
    // The raw record keeps the zero byte, while the command list below does not. The two are
    // checked apart for that reason.
    QCOMPARE(receivedOf(sim), beat);
    // The zero byte behind it is no command of its own.
    QCOMPARE(commandsOf(sim), QList<QByteArray>{"/^Version;"});

    sim.setVersionReply("V1.7");
    // Two beats in one write need two answers, 4 + 4 bytes. With the first beat, the command count
    // below comes to 3.
    QCOMPARE(p.ask(beat + beat, 8), QByteArray("V1.7V1.7"));
    QCOMPARE(commandsOf(sim).size(), 3);
}

void TestSimulator::status()
{
    CDeviceSimulator sim("KORVA-NEX0808");
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    QCOMPARE(p.ask("/*Status.", 8 * 12), statusOfIdentity(8));

    // Routings change the table the status is read from; each output keeps the kind last used.
    QCOMPARE(p.ask("0V2.", 8), QByteArray("OFF->002"));
    // Output 3 now takes input 5 with kind A, and the next command gives output 8 input 7 with
    // kind ~IR. The status below must show both kinds again.
    QCOMPARE(p.ask("5A3.", 12), QByteArray("  A: 05->003"));
    QCOMPARE(p.ask("7~Q8.", 12), QByteArray("~IR: 07->008"));
    // The status is ordered by output. Output 2 is off and takes the short form of 8 bytes, so the
    // total is 7 * 12 + 8 = 92 bytes and not 96.
    const QByteArray expected = QByteArray("  V: 01->001") + "OFF->002" + "  A: 05->003" + "  V: 04->004"
        + "  V: 05->005" + "  V: 06->006" + "  V: 07->007" + "~IR: 07->008";
    QCOMPARE(p.ask("/*Status.", expected.size()), expected);
}

void TestSimulator::status288()
{
    CDeviceSimulator sim("KORVA-NEX288288");
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    const QByteArray r = p.ask("/*Status.", 288 * 12);
    QCOMPARE(r.size(), 288 * 12);
    // The report of output n starts at byte (n - 1) * 12, so this is output 99. From input 100 on,
    // the third digit takes the place of the blank, and each report stays 12 bytes wide.
    QCOMPARE(r.mid(98 * 12, 12), QByteArray("  V: 99->099"));
    QCOMPARE(r.mid(99 * 12, 12), QByteArray("  V:100->100"));
    QCOMPARE(r.right(12), QByteArray("  V:288->288"));
}

void TestSimulator::cardLists_data()
{
    QTest::addColumn<QString>("model");
    // One card for every 8 ports, for example 288 / 8 = 36. Inputs and outputs have the same
    // number of cards.
    QTest::addColumn<int>("cards");
    QTest::newRow("8 ports") << "KORVA-NEX0808" << 1;
    QTest::newRow("16 ports") << "KORVA-NEX1616" << 2;
    QTest::newRow("32 ports") << "KORVA-NEX3232" << 4;
    QTest::newRow("72 ports") << "KORVA-NEX7272" << 9;
    QTest::newRow("144 ports") << "KORVA-NEX144144" << 18;
    QTest::newRow("288 ports") << "KORVA-NEX288288" << 36;
}

void TestSimulator::cardLists()
{
    QFETCH(QString, model);
    QFETCH(int, cards);
    CDeviceSimulator sim(model);
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    const QByteArray expected = "In" + QByteArray(cards, '1') + ".Out" + QByteArray(cards, '1') + ".";
    const QByteArray r = p.ask("SearchBoardType.", expected.size());
    QCOMPARE(r, expected);
    // The fixed parts "In", ".", "Out" and "." make up the 7 bytes. For 8 ports the reply is
    // "In1.Out1.", which is 2 * 1 + 7 = 9 bytes.
    QCOMPARE(r.size(), 2 * cards + 7);
}

void TestSimulator::customCardTypes()
{
    CDeviceSimulator sim("KORVA-NEX3232");
    // Four digits for the four cards of a 32-port device. The two lists differ so that swapping
    // inputs and outputs would be noticed.
    sim.setCardTypes("1023", "4560");
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    QCOMPARE(p.ask("SearchBoardType.", 15), QByteArray("In1023.Out4560."));
}

void TestSimulator::routing_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("threeDigit");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    // Outputs and inputs run in parallel: entry i of one belongs to entry i of the other. Rows
    // with empty lists check the reply alone.
    QTest::addColumn<QList<int>>("outputs");
    QTest::addColumn<QList<int>>("inputs"); // table after the command, per output

    const QString m32 = "KORVA-NEX3232";
    const QString m288 = "KORVA-NEX288288";
    using L = QList<int>;

    QTest::newRow("V two-digit") << m32 << false << QByteArray("5V12.") << QByteArray("  V: 05->012") << L{12} << L{5};
    QTest::newRow("A two-digit") << m32 << false << QByteArray("5A12.") << QByteArray("  A: 05->012") << L{12} << L{5};
    QTest::newRow("B is AV") << m32 << false << QByteArray("5B12.") << QByteArray(" AV: 05->012") << L{12} << L{5};
    QTest::newRow("W is AV") << m32 << false << QByteArray("5W12.") << QByteArray(" AV: 05->012") << L{12} << L{5};
    QTest::newRow("R") << m32 << false << QByteArray("5R12.") << QByteArray(" RS: 05->012") << L{12} << L{5};
    // The input is padded to two digits and the output to three, whatever the command wrote:
    // "3~R7." is answered with 03 and 007.
    QTest::newRow("~R") << m32 << false << QByteArray("3~R7.") << QByteArray("~RS: 03->007") << L{7} << L{3};
    QTest::newRow("Q") << m32 << false << QByteArray("5Q12.") << QByteArray(" IR: 05->012") << L{12} << L{5};
    QTest::newRow("~Q") << m32 << false << QByteArray("7~Q3.") << QByteArray("~IR: 07->003") << L{3} << L{7};

    // The forced form pads the input to three digits even where two would do. It changes only the
    // text: the table is expected to be the same as in the rows above.
    QTest::newRow("V forced three-digit") << m32 << true << QByteArray("5V12.") << QByteArray("  V:005->012") << L{12} << L{5};
    QTest::newRow("A forced three-digit") << m32 << true << QByteArray("5A12.") << QByteArray("  A:005->012") << L{12} << L{5};
    QTest::newRow("B forced three-digit") << m32 << true << QByteArray("5B12.") << QByteArray(" AV:005->012") << L{12} << L{5};
    QTest::newRow("W forced three-digit") << m32 << true << QByteArray("5W12.") << QByteArray(" AV:005->012") << L{12} << L{5};
    QTest::newRow("R forced three-digit") << m32 << true << QByteArray("5R12.") << QByteArray(" RS:005->012") << L{12} << L{5};
    QTest::newRow("~R forced three-digit") << m32 << true << QByteArray("5~R12.") << QByteArray("~RS:005->012") << L{12} << L{5};
    QTest::newRow("Q forced three-digit") << m32 << true << QByteArray("5Q12.") << QByteArray(" IR:005->012") << L{12} << L{5};
    QTest::newRow("~Q forced three-digit") << m32 << true << QByteArray("5~Q12.") << QByteArray("~IR:005->012") << L{12} << L{5};

    // The two sides of the switch to three digits: 99 still fits the two-digit form, while 100
    // gets the wider one without being forced.
    QTest::newRow("input 99 two-digit") << m288 << false << QByteArray("99V1.") << QByteArray("  V: 99->001") << L{1} << L{99};
    QTest::newRow("input 100 three-digit") << m288 << false << QByteArray("100V1.") << QByteArray("  V:100->001") << L{1} << L{100};
    QTest::newRow("AV 123 to 288") << m288 << false << QByteArray("123B288.") << QByteArray(" AV:123->288") << L{288} << L{123};

    // The reports follow the order in the command, here 1, 20, 3, and are not sorted by output.
    QTest::newRow("several outputs in order")
        << m32 << false << QByteArray("12V1,20,3.")
        << QByteArray("  V: 12->001  V: 12->020  V: 12->003") << L{1, 20, 3} << L{12, 12, 12};
    // A repeated output gets a report for each mention, though the table has just one entry for
    // it.
    QTest::newRow("duplicate output answered twice")
        << m32 << false << QByteArray("4A2,2.") << QByteArray("  A: 04->002  A: 04->002") << L{2} << L{4};

    QTest::newRow("off V") << m32 << false << QByteArray("0V12.") << QByteArray("OFF->012") << L{12} << L{0};
    QTest::newRow("off A") << m32 << false << QByteArray("0A12.") << QByteArray("OFF->012") << L{12} << L{0};
    QTest::newRow("off T") << m32 << false << QByteArray("0T12.") << QByteArray("OFF->012") << L{12} << L{0};
    // Without a letter, the leading 0 is the input and the rest is the output: "012." turns output
    // 12 off. The row "512." further down shows that no other input may leave out the letter.
    QTest::newRow("off letterless") << m32 << false << QByteArray("012.") << QByteArray("OFF->012") << L{12} << L{0};
    QTest::newRow("off 288") << m288 << false << QByteArray("0V288.") << QByteArray("OFF->288") << L{288} << L{0};

    // A refused input leaves the table alone: output 1 is still on input 1, as in a fresh device.
    QTest::newRow("input above ports") << m32 << false << QByteArray("33V1.") << QByteArray("Out Of Range!") << L{1} << L{1};
    QTest::newRow("output above ports") << m32 << false << QByteArray("3V33.") << QByteArray("Out Of Range!") << L{} << L{};
    QTest::newRow("output 0") << m32 << false << QByteArray("3V0.") << QByteArray("Out Of Range!") << L{} << L{};
    QTest::newRow("huge input") << m32 << false << QByteArray("9999V1.") << QByteArray("Out Of Range!") << L{1} << L{1};
    // The range is checked output by output. Outputs 2 and 4 are switched, and the refusal for 40
    // stands between their two reports.
    QTest::newRow("mixed range")
        << m32 << false << QByteArray("3V2,40,4.")
        << QByteArray("  V: 03->002Out Of Range!  V: 03->004") << L{2, 4} << L{3, 3};
    QTest::newRow("off out of range") << m32 << false << QByteArray("0V33.") << QByteArray("Out Of Range!") << L{} << L{};

    // T is accepted only for switching off. Output 12 therefore keeps its own input 12.
    QTest::newRow("T needs input 0") << m32 << false << QByteArray("5T12.") << QByteArray("Command Invalid!") << L{12} << L{12};
    QTest::newRow("no outputs") << m32 << false << QByteArray("5V.") << QByteArray("Command Invalid!") << L{} << L{};
    // A fault in the syntax rejects the whole command, unlike an output out of range: output 1 is
    // not switched to 5 and stays on input 1.
    QTest::newRow("trailing comma") << m32 << false << QByteArray("5V1,.") << QByteArray("Command Invalid!") << L{1} << L{1};
    QTest::newRow("letterless not off") << m32 << false << QByteArray("512.") << QByteArray("Command Invalid!") << L{} << L{};
}

void TestSimulator::routing()
{
    QFETCH(QString, model);
    QFETCH(bool, threeDigit);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(QList<int>, outputs);
    QFETCH(QList<int>, inputs);

    CDeviceSimulator sim(model);
    sim.setThreeDigitForm(threeDigit);
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    // The reply comes before the table is read, so the command has been carried out by the time
    // inputOf() is asked.
    QCOMPARE(p.ask(command, reply.size()), reply);
    for (int i = 0; i < outputs.size(); ++i)
        QCOMPARE(sim.inputOf(outputs[i]), inputs[i]);
}

void TestSimulator::threeDigitFormInStatus()
{
    CDeviceSimulator sim("KORVA-NEX0808");
    sim.setThreeDigitForm(true);
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    // The three-digit form is no longer than the two-digit one, so 8 reports are still 8 * 12 = 96
    // bytes.
    const QByteArray r = p.ask("/*Status.", 96);
    QCOMPARE(r.left(24), QByteArray("  V:001->001  V:002->002"));
}

void TestSimulator::acknowledgements_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    const QByteArray ok("Command OK!");
    const QByteArray bad("Command Invalid!");

    // One sample or more of each command that is simply acknowledged. SETIN is shown with one
    // number or none, SETOUT also with a list.
    const char* const known[] = {
        "3SETIN.", "12SETIN.", "SETIN.", "5SETOUT.", "1,2,3SETOUT.", "SETOUT.", "EXITSET.",
        "05C02.", "10C08.", "42C26.", "Save7.", "Recall3.", "/%Lock;", "/%Unlock;", "/:BellOff;",
        "/:BellOn;", "/:MessageOff;", "/:MessageOn;", "<#SPORT[5000]>", "<#SIPR10.1.2.3>",
        "<#SHAR0x00.0x1A.0x2B.0x3C.0x4D.0x5E>", "<#NETDEFAULT>", "<^SPORT>", "<^SIPR>", "<^GAR>",
        "Standardswitch.", "Fastswitch.", "RWEDID.", "DefaultEDID.", "01C15.", "04c15.", "02c15.",
    };
    for (const char* c : known)
        QTest::newRow(c) << QByteArray(c) << ok;

    // Near misses of accepted commands: wrong case in "/^version;", one digit too few in "5C02.",
    // a list where SETIN takes one number, and a missing digit in "Save.".
    const char* const unknown[] = {
        "Hello.", "/*Foo;", "/^version;", "5C02.", "SearchBoardtype.", "<abc>", "1,2SETIN.", "Save.", "04c16.",
    };
    for (const char* c : unknown)
        QTest::newRow(c) << QByteArray(c) << bad;
}

void TestSimulator::acknowledgements()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    CDeviceSimulator sim("KORVA-NEX3232");
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    QCOMPARE(p.ask(command, reply.size()), reply);
    // A command is recorded with its end character, and a rejected one is recorded just like an
    // accepted one.
    QCOMPARE(commandsOf(sim), QList<QByteArray>{command});
}

void TestSimulator::chainedSetup()
{
    CDeviceSimulator sim("KORVA-NEX3232");
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    // Three acknowledgements of 11 bytes each, with nothing between them, make 33.
    QCOMPARE(p.ask("3SETIN.12C02.EXITSET.", 33), QByteArray("Command OK!Command OK!Command OK!"));
    QCOMPARE(commandsOf(sim), (QList<QByteArray>{"3SETIN.", "12C02.", "EXITSET."}));
}

void TestSimulator::bareMemoryCommands_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<QByteArray>>("commands");
    using C = QList<QByteArray>;
    // Nothing follows these five bytes, so the device has to answer after a pause without having
    // seen an end character.
    QTest::newRow("Save alone, by silence") << QByteArray("Save7") << QByteArray("Command OK!") << C{"Save7"};
    QTest::newRow("Recall alone") << QByteArray("Recall2") << QByteArray("Command OK!") << C{"Recall2"};
    QTest::newRow("Clear alone") << QByteArray("Clear0") << QByteArray("Command OK!") << C{"Clear0"};
    QTest::newRow("Save then probe")
        << QByteArray("Save7/*Type;") << QByteArray("Command OK!KORVA-NEX0808") << C{"Save7", "/*Type;"};
    // Exactly one digit belongs to the memory command. "Recall12V3." is therefore Recall1 followed
    // by "2V3.", and the 2 is the input of the routing.
    QTest::newRow("Recall then routing")
        << QByteArray("Recall12V3.") << QByteArray("Command OK!  V: 02->003") << C{"Recall1", "2V3."};
    QTest::newRow("with full stop is one command") << QByteArray("Save7.") << QByteArray("Command OK!") << C{"Save7."};
    // The same rule with a full stop: Save1 is complete after one digit, and the "2." left over is
    // an invalid command.
    QTest::newRow("one digit only")
        << QByteArray("Save12.") << QByteArray("Command OK!Command Invalid!") << C{"Save1", "2."};
}

void TestSimulator::bareMemoryCommands()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, reply);
    QFETCH(QList<QByteArray>, commands);
    CDeviceSimulator sim("KORVA-NEX0808");
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    p.socket.write(sent);
    // reply() sends its probe only after the expected bytes are in. For a command without an end
    // this order matters, since an earlier probe would supply the following bytes and no longer
    // test the silence.
    QCOMPARE(p.reply(reply.size()), reply);
    QCOMPARE(commandsOf(sim), commands);
}

void TestSimulator::framing_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("commandCount");
    using W = QList<QByteArray>;
    const QByteArray model("KORVA-NEX0808");

    QTest::newRow("split over writes") << W{"/*Ty", "pe", ";"} << model << 1;
    // The explicit length of 23 keeps the zero bytes in the array. Neither they nor the line ends
    // may count as commands or spoil the one that follows.
    QTest::newRow("CR LF and zero bytes between")
        << W{QByteArray("\r\n/*Type;\0\r\n/^Version;\0", 23)} << model + "V1.0" << 2;
    QTest::newRow("two in one write") << W{"/*Type;/*Type;"} << model + model << 2;
    // Inside angle brackets only > ends the command. Ending at the first full stop would give
    // several broken commands instead of one acknowledgement.
    QTest::newRow("angle command holds full stops") << W{"<#SIPR10.", "1.2.3>"} << QByteArray("Command OK!") << 1;
    // 4096 bytes before the end character are still a command, even if an unknown one, and get an
    // answer.
    QTest::newRow("longest allowed command") << W{QByteArray(4096, 'x') + ";"} << QByteArray("Command Invalid!") << 1;
    // The two pieces make 5000 bytes without an end, which is beyond the limit. They are dropped
    // up to and including the full stop, with neither a reply nor a record, and the next command
    // is answered normally.
    QTest::newRow("overlong command dropped")
        << W{QByteArray(3000, 'x'), QByteArray(2000, 'x') + "./*Type;"} << model << 1;
    // The full stops belong to the overlong command and must not end the dropping early; only the
    // > does.
    QTest::newRow("overlong angle command dropped up to its >")
        << W{"<#" + QByteArray(5000, '.') + ">/*Type;"} << model << 1;
}

void TestSimulator::framing()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QByteArray, reply);
    QFETCH(int, commandCount);
    CDeviceSimulator sim("KORVA-NEX0808");
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    int total = 0;
    for (const QByteArray& w : writes) {
        total += w.size();
        p.socket.write(w);
        p.socket.flush();
        // Waiting for each piece before sending the next keeps the writes apart. Otherwise they
        // could arrive joined in one read and the split would go untested. The count is the total
        // since the start, so total adds up.
        QVERIFY(sim.waitForReceived(total, kTimeoutMs));
    }
    QCOMPARE(p.reply(reply.size()), reply);
    QCOMPARE(commandsOf(sim).size(), commandCount);
}

void TestSimulator::chunkedReplies()
{
    CDeviceSimulator sim("KORVA-NEX0808");
    sim.setChunkSize(5);
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    QList<QByteArray> reads;
    // Each arrival becomes one entry in reads, which makes the cuts visible. As this handler
    // empties the socket, Peer's own ask() and reply() cannot be used here and the probe is
    // written out by hand below.
    QObject::connect(&p.socket, &QTcpSocket::readyRead, [&] { reads << p.socket.readAll(); });

    p.socket.write("/*Status.SearchBoardType.");
    const QByteArray expected = statusOfIdentity(8) + "In1.Out1.";
    QVERIFY(QTest::qWaitFor([&] { return reads.join().size() >= expected.size(); }, kTimeoutMs));
    // Copied before the probe is sent, so that the check on the number of pieces does not count
    // those of the probe's answer.
    const QList<QByteArray> pieces = reads;
    // Nothing more up to the probe's answer, which comes in pieces too.
    const QByteArray answer = "In" + kProbeCards + ".Out" + kProbeCards + ".";
    // One saved list is enough, because a fresh device has the same types on both sides.
    const QByteArray cards = sim.inputCardTypes();
    sim.setCardTypes(kProbeCards, kProbeCards);
    p.socket.write(kProbe);
    QVERIFY(QTest::qWaitFor([&] { return reads.join().endsWith(answer); }, kTimeoutMs));
    sim.setCardTypes(cards, cards);
    QCOMPARE(reads.join(), expected + answer);
    // 105 bytes in 5-byte pieces with gaps between: the peer cannot get them in one read.
    QVERIFY2(pieces.size() > 2, qPrintable(QString::number(pieces.size())));
    for (const QByteArray& r : pieces)
        QVERIFY(!r.isEmpty());

    // Back to whole replies.
    sim.setChunkSize(0);
    reads.clear();
    p.socket.write("/*Type;");
    QVERIFY(QTest::qWaitFor([&] { return reads.join().size() >= 13; }, kTimeoutMs));
    QCOMPARE(reads.join(), QByteArray("KORVA-NEX0808"));
}

void TestSimulator::noise()
{
    CDeviceSimulator sim("KORVA-NEX0808");
    // Four bytes, two of them unprintable. The z is no hex digit, so it ends the \x01 escape.
    const QByteArray junk("\xff\x01zz", 4);
    sim.setNoise(junk);
    QVERIFY(sim.listenTcp());
    Peer p;
    // Without this, the probe would wait for an answer that lacks the noise in front.
    p.noise = junk;
    QVERIFY(p.connectTo(sim));
    // The noise stands before each of the two replies and not just once per write: 4 + 13 + 4 + 12
    // = 33 bytes.
    const QByteArray expected = junk + "KORVA-NEX0808" + junk + "  V: 01->002";
    QCOMPARE(p.ask("/*Type;1V2.", expected.size()), expected);
    // Injected bytes are sent as given.
    sim.inject("V1.0");
    QCOMPARE(p.reply(4), QByteArray("V1.0"));
}

void TestSimulator::silent()
{
    CDeviceSimulator sim("KORVA-NEX0808");
    sim.setSilent(true);
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    // The literal is split after \0 because the 3 would otherwise be taken into the octal escape.
    // 7 + 10 + 1 + 4 bytes make 22.
    p.socket.write(QByteArray("/*Type;/^Version;\0" "3V4.", 22));
    QVERIFY(sim.waitForReceived(22, kTimeoutMs));
    // No probe has been sent so far, as a silent device would not answer one, so the record is
    // compared unfiltered.
    QCOMPARE(sim.commands(), (QList<QByteArray>{"/*Type;", "/^Version;", "3V4."}));
    // Silence holds back replies only; the routing itself is carried out.
    QCOMPARE(sim.inputOf(4), 3);

    // The first reply after the silence is the next command's: nothing came before it.
    sim.setSilent(false);
    QCOMPARE(p.ask("/^Version;", 4), QByteArray("V1.0"));
}

void TestSimulator::refuseConnections()
{
    CDeviceSimulator sim("KORVA-NEX0808");
    sim.setRefuseConnections(true);
    QVERIFY(sim.listenTcp());
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress(QHostAddress::LocalHost), sim.tcpPort());
        // Written before the connection stands, so the socket holds the bytes until then. If the
        // connection gets through for a moment, the device must still not answer.
        s.write("/*Type;");
        // connectToHost() has already left the unconnected state, so reaching it here means that
        // the attempt has ended.
        QVERIFY(QTest::qWaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }, kTimeoutMs));
        QCOMPARE(s.readAll(), QByteArray());
        QCOMPARE(sim.connectionCount(), 0);
    }
    sim.setRefuseConnections(false);
    Peer p;
    QVERIFY(p.connectTo(sim));
    // The client can be connected before the device has taken the connection, so the count is
    // waited for.
    QVERIFY(QTest::qWaitFor([&] { return sim.connectionCount() == 1; }, kTimeoutMs));
    QCOMPARE(p.ask("/*Type;", 13), QByteArray("KORVA-NEX0808"));
}

void TestSimulator::stopAndRelistenSamePort()
{
    CDeviceSimulator sim("KORVA-NEX1616");
    QVERIFY(sim.listenTcp());
    const quint16 port = sim.tcpPort();
    Peer p;
    // Connects by number, so this peer knows no device and can send no probe. Only its
    // disconnection is looked at.
    QVERIFY(p.connectTo(port));
    // The device must hold the connection before it stops, or the check that stopping drops it
    // would prove nothing.
    QVERIFY(QTest::qWaitFor([&] { return sim.connectionCount() == 1; }, kTimeoutMs));

    sim.stopListening();
    QCOMPARE(sim.connectionCount(), 0);
    QCOMPARE(sim.tcpPort(), quint16(0));
    QVERIFY(QTest::qWaitFor([&] { return p.socket.state() == QAbstractSocket::UnconnectedState; }, kTimeoutMs));

    QTcpSocket refused;
    // Set up before connecting, so that an early error is not missed.
    QSignalSpy err(&refused, &QTcpSocket::errorOccurred);
    refused.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    QVERIFY(QTest::qWaitFor([&] { return err.count() > 0; }, kTimeoutMs));
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);

    // The same number must be available again at once, although a connection on it was only just
    // closed.
    QVERIFY(sim.listenTcp(port));
    QCOMPARE(sim.tcpPort(), port);
    Peer again;
    QVERIFY(again.connectTo(sim));
    QCOMPARE(again.ask("/*Type;", 13), QByteArray("KORVA-NEX1616"));
}

void TestSimulator::closeConnectionsKeepsListening()
{
    CDeviceSimulator sim("KORVA-NEX0808");
    QVERIFY(sim.listenTcp());
    Peer a, b;
    QVERIFY(a.connectTo(sim));
    QVERIFY(b.connectTo(sim));
    // Both connections must have been taken by the device, since closeConnections() is expected to
    // end both.
    QVERIFY(QTest::qWaitFor([&] { return sim.connectionCount() == 2; }, kTimeoutMs));

    sim.closeConnections();
    QCOMPARE(sim.connectionCount(), 0);
    QVERIFY(QTest::qWaitFor([&] {
        return a.socket.state() == QAbstractSocket::UnconnectedState
            && b.socket.state() == QAbstractSocket::UnconnectedState;
    }, kTimeoutMs));

    Peer c;
    QVERIFY(c.connectTo(sim));
    QCOMPARE(c.ask("/^Version;", 4), QByteArray("V1.0"));

    // A peer that leaves by itself is no longer counted.
    c.socket.disconnectFromHost();
    QVERIFY(QTest::qWaitFor([&] { return sim.connectionCount() == 0; }, kTimeoutMs));
}

void TestSimulator::repliesGoToTheSender()
{
    CDeviceSimulator sim("KORVA-NEX0808");
    QVERIFY(sim.listenTcp());
    Peer a, b;
    QVERIFY(a.connectTo(sim));
    QVERIFY(b.connectTo(sim));
    // Each peer has its own command buffer: halves from two peers do not join.
    a.socket.write("/*Ty");
    // Fixes the order: the half command from a is in before b sends its half. 17 below is 4 + 13,
    // counted over both peers.
    QVERIFY(sim.waitForReceived(4, kTimeoutMs));
    b.socket.write("pe;/^Version;");
    QVERIFY(sim.waitForReceived(17, kTimeoutMs));
    // "pe;" alone is unknown and gives 16 bytes, followed by the 4 of the version.
    QCOMPARE(b.reply(16 + 4), QByteArray("Command Invalid!V1.0"));
    a.socket.write("pe;");
    QCOMPARE(a.reply(13), QByteArray("KORVA-NEX0808"));
    // Asked last, so that a copy of the reply to a would have shown up here.
    QCOMPARE(b.beforeProbeAnswer(), QByteArray());
}

void TestSimulator::inject()
{
    CDeviceSimulator sim("KORVA-NEX0808");
    QVERIFY(sim.listenTcp());
    const QString path = sim.openPty();
    QVERIFY(!path.isEmpty());
    Peer a, b;
    QVERIFY(a.connectTo(sim));
    QVERIFY(b.connectTo(sim));
    // Injected bytes go to the connections that exist at that moment, so both must be in place
    // first.
    QVERIFY(QTest::qWaitFor([&] { return sim.connectionCount() == 2; }, kTimeoutMs));
    PtyPeer t;
    QVERIFY(t.open(path));

    sim.setSilent(true); // injection is not a reply
    sim.inject("OFF->007");
    // readAtLeast() is used and not reply(): a silent device would not answer the probe, and the
    // probe would end up in the record that must stay empty.
    QCOMPARE(a.readAtLeast(8), QByteArray("OFF->007"));
    QCOMPARE(b.readAtLeast(8), QByteArray("OFF->007"));
    QCOMPARE(t.readAtLeast(8), QByteArray("OFF->007"));
    QCOMPARE(sim.received(), QByteArray());
}

void TestSimulator::flood_data()
{
    QTest::addColumn<bool>("lineEnds");
    QTest::newRow("without line ends") << false;
    QTest::newRow("in lines") << true;
}

// The flood text arrives as its endless stream, starts no reply, and a
// command amid it is answered whole.
void TestSimulator::flood()
{
    QFETCH(bool, lineEnds);
    // Four whole lines, so the text ends exactly at a line end when there are line ends.
    const QByteArray text = CDeviceSimulator::floodText(0, 4 * CDeviceSimulator::kFloodLine, lineEnds);
    QCOMPARE(text.count("\r\n"), lineEnds ? 4 : 0);
    QVERIFY(text.endsWith(lineEnds ? "\r\n" : "xy"));
    // The text depends only on the offset, so any slice can be computed again. The checks below
    // use this to verify a stream from wherever they stand in it.
    QCOMPARE(CDeviceSimulator::floodText(70, 10, lineEnds), text.mid(70, 10));
    // Pieces of the device's replies and two end characters. With none of them in the text, a
    // report can be found in it without mistake and nothing in it reads as the start of one.
    for (const char* starter : {"C", "O", "I", "V", ":", "~", ".", ">", "  "})
        QVERIFY2(!text.contains(starter), starter);

    CDeviceSimulator sim("KORVA-NEX3232");
    QVERIFY(sim.listenTcp());
    Peer a;
    QVERIFY(a.connectTo(sim));
    // The flood is compared from offset 0, so the peer must be connected before it starts.
    QVERIFY(QTest::qWaitFor([&] { return sim.connectionCount() == 1; }, kTimeoutMs));
    sim.setFlood(400000, lineEnds);
    QCOMPARE(sim.floodRate(), 400000);
    const QByteArray first = a.readAtLeast(20000);
    // More than 20000 bytes may have come, so the comparison uses the actual length.
    QCOMPARE(first, CDeviceSimulator::floodText(0, first.size(), lineEnds));
    a.socket.write("3V5.");
    QVERIFY(sim.waitForCommands(1, kTimeoutMs));
    QByteArray rest = a.readAtLeast(20000);
    // Stopped before floodSent() is read; otherwise the total would keep growing while the rest is
    // collected.
    sim.setFlood(0);
    const QByteArray report = CDeviceSimulator::routingReport("V", 3, 5, false);
    // Everything sent so far, then the check that it is all there.
    const int total = int(sim.floodSent()) + report.size();
    // If everything has already arrived, the number asked for is zero and the call returns at
    // once.
    rest += a.readAtLeast(total - first.size() - rest.size());
    const int at = rest.indexOf(report);
    QVERIFY(at >= 0);
    // With the report cut out, the two sides must join into the stream going on from first.size().
    // This shows that the report was put in whole and that no flood byte was lost or repeated.
    QCOMPARE(rest.left(at) + rest.mid(at + report.size()),
             CDeviceSimulator::floodText(first.size(), rest.size() - report.size(), lineEnds));
    QCOMPARE(first.size() + rest.size(), total);
}

void TestSimulator::floodAfterEachReply()
{
    CDeviceSimulator sim("KORVA-NEX3232");
    QVERIFY(sim.listenTcp());
    Peer a;
    QVERIFY(a.connectTo(sim));
    sim.setFloodReply(100000);
    a.socket.write("/^Version;");
    // The flood follows the reply: 4 bytes of version, then the stream from offset 0.
    QCOMPARE(a.readAtLeast(4 + 100000), "V1.0" + CDeviceSimulator::floodText(0, 100000, false));
    // The text goes on where it stopped.
    a.socket.write("1V2.");
    QCOMPARE(a.readAtLeast(12 + 100000),
             CDeviceSimulator::routingReport("V", 1, 2, false) + CDeviceSimulator::floodText(100000, 100000, false));
    // And stops there: nothing more before the probe's answer, which has none.
    sim.setFloodReply(0);
    QCOMPARE(a.beforeProbeAnswer(), QByteArray());
}

void TestSimulator::ptyRoundTrip()
{
    CDeviceSimulator sim("KORVA-NEX7272");
    const QString path = sim.openPty();
    QVERIFY(path.startsWith("/dev/"));
    // Opening again while it is open gives the same path and no second terminal.
    QCOMPARE(sim.openPty(), path);

    PtyPeer t;
    QVERIFY(t.open(path));
    QVERIFY(t.write("/*Type;"));
    QCOMPARE(t.readAtLeast(13), QByteArray("KORVA-NEX7272"));
    QVERIFY(t.write("70V72."));
    QCOMPARE(t.readAtLeast(12), QByteArray("  V: 70->072"));
    QCOMPARE(sim.inputOf(72), 70);

    // The program closes and reopens its end: the device keeps answering.
    t.close();
    // Keeps the event loop running for a while with the far end closed, so that the device meets
    // the closed state before the terminal is opened again.
    QTest::qWait(20);
    QVERIFY(t.open(path));
    QVERIFY(t.write(QByteArray("/^Version;\0", 11)));
    QCOMPARE(t.readAtLeast(4), QByteArray("V1.0"));
    QCOMPARE(sim.commands(), (QList<QByteArray>{"/*Type;", "70V72.", "/^Version;"}));

    // A full status of 72 reports passes unchanged (no line discipline in between).
    QVERIFY(t.write("\r\n/*Status.\r\n"));
    // 72 * 12 = 864 bytes. Output 72 was routed to input 70 above, so its report, the last one at
    // 71 * 12, is replaced in the expected text.
    QCOMPARE(t.readAtLeast(72 * 12), statusOfIdentity(72).replace(71 * 12, 12, "  V: 70->072"));

    t.close();
    sim.closePty();
    QVERIFY(sim.ptyPath().isEmpty());
}

void TestSimulator::ptyChunked()
{
    CDeviceSimulator sim("KORVA-NEX3232");
    sim.setChunkSize(4);
    sim.setNoise("#");
    const QString path = sim.openPty();
    PtyPeer t;
    QVERIFY(t.open(path));
    QVERIFY(t.write("SearchBoardType."));
    // One "#" and 15 bytes of reply. The noise comes once before the reply and not before each
    // 4-byte piece.
    QCOMPARE(t.readAtLeast(16), QByteArray("#In1111.Out1111."));
}

// A serial port removes its lock file only after closing the pseudo-terminal,
// so the number can be free while the file is still there (in another test
// process, say). A port opened on that number would be refused.
void TestSimulator::ptySkipsANumberStillLocked()
{
    QString lockDir;  // the first of QSerialPort's lock folders that it can write to
    for (const char* dir : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp"}) {
        const QFileInfo info(QString::fromLatin1(dir));
        // The folder has to be the one QSerialPort will use, or the lock file made below would not
        // stand in its way.
        if (info.isDir() && info.isWritable()) {
            lockDir = info.filePath();
            break;
        }
    }
    if (lockDir.isEmpty())
        QSKIP("no lock folder to write to");

    CDeviceSimulator first("KORVA-NEX0808");
    const QString freed = first.openPty();
    QVERIFY(freed.startsWith(QLatin1String("/dev/")));
    // An empty lock file stands for one whose owner is still removing it.
    const QString lockPath = lockDir + QStringLiteral("/LCK..") + freed.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
    QFile lock(lockPath);
    QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.close();
    // Removes the file on every way out, including the early return of a failed check; a leftover
    // would block that number for serial ports.
    const auto removeLock = qScopeGuard([&] { QFile::remove(lockPath); });
    // Freed only once the lock file is there, so that the second simulator meets the number free
    // and locked at the same time.
    first.closePty();

    CDeviceSimulator second("KORVA-NEX0808");
    const QString path = second.openPty();
    QVERIFY(!path.isEmpty());
    QVERIFY(path != freed);
    QSerialPort port(path);
    // Proof through the real user of the lock: a port on a number that is still locked would not
    // open.
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    port.write("GetConnect.");
    QVERIFY(second.waitForReceived(11, kTimeoutMs));
}

void TestSimulator::recordsAllTransportsInOrder()
{
    CDeviceSimulator sim("KORVA-NEX0808");
    QVERIFY(sim.listenTcp());
    const QString path = sim.openPty();
    QSignalSpy cmdSpy(&sim, &CDeviceSimulator::commandReceived);
    Peer p;
    QVERIFY(p.connectTo(sim));
    PtyPeer t;
    QVERIFY(t.open(path));

    p.socket.write("/*Type;");
    // The waits between the writes fix the order across the two transports; without them the
    // socket and the terminal could be read in either order. The totals are 7, 7 + 4 and 11 + 4.
    QVERIFY(sim.waitForReceived(7, kTimeoutMs));
    QVERIFY(t.write("1V2."));
    QVERIFY(sim.waitForReceived(11, kTimeoutMs));
    p.socket.write("junk");
    QVERIFY(sim.waitForReceived(15, kTimeoutMs));
    QCOMPARE(sim.received(), QByteArray("/*Type;1V2.junk"));
    // "junk" has no end character, so it stands in the raw record but is no command.
    QCOMPARE(sim.commands(), (QList<QByteArray>{"/*Type;", "1V2."}));
    QCOMPARE(cmdSpy.count(), 2);
    QCOMPARE(cmdSpy.at(1).at(0).toByteArray(), QByteArray("1V2."));

    sim.clearReceived();
    QCOMPARE(sim.received(), QByteArray());
    // Waiting counts from the cleared record, so the 15 earlier bytes do not satisfy it. The short
    // limit keeps the expected failure quick.
    QVERIFY(!sim.waitForReceived(1, 50));
}

// The executable: its help names the six models, an unknown model is
// refused before anything listens, a known one (the largest too) listens.
void TestSimulator::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");     // -1: still running, listening
    QTest::addColumn<QStringList>("says");  // each in its output
    const QStringList models = {"KORVA-NEX0808", "KORVA-NEX1616",   "KORVA-NEX3232",
                                "KORVA-NEX7272", "KORVA-NEX144144", "KORVA-NEX288288"};
    QTest::newRow("help") << QStringList{"--help"} << 0 << models;
    // Port 0 leaves the choice of a free port to the system. A refused model ends the program with
    // code 2.
    QTest::newRow("unknown model") << QStringList{"--port", "0", "--model", "KORVA-NEX2828"} << 2
                                   << QStringList{"unknown model KORVA-NEX2828; the models are " + models.join(", ")};
    // Model names are compared with their case, so small letters make an unknown model.
    QTest::newRow("model in small letters") << QStringList{"--port", "0", "--model", "korva-nex3232"} << 2
                                            << QStringList{"unknown model korva-nex3232"};
    QTest::newRow("empty model") << QStringList{"--port", "0", "--model", ""} << 2 << QStringList{"unknown model"};
    QTest::newRow("288 ports") << QStringList{"--port", "0", "--model", "KORVA-NEX288288"} << -1
                               << QStringList{"velmora-sim KORVA-NEX288288 listening on 127.0.0.1:"};
}

void TestSimulator::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, says);
    QProcess sim;
    // The path of the program comes from the build as a string literal.
    sim.setProgram(QStringLiteral(VELMORA_SIM_PROGRAM));
    sim.setArguments(arguments);
    sim.start();
    QVERIFY(sim.waitForStarted(kTimeoutMs));
    QString output;
    if (exitCode < 0) {
        // Waits for the first full line, since output can arrive in parts. The second condition
        // ends the wait early if the program has stopped, and the check after it then fails at
        // once.
        QVERIFY(QTest::qWaitFor([&] {
            output += QString::fromLocal8Bit(sim.readAllStandardOutput());
            return output.contains(QLatin1Char('\n')) || sim.state() == QProcess::NotRunning;
        }, 10000));
        QCOMPARE(sim.state(), QProcess::Running);
        // A listening program does not end by itself, so it is killed once its line has been read.
        sim.kill();
        sim.waitForFinished(kTimeoutMs);
    } else {
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), exitCode);
        // Both channels are joined, so the test does not depend on which of them carries the help
        // and which the error.
        output = QString::fromLocal8Bit(sim.readAllStandardOutput() + sim.readAllStandardError());
        if (exitCode != 0)
            QVERIFY2(!output.contains(QLatin1String("listening")), qPrintable(output));
    }
    for (const QString& text : says)
        QVERIFY2(output.contains(text), qPrintable(output));
}

// Runs the tests with an event loop but without a display. The tests defined below this line take
// part as well, because the class above already declares them.
QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"

// The marker never reaches the record or the parser, however the link cuts
// it; what stands around it is recorded and answered as ever.
void TestSimulator::markerIsTakenOff_data()
{
    const QByteArray m = CDeviceSimulator::marker();
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::newRow("alone") << QList<QByteArray>{m};
    QTest::newRow("between commands") << QList<QByteArray>{"/*Type;" + m + "70V72."};
    // The cut falls after the third byte of the marker, so the device has to recognise it across
    // two reads.
    QTest::newRow("cut in two") << QList<QByteArray>{"/*Type;" + m.left(3), m.mid(3) + "70V72."};
    // The marker stands in the middle of a routing, whose two halves must join again to "70V72.".
    QTest::newRow("inside a command") << QList<QByteArray>{"70V" + m + "72."};
}

void TestSimulator::markerIsTakenOff()
{
    QFETCH(QList<QByteArray>, writes);
    CDeviceSimulator sim("KORVA-NEX7272");
    QVERIFY(sim.listenTcp());
    Peer p;
    QVERIFY(p.connectTo(sim));
    QByteArray sent;
    for (const QByteArray& w : writes) {
        p.socket.write(w);
        p.socket.flush();
        // Addresses are compared, not contents, so only the last element itself ends the waiting,
        // even if an earlier piece were equal to it.
        sent += w;
        // The first piece is read on its own: its command is answered first.
        if (&w != &writes.last())
            QVERIFY(sim.waitForCommands(1, kTimeoutMs));
    }
    QVERIFY(QTest::qWaitFor([&] { return sim.markersSeen() == 1; }, kTimeoutMs));
    // What the record must hold: everything sent, minus the marker, with the bytes on both sides
    // directly joined. The marker in two pieces is whole again in sent, so one replacement covers
    // this row too.
    const QByteArray rest = QByteArray(sent).replace(CDeviceSimulator::marker(), "");
    QCOMPARE(sim.received(), rest);
    QVERIFY(!sim.commands().join().contains("marker"));
    // The row with the marker alone sends no routing and leaves nothing to check in the table.
    if (rest.contains("70V"))
        QCOMPARE(sim.inputOf(72), 70);
}
