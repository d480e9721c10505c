#ifndef CMACCODE_H
#define CMACCODE_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Size of the buffer a command is built into; nothing longer is ever sent.
constexpr int kCommandBufferSize = 2048;

// The device family a model probe recognised; 1 also selects a client's builder.
enum EDeviceType {
    DeviceUnknown = 0,
    DeviceKorvaNex = 1,
};

// Result of every reply matcher.
enum ECodeReturnType {
    CodeMatched = 1,     // recognised; read index moved past the message
    CodeNoMatch = 2,     // not this message; nothing changed
    CodeIncomplete = 3,  // agrees so far; wait for more bytes
};

// Builds the device commands as ASCII into a caller's zeroed buffer of
// kCommandBufferSize bytes. Each operation returns the number of bytes written
// (no terminating NUL); 0 means nothing is to be sent. Stateless.
class CMacCode
{
public:
    CMacCode() = default;

    // Routing: input, kind letters, outputs separated by ",", then ".".
    virtual int makeSwitchVideoCode(unsigned char* buf, int input, const QList<int>& outputs);
    virtual int makeSwitchAudioCode(unsigned char* buf, int input, const QList<int>& outputs);
    virtual int makeSwitchAudioVideoCode(unsigned char* buf, int input, const QList<int>& outputs);
    virtual int makeSwitchAllCode(unsigned char* buf, int input, const QList<int>& outputs);
    virtual int makeSwitchRs232Code(unsigned char* buf, int input, const QList<int>& outputs);
    virtual int makeSwitchRevRs232Code(unsigned char* buf, int input, const QList<int>& outputs);
    virtual int makeSwitchInfraredCode(unsigned char* buf, int input, const QList<int>& outputs);
    virtual int makeSwitchRevInfraredCode(unsigned char* buf, int input, const QList<int>& outputs);
    // The kind letters of a switch type (1 "B", 2 "V", 3 "A", 4 "R", 5 "Q",
    // 6 "~R", 7 "~Q", 8 "W"); nullptr for any other.
    static const char* routingKind(int switchType);
    // The outputs of one routing in runs, in their order, so that each run's
    // command (input, kind letters, outputs separated by ",", ".") is shorter
    // than kCommandBufferSize: a long routing goes out as several full
    // commands. No outputs give no runs.
    static QList<QList<int>> routingParts(int input, const char* kind, const QList<int>& outputs);
    // An input this model has, or 0 (none): 0 to g_nPorts. A stored input
    // outside it (another model's routing) is kept where it is stored and
    // sent by nothing.
    static bool isModelInput(int input);
    // The routing texts of a whole wall with the switch type: per input (0 to
    // the port count) "<input><kind><out>,<out>,...." with its enabled,
    // distinct outputs, split by routingParts. A type without kind letters
    // gives none. covered, when given, takes the outputs the texts route.
    static QStringList routingResendCommands(const QMap<int, QList<int>>& outputsOfInput, const QList<int>& enabled,
                                             int switchType, QList<int>* covered = nullptr);

    virtual int makeGetStatusCode(unsigned char* buf);
    virtual int makeSearchBoardTypeCode(unsigned char* buf);
    virtual int makeGetConnectedStateCode(unsigned char* buf);
    virtual int makeGetTypeCode(unsigned char* buf);

    // Overridden by the device family; the base writes nothing.
    virtual int makeSetInputModeCode(unsigned char* buf, quint8 card, int mode);
    virtual int makeSetOutputModeCode(unsigned char* buf, quint8 card, int mode);
    virtual int makeSaveCode(unsigned char* buf, quint8 number);
    virtual int makeRecallCode(unsigned char* buf, quint8 number);
    // Card set-up: the port in decimal, then "SETIN." or "SETOUT." (port 1 to 9999).
    virtual int makeSelectInputCode(unsigned char* buf, int port);
    virtual int makeSelectOutputCode(unsigned char* buf, int port);
    // A card menu value: two value digits, "C", two menu digits, "." (both 0 to 99).
    virtual int makeCardMenuCode(unsigned char* buf, int value, int menu);
    // An on-screen menu key: two digits, then "c15." (small c).
    virtual int makeOsdKeyCode(unsigned char* buf, int key);

    // Device family commands.
    virtual int makeSave2Code(unsigned char* buf, quint8 number) = 0;
    virtual int makeRecall2Code(unsigned char* buf, quint8 number) = 0;
    virtual int makeClearCode(unsigned char* buf, quint8 number) = 0;
    virtual int makeLockCode(unsigned char* buf) = 0;
    virtual int makeUnlockCode(unsigned char* buf) = 0;
    virtual int makeBellOffCode(unsigned char* buf) = 0;
    virtual int makeBellOnCode(unsigned char* buf) = 0;
    virtual int makeMessageOffCode(unsigned char* buf) = 0;
    virtual int makeMessageOnCode(unsigned char* buf) = 0;
    virtual int makeSetNetPortCode(unsigned char* buf) = 0;
    virtual int makeSetIpCode(unsigned char* buf, const QString& text) = 0;
    virtual int makeSetGatewayCode(unsigned char* buf, const QString& text) = 0;
    virtual int makeSetSubnetMaskCode(unsigned char* buf, const QString& text) = 0;
    virtual int makeSetMacAddressCode(unsigned char* buf, const QString& text) = 0;
    virtual int makeNetDefaultCode(unsigned char* buf) = 0;
    virtual int makeQueryVersionCode(unsigned char* buf) = 0;
    virtual int makeQueryTypeCode(unsigned char* buf) = 0;
    virtual int makeQueryNetPortCode(unsigned char* buf) = 0;
    virtual int makeQueryIpCode(unsigned char* buf) = 0;
    virtual int makeQuerySubnetMaskCode(unsigned char* buf) = 0;
    virtual int makeQueryGatewayCode(unsigned char* buf) = 0;
    virtual int makeQueryMacAddressCode(unsigned char* buf) = 0;
    virtual int makeStandardSwitchCode(unsigned char* buf) = 0;
    virtual int makeFastSwitchCode(unsigned char* buf) = 0;
    virtual int makeReadWriteEdidCode(unsigned char* buf) = 0;
    virtual int makeDefaultEdidCode(unsigned char* buf) = 0;
    virtual int makeSetInCode(unsigned char* buf, const unsigned char* prefix, int prefixLen) = 0;
    virtual int makeSetOutCode(unsigned char* buf, const unsigned char* prefix, int prefixLen) = 0;
    virtual int makeExitSetCode(unsigned char* buf) = 0;
    virtual int makeMenuC08Code(unsigned char* buf, unsigned int value) = 0;
    virtual int makeMenuC02Code(unsigned char* buf, unsigned int value) = 0;
    virtual int makeMenuC30Code(unsigned char* buf, unsigned int value) = 0;
    virtual int makeMenuC15Code(unsigned char* buf, quint8 value) = 0;
    virtual int makeMenuC21Code(unsigned char* buf, unsigned int value) = 0;
    virtual int makeMenuC22Code(unsigned char* buf, unsigned int value) = 0;
    virtual int makeMenuC23Code(unsigned char* buf, unsigned int value) = 0;
    virtual int makeMenuC24Code(unsigned char* buf, unsigned int value) = 0;
    virtual int makeMenuC25Code(unsigned char* buf, unsigned int value) = 0;
    virtual int makeMenuC26Code(unsigned char* buf, unsigned int value) = 0;
    virtual int makeMenuC27Code(unsigned char* buf, unsigned int value) = 0;

    // Outputs separated by ",", then "SETOUT.".
    virtual int makeSetOutListCode(unsigned char* buf, const QList<int>& outputs);
    // Raw texts: one byte per UTF-16 unit (0 for units above 255).
    virtual int makeText57Code(unsigned char* buf, const QString& text);
    virtual int makeText58Code(unsigned char* buf, const QString& text);
    virtual int makeText59Code(unsigned char* buf, const QString& text);
    virtual int makeText60Code(unsigned char* buf, const QString& text);

protected:
    // Objects live until the process ends and are never deleted through this type.
    ~CMacCode() = default;

    static int makeRouting(unsigned char* buf, int input, const char* kind, const QList<int>& outputs);
    static int makeRawText(unsigned char* buf, const QString& text);
};

// Appends one CMacCodeKorvaNex to g_macCodes.
void registerMacCodes();
// The builder of a machine type: the registered one for 1, null otherwise.
CMacCode* getMacCode(int machineType);

#endif
