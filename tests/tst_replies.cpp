// Reply decoding: the receive ring and its parse pass.
#include "link/CMacCodeKorvaNex.h"
#include "link/CReceiveRing.h"
#include "project/globals.h"
#include "tools/fuzz/replyreference.h"
#include "CoreSupport.h"

#include <QtTest>

#include <memory>
#include <random>

namespace {

// Appends a chunk the way a link does: as much as fits, parse, repeat.
void feed(CReceiveRing& ring, CReplySink& sink, const QByteArray& chunk)
{
    // The chunk goes in as far as there is room, and the parse pass then frees room for the rest,
    // so a chunk may be larger than the ring. A zero append fails the test instead of looping for
    // good; QFAIL returns from this helper only, so the calling test still runs on to its own
    // checks.
    int done = 0;
    while (done < chunk.size()) {
        const unsigned int taken = ring.appendToRing(chunk.constData() + done, unsigned(chunk.size() - done));
        done += int(taken);
        ring.parseReplies(&sink);
        if (taken == 0)
            QFAIL("the ring took nothing after a parse pass");
    }
    // The loop never runs for an empty chunk, so one pass is made here; cuts at either end of a
    // stream produce such chunks.
    if (chunk.isEmpty())
        ring.parseReplies(&sink);
}

// Builds a switch report. With a four-byte prefix both forms are 12 bytes: 5 and 12 after "  V:"
// give "  V: 05->012", and 105 gives "  V:105->012". An input of 100 or more takes the three-digit
// form even when three is false, since it would not fit two digits.
QByteArray report(const char* prefix, int input, int output, bool three)
{
    QByteArray b(prefix);
    if (three || input >= 100)
        b += QByteArray::number(input).rightJustified(3, '0');
    else
        b += ' ' + QByteArray::number(input).rightJustified(2, '0');
    b += "->" + QByteArray::number(output).rightJustified(3, '0');
    return b;
}

} // namespace

// The tests share the global port count, which sets how long a card list must be, so a test that
// needs another count sets it before it parses.
class TestReplies : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test and each data row, so a count set by one row cannot reach
    // the next. splitAtEveryByte relies on the 32 for its four-card lists.
    void init() { g_nPorts = 32; }

    void parse_data()
    {
        QTest::addColumn<int>("ports");
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("unread");

        // The unread count defaults to 0: what is not decoded must then have been skipped, not
        // left waiting in the ring.
        auto row = [](const char* name, int ports, QByteArrayList chunks, QStringList events, int unread = 0) {
            QTest::newRow(name) << ports << chunks << events << unread;
        };
        row("heartbeat reply", 32, {"V1.0"}, {"hb"});
        row("heartbeat waits for its fourth byte", 32, {"V1."}, {}, 3);
        // The zero byte is built by count because a string literal would end at it and give an
        // empty chunk.
        row("heartbeat completed by any byte", 32, {"V1.", QByteArray(1, '\0')}, {"hb"});
        row("heartbeat then report", 32, {"V1.6  V: 05->012"}, {"hb", "sw 5 12"});
        row("video two-digit", 32, {"  V: 05->012"}, {"sw 5 12"});
        row("video three-digit", 32, {"  V:105->012"}, {"sw 105 12"});
        // Byte 4 picks the form: a space there means two digits follow, a digit means three.
        row("video digit in byte 4 is three-digit", 32, {"  V:123->045"}, {"sw 123 45"});
        row("audio two-digit", 32, {"  A: 01->001"}, {"sw 1 1"});
        row("audio three-digit", 32, {"  A:201->017"}, {"sw 201 17"});
        row("audio and video two-digit", 32, {" AV: 09->010"}, {"sw 9 10"});
        row("audio and video three-digit", 32, {" AV:123->288"}, {"sw 123 288"});
        row("rs232 two-digit", 32, {" RS: 10->020"}, {"sw 10 20"});
        row("rs232 three-digit", 32, {" RS:100->020"}, {"sw 100 20"});
        row("reverse rs232 two-digit", 32, {"~RS: 11->021"}, {"sw 11 21"});
        row("reverse rs232 three-digit", 32, {"~RS:200->100"}, {"sw 200 100"});
        row("infrared two-digit", 32, {" IR: 99->999"}, {"sw 99 999"});
        row("infrared three-digit", 32, {" IR:099->099"}, {"sw 99 99"});
        row("reverse infrared two-digit", 32, {"~IR: 07->003"}, {"sw 7 3"});
        row("reverse infrared three-digit", 32, {"~IR:007->003"}, {"sw 7 3"});
        // A digit's value is its byte less '0', so ':' counts as 10 and ';' as 11: "0:" gives 0 *
        // 10 + 10 = 10 and "01;" gives 10 + 11 = 21.
        row("digits not validated", 32, {"  V: 0:->01;"}, {"sw 10 21"});
        // An off report names only the output; the input is reported as 0.
        row("off report", 32, {"OFF->007"}, {"sw 0 7"});
        // Acknowledgements are consumed without an event, so the proof that they were recognised
        // or skipped is an empty ring.
        row("command ok", 32, {"Command OK!"}, {});
        row("command invalid", 32, {"Command Invalid!"}, {});
        row("out of range", 32, {"Out Of Range!"}, {});
        row("out of range with 8 ports", 8, {"Out Of Range!"}, {});
        row("out of range with 72 ports", 72, {"Out Of Range!"}, {});
        row("acknowledgement and report in one chunk", 32, {"Command OK!  A: 01->001"}, {"sw 1 1"});
        row("report split after its sixth byte", 32, {"  V: 0", "5->012"}, {"sw 5 12"});
        row("three stray bytes in front", 32, {"xyz  V: 05->012"}, {"sw 5 12"});
        // These bytes begin known messages but are contradicted by the byte after them, so the
        // pass must drop one byte at a time and still find the report.
        row("stray bytes that start messages", 32, {"CO~IV  V: 05->012"}, {"sw 5 12"});
        // A space may begin a report such as "  V:" or " AV:", so it has to stay until more bytes
        // come.
        row("lone space waits", 32, {" "}, {}, 1);
        row("noise only", 32, {"hello world\r\n"}, {});
        row("input cards, 32 ports", 32, {"In1236."}, {"in 1236"});
        row("output cards, 32 ports", 32, {"Out1F23."}, {"out 1F23"});
        // With 32 ports four type bytes are due, and the full stop here stands in the third type
        // place. Nothing contradicts the list yet, so all five bytes stay.
        row("short input card list waits", 32, {"In12."}, {}, 5);
        // The fifth type byte stands where the full stop is due, so this is no list and its bytes
        // are skipped.
        row("input card list without its full stop", 32, {"In12345"}, {});
        row("output cards waits for its full stop", 32, {"Out1234"}, {}, 7);
        row("cards then report", 16, {"In12.Out34.  V: 01->002"}, {"in 12", "out 34", "sw 1 2"});
        // With 0 ports the list has no type bytes, and the full stop follows the prefix directly.
        row("no cards below 8 ports", 0, {"In.Out."}, {"in ", "out "});
        // "V1," differs from a heartbeat at its third byte, so the echoed command is not taken for
        // one.
        row("echo of a command is skipped", 32, {"12V1,20.  V: 12->001"}, {"sw 12 1"});
    }

    void parse()
    {
        QFETCH(int, ports);
        QFETCH(QByteArrayList, chunks);
        QFETCH(QStringList, events);
        QFETCH(int, unread);
        g_nPorts = ports;
        auto ring = std::make_unique<CReceiveRing>();
        RecordingSink sink;
        for (const QByteArray& chunk : chunks)
            feed(*ring, sink, chunk);
        QCOMPARE(sink.events, events);
        QCOMPARE(int(ring->unread()), unread);
    }

    // One card stands for eight ports, so 72 ports give 9 cards and 288 give 36.
    void cardListLength_data()
    {
        QTest::addColumn<int>("ports");
        QTest::addColumn<int>("cards");
        QTest::newRow("8") << 8 << 1;
        QTest::newRow("16") << 16 << 2;
        QTest::newRow("32") << 32 << 4;
        QTest::newRow("72") << 72 << 9;
        QTest::newRow("144") << 144 << 18;
        QTest::newRow("288") << 288 << 36;
    }

    void cardListLength()
    {
        QFETCH(int, ports);
        QFETCH(int, cards);
        g_nPorts = ports;
        QCOMPARE(CMacCodeKorvaNex::cardCount(), cards);
        // Four repeats give 40 type bytes, enough for the longest list of 36.
        const QByteArray types = QByteArray("12345678F0").repeated(4).left(cards);
        auto ring = std::make_unique<CReceiveRing>();
        RecordingSink sink;
        // One card short and one card long are not card lists; the right length is.
        feed(*ring, sink, "In" + types.left(cards - 1) + ".");
        // With 32 ports the short list "In123." is still waiting, its full stop taken as the
        // fourth type. The 'O' fed here lands where the full stop is due and refutes it. The 'X'
        // then refutes this longer list in the same way.
        feed(*ring, sink, "Out" + types + "X.");
        feed(*ring, sink, "In" + types + ".Out" + types + ".");
        QCOMPARE(sink.events, QStringList({"in " + QString::fromLatin1(types), "out " + QString::fromLatin1(types)}));
    }

    // Every cut of a stream into two chunks decodes the same messages.
    void splitAtEveryByte()
    {
        // Nine messages, of which "Command OK!" and "Out Of Range!" give no event. With four cards
        // "Out Of " could still be a card list whose types are " Of ", until the 'R' comes where
        // its full stop is due; a cut there must leave both readings open.
        const QByteArray stream = "V1.0Command OK!" + report("  V:", 5, 12, false) + "OFF->007In1236." +
                                  report(" AV:", 123, 288, true) + "Out1111.Out Of Range!" +
                                  report("~IR:", 7, 3, false);
        const QStringList expected = {"hb", "sw 5 12", "sw 0 7", "in 1236", "sw 123 288", "out 1111", "sw 7 3"};
        // Cuts at 0 and at the full size are included, so one of the two chunks is empty there.
        for (int cut = 0; cut <= stream.size(); ++cut) {
            auto ring = std::make_unique<CReceiveRing>();
            RecordingSink sink;
            feed(*ring, sink, stream.left(cut));
            feed(*ring, sink, stream.mid(cut));
            QVERIFY2(sink.events == expected, qPrintable(QStringLiteral("cut at %1").arg(cut)));
            QCOMPARE(ring->unread(), 0u);
        }
        // And byte by byte.
        auto ring = std::make_unique<CReceiveRing>();
        RecordingSink sink;
        for (char c : stream)
            feed(*ring, sink, QByteArray(1, c));
        QCOMPARE(sink.events, expected);
    }

    void wrapAtRingEnd_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("event");
        QTest::newRow("report") << report("  V:", 105, 12, true) << "sw 105 12";
        QTest::newRow("input cards") << QByteArray("In1F23.") << "in 1F23";
        QTest::newRow("output cards") << QByteArray("Out9870.") << "out 9870";
        QTest::newRow("off report") << QByteArray("OFF->031") << "sw 0 31";
        QTest::newRow("heartbeat") << QByteArray("V1.0") << "hb";
    }

    // A message starting at 20475 runs over the end of the ring.
    void wrapAtRingEnd()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, event);
        auto ring = std::make_unique<CReceiveRing>();
        // Equal positions mean an empty ring, so both are moved together.
        ring->m_readPos = ring->m_writePos = kRingSize - 5;
        RecordingSink sink;
        QCOMPARE(ring->appendToRing(message.constData(), unsigned(message.size())), unsigned(message.size()));
        // A 12-byte report from 20475 ends at (20475 + 12) % 20480 = 7.
        QCOMPARE(ring->m_writePos, (kRingSize - 5 + unsigned(message.size())) % kRingSize);
        ring->parseReplies(&sink);
        QCOMPARE(sink.events, QStringList{event});
        QVERIFY(ring->isEmpty());
    }

    // The ring never overwrites unread bytes: an append takes only the free space.
    void fullRing()
    {
        auto ring = std::make_unique<CReceiveRing>();
        const QByteArray lone(" ");
        ring->appendToRing(lone.constData(), 1);  // an unfinished message
        const QByteArray burst(int(kRingSize), 'x');
        // One slot stays unused, since a full ring would otherwise have equal positions and look
        // empty. With the space already in, kRingSize - 2 bytes fit.
        QCOMPARE(ring->appendToRing(burst.constData(), unsigned(burst.size())), kRingSize - 2);
        QCOMPARE(ring->freeSpace(), 0u);
        QCOMPARE(ring->appendToRing(burst.constData(), 10), 0u);
        QCOMPARE(ring->m_ring[0], static_cast<unsigned char>(' '));
        RecordingSink sink;
        // The 'x' after the space rules out a report, so the pass can now drop the whole content.
        ring->parseReplies(&sink);
        QVERIFY(ring->isEmpty());
        QVERIFY(sink.events.isEmpty());
    }

    // A burst much larger than the ring decodes completely and in order.
    void burstLargerThanRing()
    {
        g_nPorts = 288;
        QByteArray burst;
        QStringList expected;
        for (int round = 0; round < 10; ++round) {
            for (int out = 1; out <= 288; ++out) {
                // Inputs range from 0 to 288; the round shifts them, so a lost or repeated round
                // would show in the comparison.
                const int in = (out * 7 + round) % 289;
                burst += report(" AV:", in, out, true);
                expected << QStringLiteral("sw %1 %2").arg(in).arg(out);
            }
            burst += "noise\n";
        }
        // The burst is 10 * (288 * 12 + 6) = 34620 bytes. The first append takes 20479 of them and
        // ends one byte into a report; that space must survive the pass for the report to decode
        // after the next append.
        QVERIFY(burst.size() > int(kRingSize));
        auto ring = std::make_unique<CReceiveRing>();
        RecordingSink sink;
        feed(*ring, sink, burst);
        QCOMPARE(sink.events.size(), expected.size());
        QCOMPARE(sink.events, expected);
    }

    // The pass decodes exactly what the matchers in their fixed order decode:
    // seeded random streams of reply pieces and of raw bytes, in chunks of
    // every size, starting at many places near the end of the ring.
    void sameAsMatcherOrder()
    {
        static const int ports[] = {0, 4, 8, 16, 32, 72, 144, 288};
        for (unsigned int seed = 1; seed <= 400; ++seed) {
            // The standard fixes this generator's output, so a seed gives the same numbers
            // everywhere. The draws below depend on their order: adding or moving one changes the
            // case a seed stands for.
            std::mt19937 gen(seed);
            g_nPorts = ports[seed % 8];
            std::vector<uint8_t> data(gen() % 600);
            for (uint8_t& b : data)
                b = uint8_t(gen());
            // Seeds divisible by 4 use raw bytes, which pairs those streams with 0 or 32 ports;
            // the other seeds turn the bytes into reply pieces.
            const std::string bytes = seed % 4 == 0 ? std::string(data.begin(), data.end())
                                                    : replyref::piecesStream(data.data(), data.size());
            const size_t chunk = 1 + gen() % 64;
            // Starts run from kRingSize - 48 to kRingSize - 1, so a stream soon crosses the end of
            // the ring.
            const unsigned int start = kRingSize - 1 - gen() % 48;
            const std::string failure = replyref::compareWithReference(bytes, chunk, start);
            QVERIFY2(failure.empty(), qPrintable(QStringLiteral("seed %1, %2 ports, chunk %3, start %4: %5")
                                                     .arg(seed)
                                                     .arg(g_nPorts)
                                                     .arg(chunk)
                                                     .arg(start)
                                                     .arg(QString::fromStdString(failure))));
        }
    }

    // Positions 0 and 1 claim that one byte is present, so a matcher must answer for the null ring
    // before it reads that byte.
    void nullRingIsNoMatch()
    {
        CMacCodeKorvaNex code;
        unsigned int r = 0;
        int in = 0;
        int out = 0;
        char types[CMacCodeKorvaNex::kCardTypeBufferSize];
        QCOMPARE(code.checkSwitchV2(nullptr, r, 1, in, out), CodeNoMatch);
        QCOMPARE(code.checkSwitchTildeIR3(nullptr, r, 1, in, out), CodeNoMatch);
        QCOMPARE(code.checkCommandOk(nullptr, r, 1), CodeNoMatch);
        QCOMPARE(code.checkCommandInvalid(nullptr, r, 1), CodeNoMatch);
        QCOMPARE(code.checkOutOfRange(nullptr, r, 1), CodeNoMatch);
        QCOMPARE(code.checkInputCardTypes(nullptr, r, 1, types), CodeNoMatch);
        QCOMPARE(code.checkOutputCardTypes(nullptr, r, 1, types), CodeNoMatch);
        QCOMPARE(code.checkOffReport(nullptr, r, 1, in, out), CodeNoMatch);
        QCOMPARE(CReceiveRing::checkConnectStateReply(nullptr, r, 1), CodeNoMatch);
    }

    // A matcher answers 2 at the first contradicting byte, 3 only when all present bytes agree.
    void matcherResults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        QTest::newRow("complete") << QByteArray("  V: 05->012") << int(CodeMatched);
        QTest::newRow("prefix only") << QByteArray("  V:") << int(CodeIncomplete);
        // The two-digit matcher needs a space in byte 4, so the '1' settles the answer although
        // the rest has not come.
        QTest::newRow("contradiction after a gap") << QByteArray("  V:1") << int(CodeNoMatch);
        QTest::newRow("wrong prefix") << QByteArray("  A: 05->012") << int(CodeNoMatch);
        QTest::newRow("missing arrow") << QByteArray("  V: 05-_012") << int(CodeNoMatch);
    }

    void matcherResults()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        auto ring = std::make_unique<CReceiveRing>();
        ring->appendToRing(bytes.constData(), unsigned(bytes.size()));
        CMacCodeKorvaNex code;
        unsigned int r = ring->m_readPos;
        int in = -1;
        int out = -1;
        QCOMPARE(int(code.checkSwitchV2(ring->m_ring, r, ring->m_writePos, in, out)), result);
        // A match moves the read position past its 12 bytes; other answers leave it alone, so
        // another matcher can try the same bytes.
        QCOMPARE(r, result == CodeMatched ? 12u : 0u);
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestReplies)
#include "tst_replies.moc"
