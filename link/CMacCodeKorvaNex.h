/*
 * Declares the command builders and reply matchers for one device family as a CMacCode. The
 * builders override the base interface, so callers can work through CMacCode; each fills the
 * caller's buffer and returns an int. The matchers are called on this type by CReceiveRing, which
 * hands them its buffer and both indices. Decoded values come back through reference or pointer
 * arguments, while the ECodeReturnType tells whether to step on, wait for more bytes or try the
 * next matcher. The private helpers hold the formats that several builders share.
 */
#ifndef CMACCODEKORVANEX_H
#define CMACCODEKORVANEX_H

#include "link/CMacCode.h"

#include <QStringList>

// Command builder and reply matchers of the KORVA-NEX family (machine type 1).
// Keeps no state: any instance serves.
class CMacCodeKorvaNex : public CMacCode
{
public:
    CMacCodeKorvaNex() = default;
    ~CMacCodeKorvaNex() = default;

    // mode is 0 to 3; another value or a null buffer gives 0. One call yields the whole sequence,
    // from choosing the card to leaving setup.
    int makeSetInputModeCode(unsigned char* buf, quint8 card, int mode) override;
    int makeSetOutputModeCode(unsigned char* buf, quint8 card, int mode) override;
    int makeSaveCode(unsigned char* buf, quint8 number) override;
    int makeRecallCode(unsigned char* buf, quint8 number) override;
    // Accepts ports 1 to 9999. Unlike the mode builders above, the text does not end in
    // "EXITSET."; makeExitSetCode builds that separately.
    int makeSelectInputCode(unsigned char* buf, int port) override;
    int makeSelectOutputCode(unsigned char* buf, int port) override;
    int makeCardMenuCode(unsigned char* buf, int value, int menu) override;
    int makeOsdKeyCode(unsigned char* buf, int key) override;

    // The 2 forms leave out the closing dot that makeSaveCode and makeRecallCode write.
    int makeSave2Code(unsigned char* buf, quint8 number) override;
    int makeRecall2Code(unsigned char* buf, quint8 number) override;
    int makeClearCode(unsigned char* buf, quint8 number) override;
    int makeLockCode(unsigned char* buf) override;
    int makeUnlockCode(unsigned char* buf) override;
    int makeBellOffCode(unsigned char* buf) override;
    int makeBellOnCode(unsigned char* buf) override;
    int makeMessageOffCode(unsigned char* buf) override;
    int makeMessageOnCode(unsigned char* buf) override;
    int makeSetNetPortCode(unsigned char* buf) override;
    // text holds its parts separated by dots: four for the IP, gateway and subnet settings, six
    // for the MAC setting, which puts "0x" before each part.
    int makeSetIpCode(unsigned char* buf, const QString& text) override;
    int makeSetGatewayCode(unsigned char* buf, const QString& text) override;
    int makeSetSubnetMaskCode(unsigned char* buf, const QString& text) override;
    int makeSetMacAddressCode(unsigned char* buf, const QString& text) override;
    int makeNetDefaultCode(unsigned char* buf) override;
    int makeQueryVersionCode(unsigned char* buf) override;
    int makeQueryTypeCode(unsigned char* buf) override;
    int makeQueryNetPortCode(unsigned char* buf) override;
    int makeQueryIpCode(unsigned char* buf) override;
    int makeQuerySubnetMaskCode(unsigned char* buf) override;
    int makeQueryGatewayCode(unsigned char* buf) override;
    int makeQueryMacAddressCode(unsigned char* buf) override;
    int makeStandardSwitchCode(unsigned char* buf) override;
    int makeFastSwitchCode(unsigned char* buf) override;
    int makeReadWriteEdidCode(unsigned char* buf) override;
    int makeDefaultEdidCode(unsigned char* buf) override;
    int makeSetInCode(unsigned char* buf, const unsigned char* prefix, int prefixLen) override;
    int makeSetOutCode(unsigned char* buf, const unsigned char* prefix, int prefixLen) override;
    int makeExitSetCode(unsigned char* buf) override;
    int makeMenuC08Code(unsigned char* buf, unsigned int value) override;
    int makeMenuC02Code(unsigned char* buf, unsigned int value) override;
    // Uses only value % 10, so 27 and 7 give the same command.
    int makeMenuC30Code(unsigned char* buf, unsigned int value) override;
    int makeMenuC15Code(unsigned char* buf, quint8 value) override;
    int makeMenuC21Code(unsigned char* buf, unsigned int value) override;
    int makeMenuC22Code(unsigned char* buf, unsigned int value) override;
    int makeMenuC23Code(unsigned char* buf, unsigned int value) override;
    int makeMenuC24Code(unsigned char* buf, unsigned int value) override;
    int makeMenuC25Code(unsigned char* buf, unsigned int value) override;
    int makeMenuC26Code(unsigned char* buf, unsigned int value) override;
    int makeMenuC27Code(unsigned char* buf, unsigned int value) override;

    // Reply matchers on a receive ring: r is the read index (moved past a
    // recognised message), w the write index.
    ECodeReturnType checkSwitchV2(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    // Shares one signature with the other switch matchers, because CReceiveRing keeps pointers to
    // them in a table; a change to one has to be made to all. Must be tried after checkSwitchV2,
    // as its first digit may be any byte, a space included.
    ECodeReturnType checkSwitchV3(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    ECodeReturnType checkSwitchA2(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    ECodeReturnType checkSwitchA3(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    ECodeReturnType checkSwitchAV2(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    ECodeReturnType checkSwitchAV3(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    ECodeReturnType checkSwitchRS2(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    ECodeReturnType checkSwitchRS3(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    ECodeReturnType checkSwitchTildeRS2(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    ECodeReturnType checkSwitchTildeRS3(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    ECodeReturnType checkSwitchIR2(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    ECodeReturnType checkSwitchIR3(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    ECodeReturnType checkSwitchTildeIR2(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);
    ECodeReturnType checkSwitchTildeIR3(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);

    // These three carry no data: a match only moves r past the text, which lets the parser drop
    // acknowledgements.
    ECodeReturnType checkCommandOk(unsigned char* ring, unsigned int& r, unsigned int w);
    ECodeReturnType checkCommandInvalid(unsigned char* ring, unsigned int& r, unsigned int w);
    ECodeReturnType checkOutOfRange(unsigned char* ring, unsigned int& r, unsigned int w);

    // Card lists: one type character per card of eight ports (g_nPorts / 8),
    // copied to cardTypes (at least kCardTypeBufferSize bytes).
    ECodeReturnType checkInputCardTypes(unsigned char* ring, unsigned int& r, unsigned int w, char* cardTypes);
    // Writes cardCount() characters without a terminator, so clearing the rest of the buffer is up
    // to the caller. A null cardTypes skips the copy.
    ECodeReturnType checkOutputCardTypes(unsigned char* ring, unsigned int& r, unsigned int w, char* cardTypes);

    // "OFF->" and the output's three digits; input is set to 0.
    ECodeReturnType checkOffReport(unsigned char* ring, unsigned int& r, unsigned int w, int& input, int& output);

    // An output label with its card type: the label's base and
    // "(" + type + ")", a parenthesised ending replaced. CReplyApplier
    // applies the decoded replies to the models.
    static QStringList cardTypeLabelParts(const QString& label, const QString& type);

    // cardCount() stays at least one below this, which leaves room for a zero after the longest
    // list of 299 characters.
    static constexpr int kCardTypeBufferSize = 300;
    // Cards per list for the current port count.
    static int cardCount();

private:
    static int makeSetupMode(unsigned char* buf, quint8 card, const char* setup, int mode);
    // parts is the number of pieces taken from text; hex puts "0x" before each.
    static int makeNetSetting(unsigned char* buf, const char* prefix, const QString& text, int parts, bool hex);
    static int makeMenu(unsigned char* buf, unsigned int value, const char* menu);
    static int makeSelectPort(unsigned char* buf, int port, const char* setup);
};

#endif
