// Every command builder slot, byte for byte.
#include "link/CMacCodeKorvaNex.h"
#include "project/globals.h"

#include <QtTest>

#include <cstring>
#include <functional>

namespace {

using Build = std::function<int(CMacCode&, unsigned char*)>;

// One row of the table: the call to make and the exact bytes it must leave in the buffer. A
// refused command is a row like the others, so a new edge case needs one more entry in cases() and
// no new test function.
struct Case
{
    // Becomes the Qt Test row tag, so it should stay unique for a failure to point at one row. The
    // leading number is the builder slot.
    const char* name;
    // Takes the base class reference, so a plain call goes through virtual dispatch to the
    // CMacCodeKorvaNex override. The rows tagged "base" write c.CMacCode:: in front of the method,
    // which switches dispatch off and runs the base version on the same object; that version must
    // return 0 where the override builds a command.
    Build build;
    // A plain string literal converts only up to its first zero byte. A command that contains one
    // needs an explicit size, as in QByteArray("a\0b", 3); without the 3 the expectation would
    // shrink to "a".
    QByteArray expected;  // empty: the builder returns 0 and writes nothing
};

// Inclusive at both ends, so range(1, 288) holds 288 outputs. If first is greater than last the
// list is empty.
QList<int> range(int first, int last)
{
    QList<int> list;
    for (int i = first; i <= last; ++i)
        list << i;
    return list;
}

// Builds the expected output list without using the code under test: joined(1, 3) gives "1,2,3".
// It takes the same bounds as range(), so a row passes range(1, 288) to the builder and expects
// joined(1, 288) in the bytes.
QByteArray joined(int first, int last)
{
    QByteArray out;
    for (int i = first; i <= last; ++i) {
        // The comma goes before every number but the first, so there is none at the end, where the
        // routing rows append the full stop.
        if (i > first)
            out += ',';
        out += QByteArray::number(i);
    }
    return out;
}

// Two characters with no terminating zero, so the length of 2 has to be passed beside the pointer.
// At namespace scope the lambdas can use it without a capture.
const unsigned char kPrefix12[] = {'1', '2'};

// Routing rows fix these rules: inputs 0 to 9999 are accepted, 10000 and -1 are refused, and one
// negative output or an empty list refuses the whole command. Repeated outputs stay in the given
// order, so {4, 4, 2} gives "4,4,2". Outputs 1 to 999 need 2889 digits and 998 commas, 3887 bytes
// before the prefix, which is more than the 2048 that the longest accepted text row fills.
const QList<Case>& cases()
{
    // Built once on the first call and then shared, so an index taken in builder_data() means the
    // same row in builder(). Menu values are padded to two digits, 5 giving "05C08.", and 100 is
    // refused. Slot 56 differs from routing in that an empty list still yields "SETOUT.". Raw
    // texts give one byte per UTF-16 unit, with a zero byte for a unit above 255. The literal
    // "\xad" "b" is split because the hex escape would otherwise take the b as another digit.
    static const QList<Case> list = {
        // routing slots 0 to 7
        {"0 video 12 to 1,20", [](CMacCode& c, unsigned char* b) { return c.makeSwitchVideoCode(b, 12, {1, 20}); }, "12V1,20."},
        {"0 video input 9999", [](CMacCode& c, unsigned char* b) { return c.makeSwitchVideoCode(b, 9999, {1}); }, "9999V1."},
        {"0 video input 10000", [](CMacCode& c, unsigned char* b) { return c.makeSwitchVideoCode(b, 10000, {1}); }, ""},
        {"0 video input 0", [](CMacCode& c, unsigned char* b) { return c.makeSwitchVideoCode(b, 0, {5}); }, "0V5."},
        {"0 video negative input", [](CMacCode& c, unsigned char* b) { return c.makeSwitchVideoCode(b, -1, {5}); }, ""},
        {"0 video negative output", [](CMacCode& c, unsigned char* b) { return c.makeSwitchVideoCode(b, 3, {5, -2}); }, ""},
        {"0 video no outputs", [](CMacCode& c, unsigned char* b) { return c.makeSwitchVideoCode(b, 3, {}); }, ""},
        {"0 video one output", [](CMacCode& c, unsigned char* b) { return c.makeSwitchVideoCode(b, 3, {7}); }, "3V7."},
        {"0 video repeated outputs", [](CMacCode& c, unsigned char* b) { return c.makeSwitchVideoCode(b, 3, {4, 4, 2}); }, "3V4,4,2."},
        {"0 video outputs 1 to 288", [](CMacCode& c, unsigned char* b) { return c.makeSwitchVideoCode(b, 288, range(1, 288)); }, "288V" + joined(1, 288) + "."},
        {"0 video outputs 1 to 999 do not fit", [](CMacCode& c, unsigned char* b) { return c.makeSwitchVideoCode(b, 1, range(1, 999)); }, ""},
        {"1 audio", [](CMacCode& c, unsigned char* b) { return c.makeSwitchAudioCode(b, 12, {1, 20}); }, "12A1,20."},
        {"1 audio no outputs", [](CMacCode& c, unsigned char* b) { return c.makeSwitchAudioCode(b, 12, {}); }, ""},
        {"2 audio and video", [](CMacCode& c, unsigned char* b) { return c.makeSwitchAudioVideoCode(b, 12, {1, 20}); }, "12B1,20."},
        {"2 audio and video input 10000", [](CMacCode& c, unsigned char* b) { return c.makeSwitchAudioVideoCode(b, 10000, {1}); }, ""},
        {"3 all", [](CMacCode& c, unsigned char* b) { return c.makeSwitchAllCode(b, 12, {1, 20}); }, "12W1,20."},
        {"4 rs232", [](CMacCode& c, unsigned char* b) { return c.makeSwitchRs232Code(b, 12, {1, 20}); }, "12R1,20."},
        {"5 reverse rs232", [](CMacCode& c, unsigned char* b) { return c.makeSwitchRevRs232Code(b, 3, {7}); }, "3~R7."},
        {"5 reverse rs232 longest routing", [](CMacCode& c, unsigned char* b) { return c.makeSwitchRevRs232Code(b, 9999, range(1, 288)); }, "9999~R" + joined(1, 288) + "."},
        {"6 infrared", [](CMacCode& c, unsigned char* b) { return c.makeSwitchInfraredCode(b, 12, {1, 20}); }, "12Q1,20."},
        {"7 reverse infrared", [](CMacCode& c, unsigned char* b) { return c.makeSwitchRevInfraredCode(b, 3, {7}); }, "3~Q7."},
        {"7 reverse infrared no outputs", [](CMacCode& c, unsigned char* b) { return c.makeSwitchRevInfraredCode(b, 3, {}); }, ""},
        // base queries
        {"8 status", [](CMacCode& c, unsigned char* b) { return c.makeGetStatusCode(b); }, "/*Status."},
        {"9 search board type", [](CMacCode& c, unsigned char* b) { return c.makeSearchBoardTypeCode(b); }, "SearchBoardType."},
        {"10 connected state", [](CMacCode& c, unsigned char* b) { return c.makeGetConnectedStateCode(b); }, "/^Version;"},
        {"11 type", [](CMacCode& c, unsigned char* b) { return c.makeGetTypeCode(b); }, "/*Type;"},
        // set-up sequences and memories
        {"12 input mode 0", [](CMacCode& c, unsigned char* b) { return c.makeSetInputModeCode(b, 3, 0); }, "3SETIN.05C02.EXITSET."},
        {"12 input mode 1", [](CMacCode& c, unsigned char* b) { return c.makeSetInputModeCode(b, 3, 1); }, "3SETIN.01C02.EXITSET."},
        {"12 input mode 2", [](CMacCode& c, unsigned char* b) { return c.makeSetInputModeCode(b, 3, 2); }, "3SETIN.12C02.EXITSET."},
        {"12 input mode 3", [](CMacCode& c, unsigned char* b) { return c.makeSetInputModeCode(b, 3, 3); }, "3SETIN.03C02.EXITSET."},
        {"12 input mode 4", [](CMacCode& c, unsigned char* b) { return c.makeSetInputModeCode(b, 3, 4); }, ""},
        {"12 input mode -1", [](CMacCode& c, unsigned char* b) { return c.makeSetInputModeCode(b, 3, -1); }, ""},
        {"12 base", [](CMacCode& c, unsigned char* b) { return c.CMacCode::makeSetInputModeCode(b, 3, 2); }, ""},
        {"13 output mode 0", [](CMacCode& c, unsigned char* b) { return c.makeSetOutputModeCode(b, 1, 0); }, "1SETOUT.05C02.EXITSET."},
        {"13 output mode 4", [](CMacCode& c, unsigned char* b) { return c.makeSetOutputModeCode(b, 1, 4); }, ""},
        {"13 base", [](CMacCode& c, unsigned char* b) { return c.CMacCode::makeSetOutputModeCode(b, 1, 0); }, ""},
        {"14 save", [](CMacCode& c, unsigned char* b) { return c.makeSaveCode(b, 7); }, "Save7."},
        {"14 save 0", [](CMacCode& c, unsigned char* b) { return c.makeSaveCode(b, 0); }, "Save0."},
        {"14 base", [](CMacCode& c, unsigned char* b) { return c.CMacCode::makeSaveCode(b, 7); }, ""},
        {"15 recall", [](CMacCode& c, unsigned char* b) { return c.makeRecallCode(b, 7); }, "Recall7."},
        {"15 base", [](CMacCode& c, unsigned char* b) { return c.CMacCode::makeRecallCode(b, 7); }, ""},
        {"16 save without full stop", [](CMacCode& c, unsigned char* b) { return c.makeSave2Code(b, 7); }, "Save7"},
        {"17 recall without full stop", [](CMacCode& c, unsigned char* b) { return c.makeRecall2Code(b, 7); }, "Recall7"},
        {"18 clear", [](CMacCode& c, unsigned char* b) { return c.makeClearCode(b, 7); }, "Clear7"},
        {"19 lock", [](CMacCode& c, unsigned char* b) { return c.makeLockCode(b); }, "/%Lock;"},
        {"20 unlock", [](CMacCode& c, unsigned char* b) { return c.makeUnlockCode(b); }, "/%Unlock;"},
        {"21 bell off", [](CMacCode& c, unsigned char* b) { return c.makeBellOffCode(b); }, "/:BellOff;"},
        {"22 bell on", [](CMacCode& c, unsigned char* b) { return c.makeBellOnCode(b); }, "/:BellOn;"},
        {"23 message off", [](CMacCode& c, unsigned char* b) { return c.makeMessageOffCode(b); }, "/:MessageOff;"},
        {"24 message on", [](CMacCode& c, unsigned char* b) { return c.makeMessageOnCode(b); }, "/:MessageOn;"},
        {"25 net port", [](CMacCode& c, unsigned char* b) { return c.makeSetNetPortCode(b); }, "<#SPORT[5000]>"},
        // network settings
        {"26 ip", [](CMacCode& c, unsigned char* b) { return c.makeSetIpCode(b, "10.1.2.3"); }, "<#SIPR10.1.2.3>"},
        {"26 ip three parts", [](CMacCode& c, unsigned char* b) { return c.makeSetIpCode(b, "10.0.0"); }, "<#SIPR"},
        {"26 ip five parts", [](CMacCode& c, unsigned char* b) { return c.makeSetIpCode(b, "10.0.0.1.5"); }, "<#SIPR10.0.0.1>"},
        {"26 ip empty part", [](CMacCode& c, unsigned char* b) { return c.makeSetIpCode(b, "10..0.1"); }, "<#SIPR10..0.1>"},
        {"26 ip empty text", [](CMacCode& c, unsigned char* b) { return c.makeSetIpCode(b, ""); }, "<#SIPR"},
        {"26 ip too long", [](CMacCode& c, unsigned char* b) { return c.makeSetIpCode(b, QString(3000, '1') + ".2.3.4"); }, ""},
        {"27 gateway", [](CMacCode& c, unsigned char* b) { return c.makeSetGatewayCode(b, "10.1.2.254"); }, "<#GAR10.1.2.254>"},
        {"27 gateway three parts", [](CMacCode& c, unsigned char* b) { return c.makeSetGatewayCode(b, "10.1.2"); }, "<#GAR"},
        {"28 subnet mask", [](CMacCode& c, unsigned char* b) { return c.makeSetSubnetMaskCode(b, "255.255.255.0"); }, "<#SUBR255.255.255.0>"},
        {"28 subnet mask three parts", [](CMacCode& c, unsigned char* b) { return c.makeSetSubnetMaskCode(b, "255.255.0"); }, "<#SUBR"},
        {"29 mac address", [](CMacCode& c, unsigned char* b) { return c.makeSetMacAddressCode(b, "00.1A.2B.3C.4D.5E"); }, "<#SHAR0x00.0x1A.0x2B.0x3C.0x4D.0x5E>"},
        {"29 mac address lower case", [](CMacCode& c, unsigned char* b) { return c.makeSetMacAddressCode(b, "00.1a.2b.3c.4d.5e.77"); }, "<#SHAR0x00.0x1a.0x2b.0x3c.0x4d.0x5e>"},
        {"29 mac address with colons", [](CMacCode& c, unsigned char* b) { return c.makeSetMacAddressCode(b, "00:1A:2B:3C:4D:5E"); }, "<#SHAR"},
        {"30 net default", [](CMacCode& c, unsigned char* b) { return c.makeNetDefaultCode(b); }, "<#NETDEFAULT>"},
        {"31 query version", [](CMacCode& c, unsigned char* b) { return c.makeQueryVersionCode(b); }, "/^Version;"},
        {"32 query type", [](CMacCode& c, unsigned char* b) { return c.makeQueryTypeCode(b); }, "/*Type;"},
        {"33 query net port", [](CMacCode& c, unsigned char* b) { return c.makeQueryNetPortCode(b); }, "<^SPORT>"},
        {"34 query ip", [](CMacCode& c, unsigned char* b) { return c.makeQueryIpCode(b); }, "<^SIPR>"},
        {"35 query subnet mask", [](CMacCode& c, unsigned char* b) { return c.makeQuerySubnetMaskCode(b); }, "<^SUBR>"},
        {"36 query gateway", [](CMacCode& c, unsigned char* b) { return c.makeQueryGatewayCode(b); }, "<^GAR>"},
        {"37 query mac address", [](CMacCode& c, unsigned char* b) { return c.makeQueryMacAddressCode(b); }, "<^SHAR>"},
        {"38 standard switch", [](CMacCode& c, unsigned char* b) { return c.makeStandardSwitchCode(b); }, "Standardswitch."},
        {"39 fast switch", [](CMacCode& c, unsigned char* b) { return c.makeFastSwitchCode(b); }, "Fastswitch."},
        {"40 read write edid", [](CMacCode& c, unsigned char* b) { return c.makeReadWriteEdidCode(b); }, "RWEDID."},
        {"41 default edid", [](CMacCode& c, unsigned char* b) { return c.makeDefaultEdidCode(b); }, "DefaultEDID."},
        {"42 set in", [](CMacCode& c, unsigned char* b) { return c.makeSetInCode(b, kPrefix12, 2); }, "12SETIN."},
        {"42 set in null prefix", [](CMacCode& c, unsigned char* b) { return c.makeSetInCode(b, nullptr, 2); }, ""},
        {"42 set in negative length", [](CMacCode& c, unsigned char* b) { return c.makeSetInCode(b, kPrefix12, -1); }, ""},
        {"43 set out", [](CMacCode& c, unsigned char* b) { return c.makeSetOutCode(b, kPrefix12, 2); }, "12SETOUT."},
        {"43 set out null prefix", [](CMacCode& c, unsigned char* b) { return c.makeSetOutCode(b, nullptr, 2); }, ""},
        {"44 exit set", [](CMacCode& c, unsigned char* b) { return c.makeExitSetCode(b); }, "EXITSET."},
        // menu values
        {"45 menu C08 10", [](CMacCode& c, unsigned char* b) { return c.makeMenuC08Code(b, 10); }, "10C08."},
        {"45 menu C08 11", [](CMacCode& c, unsigned char* b) { return c.makeMenuC08Code(b, 11); }, "11C08."},
        {"45 menu C08 5", [](CMacCode& c, unsigned char* b) { return c.makeMenuC08Code(b, 5); }, "05C08."},
        {"45 menu C08 100", [](CMacCode& c, unsigned char* b) { return c.makeMenuC08Code(b, 100); }, ""},
        {"46 menu C02", [](CMacCode& c, unsigned char* b) { return c.makeMenuC02Code(b, 12); }, "12C02."},
        {"47 menu C30 13", [](CMacCode& c, unsigned char* b) { return c.makeMenuC30Code(b, 13); }, "03C30."},
        {"48 menu C15", [](CMacCode& c, unsigned char* b) { return c.makeMenuC15Code(b, 3); }, "03C15."},
        {"49 menu C21", [](CMacCode& c, unsigned char* b) { return c.makeMenuC21Code(b, 0); }, "00C21."},
        {"50 menu C22", [](CMacCode& c, unsigned char* b) { return c.makeMenuC22Code(b, 99); }, "99C22."},
        {"51 menu C23", [](CMacCode& c, unsigned char* b) { return c.makeMenuC23Code(b, 23); }, "23C23."},
        {"52 menu C24", [](CMacCode& c, unsigned char* b) { return c.makeMenuC24Code(b, 7); }, "07C24."},
        {"53 menu C25", [](CMacCode& c, unsigned char* b) { return c.makeMenuC25Code(b, 50); }, "50C25."},
        {"54 menu C26", [](CMacCode& c, unsigned char* b) { return c.makeMenuC26Code(b, 42); }, "42C26."},
        {"55 menu C27", [](CMacCode& c, unsigned char* b) { return c.makeMenuC27Code(b, 5); }, "05C27."},
        // output list and raw texts
        {"56 set out list", [](CMacCode& c, unsigned char* b) { return c.makeSetOutListCode(b, {4, 12}); }, "4,12SETOUT."},
        {"56 set out list empty", [](CMacCode& c, unsigned char* b) { return c.makeSetOutListCode(b, {}); }, "SETOUT."},
        {"56 set out list 1 to 999 does not fit", [](CMacCode& c, unsigned char* b) { return c.makeSetOutListCode(b, range(1, 999)); }, ""},
        {"57 text", [](CMacCode& c, unsigned char* b) { return c.makeText57Code(b, "/^Version;"); }, "/^Version;"},
        {"57 text empty", [](CMacCode& c, unsigned char* b) { return c.makeText57Code(b, ""); }, ""},
        {"57 text above 255", [](CMacCode& c, unsigned char* b) { return c.makeText57Code(b, QString::fromUtf8("a\xe4\xb8\xad" "b")); }, QByteArray("a\0b", 3)},
        {"57 text latin1", [](CMacCode& c, unsigned char* b) { return c.makeText57Code(b, QString::fromUtf8("\xc3\xa9")); }, "\xe9"},
        {"57 text of 2048 units", [](CMacCode& c, unsigned char* b) { return c.makeText57Code(b, QString(2048, 'x')); }, QByteArray(2048, 'x')},
        {"57 text of 2049 units", [](CMacCode& c, unsigned char* b) { return c.makeText57Code(b, QString(2049, 'x')); }, ""},
        {"58 text", [](CMacCode& c, unsigned char* b) { return c.makeText58Code(b, "1V2."); }, "1V2."},
        {"59 text", [](CMacCode& c, unsigned char* b) { return c.makeText59Code(b, "3SETIN."); }, "3SETIN."},
        {"60 text", [](CMacCode& c, unsigned char* b) { return c.makeText60Code(b, "0V12."); }, "0V12."},
        {"60 text empty", [](CMacCode& c, unsigned char* b) { return c.makeText60Code(b, ""); }, ""},
    };
    return list;
}

// Room behind the command buffer that still belongs to the test's own array, so an overrun of up
// to 64 bytes shows up as a failed check instead of damaging other stack data.
constexpr int kGuard = 64;

} // namespace

// Qt Test finds the private slots through the meta-object and pairs a slot with the one of the
// same name plus _data, so renaming one means renaming both. Q_OBJECT in a .cpp file is also why
// the generated .moc is included at the end.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. The registration made here is what
    // builderLookup() relies on; builder() creates its own object and does not need it.
    void initTestCase()
    {
        // Has to come before registerMacCodes(), since it shows that a lookup does not create a
        // builder on demand.
        QCOMPARE(getMacCode(DeviceKorvaNex), nullptr);  // nothing registered yet
        registerMacCodes();
    }

    // Only the index goes through the data table, so Case needs no meta-type registration.
    void builder_data()
    {
        // The name and type must match the QFETCH in builder().
        QTest::addColumn<int>("index");
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << i;
    }

    // Runs once per row, first with a real buffer and then with a null one. A failed check leaves
    // the function at once, so the later checks can take the returned length as correct.
    void builder()
    {
        QFETCH(int, index);
        const Case& c = cases()[index];
        // A new object for each row, so nothing an earlier command left in it can affect the
        // result.
        CMacCodeKorvaNex code;

        // A zeroed command buffer followed by a guard that must stay untouched.
        unsigned char buf[kCommandBufferSize + kGuard];
        // The zero fill gives the later check a known value: a nonzero byte behind the command
        // must have come from the builder.
        std::memset(buf, 0, kCommandBufferSize);
        // The guard value is not zero, so even a stray terminating zero past the end is noticed.
        std::memset(buf + kCommandBufferSize, 0xA5, kGuard);

        const int len = c.build(code, buf);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(buf), len), c.expected);
        // Not a repeat of the check above: QByteArray treats a negative size as "read up to the
        // first zero", so a return of -1 with an untouched buffer would compare equal to an empty
        // expectation. The length itself settles it.
        QCOMPARE(len, c.expected.size());
        // For a refused command len is 0, so the whole buffer is checked. A builder that writes
        // "3V5," before it meets the bad output and then returns 0 fails here.
        for (int i = len; i < kCommandBufferSize; ++i)
            QVERIFY2(buf[i] == 0, "byte written behind the command");
        for (int i = 0; i < kGuard; ++i)
            QVERIFY2(buf[kCommandBufferSize + i] == 0xA5, "byte written past the buffer");

        // A null buffer gives 0 for every slot.
        QCOMPARE(c.build(code, nullptr), 0);
    }

    // Pins the size of the largest routing in the table, which matters when the buffer size
    // changes. This covers the length only; the bytes of the equally long slot 5 command are
    // compared in builder().
    void longestRoutingIs1050Bytes()
    {
        CMacCodeKorvaNex code;
        unsigned char buf[kCommandBufferSize] = {};
        // "9999~Q" takes 6 bytes, the digits 9 + 180 + 567 = 756, the commas 287 and the full stop
        // 1, together 1050.
        QCOMPARE(code.makeSwitchRevInfraredCode(buf, 9999, range(1, 288)), 1050);
    }

    // Machine type 1 is the one value that must be found. Its neighbours 0 and 2 and a negative
    // number must give a null pointer, not a fallback builder.
    void builderLookup_data()
    {
        QTest::addColumn<int>("machineType");
        QTest::addColumn<bool>("found");
        QTest::newRow("family") << 1 << true;
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("two") << 2 << false;
        QTest::newRow("negative") << -1 << false;
    }

    // Depends on the registration done in initTestCase() and leaves the registry as it found it,
    // so the order of the rows does not matter.
    void builderLookup()
    {
        QFETCH(int, machineType);
        QFETCH(bool, found);
        CMacCode* code = getMacCode(machineType);
        QCOMPARE(code != nullptr, found);
        if (found) {
            // The lookup must hand out the registered object itself, not a new one or a copy.
            QCOMPARE(code, g_macCodes.first());
            // The pointer has the base type, so the cast is needed to show that the derived
            // builder was registered.
            QVERIFY(dynamic_cast<CMacCodeKorvaNex*>(code));
        }
        // Checked after failed lookups too: asking for an unknown type must not add an entry to
        // the registry.
        QCOMPARE(g_macCodes.size(), 1);
    }
};

// The guiless variant starts a QCoreApplication, so the tests run on a machine without a display.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
