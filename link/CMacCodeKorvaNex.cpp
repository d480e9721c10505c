/*
 * Turns requests into short text commands and recognises the device's replies in a circular
 * receive buffer. The builders pass their pieces to CCommandWriter and return what its finish()
 * gives, or 0 where they reject an argument themselves. The reply matchers share helpers that
 * compare byte by byte from the read index up to the write index and answer matched, not matched
 * or incomplete. They move the read index only on a match, so a caller can try the same bytes with
 * another matcher, or again after more have arrived.
 */
#include "link/CMacCodeKorvaNex.h"

#include "link/CCommandWriter.h"
#include "link/CReceiveRing.h"
#include "link/protocolglobals.h"

#include <QStringList>

#include <cstring>

namespace {

// Byte k of the message that starts at r.
inline unsigned char at(const unsigned char* ring, unsigned int r, unsigned int k)
{
    // The modulo lets a message run over the end of the buffer: in a ring of 100 bytes, r = 95 and
    // k = 7 read index 2. The write index is not checked, so the caller first establishes that
    // byte k has arrived.
    return ring[(r + k) % kRingSize];
}

// Does no range check: '7' gives 7, but a space gives 32 - 48 = -16.
inline int digit(unsigned char c)
{
    return int(c) - '0';
}

// Walks a pattern over the ring from r; '#' stands for any byte.
ECodeReturnType matchPattern(const unsigned char* ring, unsigned int r, unsigned int w, const char* pattern,
                             unsigned int len)
{
    // Works on a copy of the read index, so r still marks the start of the message when the match
    // fails or runs short.
    unsigned int p = r;
    for (unsigned int k = 0; k < len; ++k) {
        // The end of the received bytes is tested before the byte is read, since the slot at w is
        // not part of the message. A mismatch found earlier wins, so a wrong message is rejected
        // at its first differing byte without waiting for the rest.
        if (p == w)
            return CodeIncomplete;
        const char c = pattern[k];
        if (c != '#' && ring[p] != static_cast<unsigned char>(c))
            return CodeNoMatch;
        if (++p == kRingSize)
            p = 0;
    }
    return CodeMatched;
}

// A 12-byte routing report: 4-byte prefix, then " nn" or "nnn", "->", "ooo".
ECodeReturnType matchSwitch(const unsigned char* ring, unsigned int& r, unsigned int w, const char* prefix,
                            bool threeDigits, int& input, int& output)
{
    if (!ring)
        return CodeNoMatch;
    char pattern[13];
    // Reads four characters, so prefix must have that length; shorter names are padded with spaces
    // in front, as in "  V:".
    std::memcpy(pattern, prefix, 4);
    std::memcpy(pattern + 4, threeDigits ? "###->###" : " ##->###", 8);
    const ECodeReturnType result = matchPattern(ring, r, w, pattern, 12);
    if (result != CodeMatched)
        return result;
    // The input digits sit at offsets 4 to 6, the arrow at 7 and 8, the output at 9 to 11. "  V:
    // 05->012" gives input 5 and output 12, " AV:105->012" gives input 105.
    input = 10 * digit(at(ring, r, 5)) + digit(at(ring, r, 6));
    // The three-digit pattern accepts a space at offset 4 too, and " 05" would then come out as 5
    // - 1600 = -1595. The two-digit form therefore has to be tried first.
    if (threeDigits)
        input += 100 * digit(at(ring, r, 4));
    output = 100 * digit(at(ring, r, 9)) + 10 * digit(at(ring, r, 10)) + digit(at(ring, r, 11));
    // Moved last, because the digits above are addressed relative to the old r.
    r = (r + 12) % kRingSize;
    return CodeMatched;
}

ECodeReturnType matchFixed(const unsigned char* ring, unsigned int& r, unsigned int w, const char* text)
{
    if (!ring)
        return CodeNoMatch;
    const unsigned int len = unsigned(std::strlen(text));
    const ECodeReturnType result = matchPattern(ring, r, w, text, len);
    if (result == CodeMatched)
        r = (r + len) % kRingSize;
    return result;
}

// "In"/"Out", one type character per card, ".".
ECodeReturnType matchCardList(const unsigned char* ring, unsigned int& r, unsigned int w, const char* head,
                              char* cardTypes)
{
    if (!ring)
        return CodeNoMatch;
    const unsigned int headLen = unsigned(std::strlen(head));
    // The list length comes from the configured port count, not from the message. With 16 ports n
    // is 2, so an input list takes 2 + 2 + 1 = 5 bytes and an output list 6.
    const unsigned int n = unsigned(CMacCodeKorvaNex::cardCount());
    unsigned int p = r;
    for (unsigned int k = 0; k < headLen + n + 1; ++k) {
        if (p == w)
            return CodeIncomplete;
        if (k < headLen) {
            if (ring[p] != static_cast<unsigned char>(head[k]))
                return CodeNoMatch;
        } else if (k == headLen + n && ring[p] != '.') {
            return CodeNoMatch;
        }
        if (++p == kRingSize)
            p = 0;
    }
    // Copied only after the whole list matched, so a partial list leaves the buffer untouched.
    // Exactly n characters are written, without a terminator; a null cardTypes still consumes the
    // message.
    if (cardTypes) {
        for (unsigned int i = 0; i < n; ++i)
            cardTypes[i] = char(at(ring, r, headLen + i));
    }
    r = p;
    return CodeMatched;
}

} // namespace

int CMacCodeKorvaNex::cardCount()
{
    // Keeps negative counts out, which would turn huge when the matchers cast the result to
    // unsigned. The division drops an unfinished group, so 20 ports give 2 cards, and the cap of
    // 299 leaves room for a closing zero.
    if (g_nPorts < 8)
        return 0;
    return qMin(g_nPorts / 8, kCardTypeBufferSize - 1);
}

// Chains the card, its setup word, the code for the mode and the exit into one command. The mode
// indexes modeCodes and so must lie in 0 to 3: mode 2 with "SETIN." puts "SETIN.12C02.EXITSET."
// after the card character.
int CMacCodeKorvaNex::makeSetupMode(unsigned char* buf, quint8 card, const char* setup, int mode)
{
    static const char* const modeCodes[] = {"05", "01", "12", "03"};
    if (!buf || mode < 0 || mode > 3)
        return 0;
    return CCommandWriter(buf).digitChar(card).text(setup).text(modeCodes[mode]).text("C02.EXITSET.").finish();
}

int CMacCodeKorvaNex::makeSetInputModeCode(unsigned char* buf, quint8 card, int mode)
{
    return makeSetupMode(buf, card, "SETIN.", mode);
}

int CMacCodeKorvaNex::makeSetOutputModeCode(unsigned char* buf, quint8 card, int mode)
{
    return makeSetupMode(buf, card, "SETOUT.", mode);
}

// Ends with a dot, unlike makeSave2Code, so the two build different commands from the same number.
int CMacCodeKorvaNex::makeSaveCode(unsigned char* buf, quint8 number)
{
    return CCommandWriter(buf).text("Save").digitChar(number).byte('.').finish();
}

int CMacCodeKorvaNex::makeRecallCode(unsigned char* buf, quint8 number)
{
    return CCommandWriter(buf).text("Recall").digitChar(number).byte('.').finish();
}

int CMacCodeKorvaNex::makeSave2Code(unsigned char* buf, quint8 number)
{
    return CCommandWriter(buf).text("Save").digitChar(number).finish();
}

int CMacCodeKorvaNex::makeRecall2Code(unsigned char* buf, quint8 number)
{
    return CCommandWriter(buf).text("Recall").digitChar(number).finish();
}

int CMacCodeKorvaNex::makeClearCode(unsigned char* buf, quint8 number)
{
    return CCommandWriter(buf).text("Clear").digitChar(number).finish();
}

int CMacCodeKorvaNex::makeLockCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("/%Lock;").finish();
}

int CMacCodeKorvaNex::makeUnlockCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("/%Unlock;").finish();
}

int CMacCodeKorvaNex::makeBellOffCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("/:BellOff;").finish();
}

int CMacCodeKorvaNex::makeBellOnCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("/:BellOn;").finish();
}

int CMacCodeKorvaNex::makeMessageOffCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("/:MessageOff;").finish();
}

int CMacCodeKorvaNex::makeMessageOnCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("/:MessageOn;").finish();
}

int CMacCodeKorvaNex::makeSetNetPortCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("<#SPORT[5000]>").finish();
}

// Builds a bracketed setting from dotted text: with hex set and prefix "<#SHAR", "a.b.c.d.e.f"
// becomes "<#SHAR0xa.0xb.0xc.0xd.0xe.0xf>". The parts are copied as they stand; checking that they
// are numbers is left to the caller.
int CMacCodeKorvaNex::makeNetSetting(unsigned char* buf, const char* prefix, const QString& text, int parts,
                                     bool hex)
{
    if (!buf)
        return 0;
    QString command = QString::fromLatin1(prefix);
    const QStringList split = text.split(QLatin1Char('.'));
    if (split.size() >= parts) {
        for (int i = 0; i < parts; ++i) {
            if (hex)
                command += QLatin1String("0x");
            command += split[i];
            // A dot goes between parts and the bracket after the last one: with four parts, i = 0
            // to 2 add '.' and i = 3 adds '>'.
            command += i + 1 < parts ? QLatin1Char('.') : QLatin1Char('>');
        }
    }
    // Sent in the local 8-bit encoding, up to its first NUL byte.
    const QByteArray bytes = command.toLocal8Bit();
    const int len = int(qstrnlen(bytes.constData(), uint(bytes.size())));
    return CCommandWriter(buf).bytes(reinterpret_cast<const unsigned char*>(bytes.constData()), len).finish();
}

int CMacCodeKorvaNex::makeSetIpCode(unsigned char* buf, const QString& text)
{
    return makeNetSetting(buf, "<#SIPR", text, 4, false);
}

int CMacCodeKorvaNex::makeSetGatewayCode(unsigned char* buf, const QString& text)
{
    return makeNetSetting(buf, "<#GAR", text, 4, false);
}

int CMacCodeKorvaNex::makeSetSubnetMaskCode(unsigned char* buf, const QString& text)
{
    return makeNetSetting(buf, "<#SUBR", text, 4, false);
}

// Expects six parts separated by dots, not colons. Each gets its "0x" here, so the text must come
// without it.
int CMacCodeKorvaNex::makeSetMacAddressCode(unsigned char* buf, const QString& text)
{
    return makeNetSetting(buf, "<#SHAR", text, 6, true);
}

int CMacCodeKorvaNex::makeNetDefaultCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("<#NETDEFAULT>").finish();
}

int CMacCodeKorvaNex::makeQueryVersionCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("/^Version;").finish();
}

int CMacCodeKorvaNex::makeQueryTypeCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("/*Type;").finish();
}

int CMacCodeKorvaNex::makeQueryNetPortCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("<^SPORT>").finish();
}

int CMacCodeKorvaNex::makeQueryIpCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("<^SIPR>").finish();
}

int CMacCodeKorvaNex::makeQuerySubnetMaskCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("<^SUBR>").finish();
}

int CMacCodeKorvaNex::makeQueryGatewayCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("<^GAR>").finish();
}

int CMacCodeKorvaNex::makeQueryMacAddressCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("<^SHAR>").finish();
}

int CMacCodeKorvaNex::makeStandardSwitchCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("Standardswitch.").finish();
}

int CMacCodeKorvaNex::makeFastSwitchCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("Fastswitch.").finish();
}

int CMacCodeKorvaNex::makeReadWriteEdidCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("RWEDID.").finish();
}

int CMacCodeKorvaNex::makeDefaultEdidCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("DefaultEDID.").finish();
}

int CMacCodeKorvaNex::makeSetInCode(unsigned char* buf, const unsigned char* prefix, int prefixLen)
{
    if (!buf || !prefix)
        return 0;
    return CCommandWriter(buf).bytes(prefix, prefixLen).text("SETIN.").finish();
}

int CMacCodeKorvaNex::makeSetOutCode(unsigned char* buf, const unsigned char* prefix, int prefixLen)
{
    if (!buf || !prefix)
        return 0;
    return CCommandWriter(buf).bytes(prefix, prefixLen).text("SETOUT.").finish();
}

int CMacCodeKorvaNex::makeExitSetCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("EXITSET.").finish();
}

// Shared by the menu builders whose value takes two digits; the C30 and C15 builders write a fixed
// '0' and one character instead.
int CMacCodeKorvaNex::makeMenu(unsigned char* buf, unsigned int value, const char* menu)
{
    return CCommandWriter(buf).twoDigits(value).text(menu).finish();
}

// Accepts ports 1 to 9999 and marks the writer as failed for others. The range is tested before
// the cast, which would turn a negative port into a huge number.
int CMacCodeKorvaNex::makeSelectPort(unsigned char* buf, int port, const char* setup)
{
    CCommandWriter w(buf);
    if (port < 1 || port > 9999)
        w.fail();
    else
        w.number(unsigned(port)).text(setup);
    return w.finish();
}

int CMacCodeKorvaNex::makeSelectInputCode(unsigned char* buf, int port)
{
    return makeSelectPort(buf, port, "SETIN.");
}

int CMacCodeKorvaNex::makeSelectOutputCode(unsigned char* buf, int port)
{
    return makeSelectPort(buf, port, "SETOUT.");
}

int CMacCodeKorvaNex::makeCardMenuCode(unsigned char* buf, int value, int menu)
{
    CCommandWriter w(buf);
    if (value < 0 || menu < 0)
        w.fail();
    else
        w.twoDigits(unsigned(value)).byte('C').twoDigits(unsigned(menu)).byte('.');
    return w.finish();
}

int CMacCodeKorvaNex::makeOsdKeyCode(unsigned char* buf, int key)
{
    CCommandWriter w(buf);
    if (key < 0)
        w.fail();
    else
        w.twoDigits(unsigned(key)).text("c15.");
    return w.finish();
}

int CMacCodeKorvaNex::makeMenuC08Code(unsigned char* buf, unsigned int value)
{
    return makeMenu(buf, value, "C08.");
}

int CMacCodeKorvaNex::makeMenuC02Code(unsigned char* buf, unsigned int value)
{
    return makeMenu(buf, value, "C02.");
}

// Only the last decimal digit survives: value 27 is sent as '0' followed by the character for 7.
int CMacCodeKorvaNex::makeMenuC30Code(unsigned char* buf, unsigned int value)
{
    return CCommandWriter(buf).byte('0').digitChar(value % 10).text("C30.").finish();
}

int CMacCodeKorvaNex::makeMenuC15Code(unsigned char* buf, quint8 value)
{
    return CCommandWriter(buf).byte('0').digitChar(value).text("C15.").finish();
}

int CMacCodeKorvaNex::makeMenuC21Code(unsigned char* buf, unsigned int value)
{
    return makeMenu(buf, value, "C21.");
}

int CMacCodeKorvaNex::makeMenuC22Code(unsigned char* buf, unsigned int value)
{
    return makeMenu(buf, value, "C22.");
}

int CMacCodeKorvaNex::makeMenuC23Code(unsigned char* buf, unsigned int value)
{
    return makeMenu(buf, value, "C23.");
}

int CMacCodeKorvaNex::makeMenuC24Code(unsigned char* buf, unsigned int value)
{
    return makeMenu(buf, value, "C24.");
}

int CMacCodeKorvaNex::makeMenuC25Code(unsigned char* buf, unsigned int value)
{
    return makeMenu(buf, value, "C25.");
}

int CMacCodeKorvaNex::makeMenuC26Code(unsigned char* buf, unsigned int value)
{
    return makeMenu(buf, value, "C26.");
}

int CMacCodeKorvaNex::makeMenuC27Code(unsigned char* buf, unsigned int value)
{
    return makeMenu(buf, value, "C27.");
}

// Generates the members that bind one prefix and one digit form to matchSwitch. The forms ending
// in 2 and 3 differ only at byte 4, where the first demands a space and the second takes any byte.
#define VELMORA_SWITCH_MATCHER(name, prefix, three)                                                             \
    ECodeReturnType CMacCodeKorvaNex::name(unsigned char* ring, unsigned int& r, unsigned int w, int& input,    \
                                           int& output)                                                         \
    {                                                                                                           \
        return matchSwitch(ring, r, w, prefix, three, input, output);                                          \
    }

VELMORA_SWITCH_MATCHER(checkSwitchV2, "  V:", false)
VELMORA_SWITCH_MATCHER(checkSwitchV3, "  V:", true)
VELMORA_SWITCH_MATCHER(checkSwitchA2, "  A:", false)
VELMORA_SWITCH_MATCHER(checkSwitchA3, "  A:", true)
VELMORA_SWITCH_MATCHER(checkSwitchAV2, " AV:", false)
VELMORA_SWITCH_MATCHER(checkSwitchAV3, " AV:", true)
VELMORA_SWITCH_MATCHER(checkSwitchRS2, " RS:", false)
VELMORA_SWITCH_MATCHER(checkSwitchRS3, " RS:", true)
VELMORA_SWITCH_MATCHER(checkSwitchTildeRS2, "~RS:", false)
VELMORA_SWITCH_MATCHER(checkSwitchTildeRS3, "~RS:", true)
VELMORA_SWITCH_MATCHER(checkSwitchIR2, " IR:", false)
VELMORA_SWITCH_MATCHER(checkSwitchIR3, " IR:", true)
VELMORA_SWITCH_MATCHER(checkSwitchTildeIR2, "~IR:", false)
VELMORA_SWITCH_MATCHER(checkSwitchTildeIR3, "~IR:", true)

#undef VELMORA_SWITCH_MATCHER

ECodeReturnType CMacCodeKorvaNex::checkCommandOk(unsigned char* ring, unsigned int& r, unsigned int w)
{
    return matchFixed(ring, r, w, "Command OK!");
}

ECodeReturnType CMacCodeKorvaNex::checkCommandInvalid(unsigned char* ring, unsigned int& r, unsigned int w)
{
    return matchFixed(ring, r, w, "Command Invalid!");
}

ECodeReturnType CMacCodeKorvaNex::checkOutOfRange(unsigned char* ring, unsigned int& r, unsigned int w)
{
    return matchFixed(ring, r, w, "Out Of Range!");
}

ECodeReturnType CMacCodeKorvaNex::checkInputCardTypes(unsigned char* ring, unsigned int& r, unsigned int w,
                                                      char* cardTypes)
{
    return matchCardList(ring, r, w, "In", cardTypes);
}

ECodeReturnType CMacCodeKorvaNex::checkOutputCardTypes(unsigned char* ring, unsigned int& r, unsigned int w,
                                                       char* cardTypes)
{
    return matchCardList(ring, r, w, "Out", cardTypes);
}

// Leaves input and output alone unless all eight bytes have arrived and matched; "OFF->012" then
// gives output 12.
ECodeReturnType CMacCodeKorvaNex::checkOffReport(unsigned char* ring, unsigned int& r, unsigned int w, int& input,
                                                 int& output)
{
    if (!ring)
        return CodeNoMatch;
    const ECodeReturnType result = matchPattern(ring, r, w, "OFF->###", 8);
    if (result != CodeMatched)
        return result;
    input = 0;
    output = 100 * digit(at(ring, r, 5)) + 10 * digit(at(ring, r, 6)) + digit(at(ring, r, 7));
    r = (r + 8) % kRingSize;
    return CodeMatched;
}

// Cuts at the last '(' of a label that ends in ')', so earlier brackets survive: "A (x) (y)" with
// type "z" gives "A (x) " and "(z)". The space before the bracket stays in the base. A label
// lacking either bracket is kept whole.
QStringList CMacCodeKorvaNex::cardTypeLabelParts(const QString& label, const QString& type)
{
    QString base = label;
    if (label.endsWith(QLatin1Char(')'))) {
        const int open = label.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            base = label.left(open);
    }
    return {base, QLatin1Char('(') + type + QLatin1Char(')')};
}
