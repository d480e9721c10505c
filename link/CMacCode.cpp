/*
 * Builds the command bytes shared by the device families and plans how long routings are divided.
 * The routing builders differ only in their kind letters and meet in makeRouting; the raw texts
 * meet in makeRawText. routingParts keeps each command below the buffer size, and
 * routingResendCommands uses it to turn a stored wall into texts. registerMacCodes has to run
 * before getMacCode can return a builder.
 */
#include "link/CMacCode.h"

#include "link/CCommandWriter.h"
#include "link/CMacCodeKorvaNex.h"
#include "link/protocolglobals.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QStringList>

int CMacCode::makeRouting(unsigned char* buf, int input, const char* kind, const QList<int>& outputs)
{
    // A negative input must be refused before the cast to unsigned below, which would turn it into
    // a huge number. Input 0 is valid and stands for no input.
    if (!buf || input < 0 || input > 9999 || outputs.isEmpty())
        return 0;
    CCommandWriter w(buf);
    w.number(unsigned(input)).text(kind).numberList(outputs).byte('.');
    return w.finish();
}

const char* CMacCode::routingKind(int switchType)
{
    // The order is the switch type minus one: type 6 reads index 5, "~R". The range check keeps
    // other types from reading past the table.
    static const char* const kKinds[] = {"B", "V", "A", "R", "Q", "~R", "~Q", "W"};
    return switchType >= 1 && switchType <= 8 ? kKinds[switchType - 1] : nullptr;
}

QList<QList<int>> CMacCode::routingParts(int input, const char* kind, const QList<int>& outputs)
{
    // The part that every run repeats: input 12 with "V" takes 3 characters.
    const int head = QByteArray::number(input).size() + int(qstrlen(kind));
    QList<QList<int>> parts;
    QList<int> run;
    int length = 0;  // of the run's command without its full stop
    for (int out : outputs) {
        const int digits = QByteArray::number(out).size();
        // Counts the comma, the new digits and the closing full stop. With length 2042 a
        // three-digit output makes 2047 and still fits; with 2043 it makes 2048 and starts a new
        // run.
        if (!run.isEmpty() && length + 1 + digits + 1 >= kCommandBufferSize) {
            parts << run;
            run.clear();
        }
        // A first output has no comma before it: after head 3, output 5 gives length 4 ("12V5"),
        // and output 14 then gives 7 ("12V5,14").
        length = run.isEmpty() ? head + digits : length + 1 + digits;
        run << out;
    }
    if (!run.isEmpty())
        parts << run;
    return parts;
}

bool CMacCode::isModelInput(int input)
{
    return input >= 0 && input <= g_nPorts;
}

QStringList CMacCode::routingResendCommands(const QMap<int, QList<int>>& outputsOfInput, const QList<int>& enabled,
                                            int switchType, QList<int>* covered)
{
    const QSet<int> on(enabled.cbegin(), enabled.cend());
    const char* kind = routingKind(switchType);
    QStringList commands;
    if (!kind)
        return commands;
    for (auto it = outputsOfInput.cbegin(); it != outputsOfInput.cend(); ++it) {
        const int input = it.key();
        // With 16 ports, keys 0 to 16 pass and 17 is left out, so its outputs do not reach covered
        // either.
        if (!isModelInput(input))
            continue;
        QSet<int> used;
        QList<int> outputs;
        for (int out : it.value()) {
            // Keeps the stored order and drops repeats: 4, 2, 4, 9 with 2 and 4 enabled becomes 4,
            // 2. Repeats are tracked within one input only, so an output stored under two inputs
            // appears in both texts.
            if (!on.contains(out) || used.contains(out))
                continue;
            used.insert(out);
            outputs << out;
        }
        // An input left with no outputs yields no parts and so adds no text.
        for (const QList<int>& part : routingParts(input, kind, outputs)) {
            unsigned char buf[kCommandBufferSize];
            const int n = makeRouting(buf, input, kind, part);
            if (n <= 0)
                continue;
            // The length is needed because the command has no terminating NUL.
            commands << QString::fromLatin1(reinterpret_cast<const char*>(buf), n);
            // Appends without clearing, and only after the text was made, so a part that failed is
            // not reported as routed.
            if (covered)
                *covered += part;
        }
    }
    return commands;
}

int CMacCode::makeRawText(unsigned char* buf, const QString& text)
{
    if (!buf || text.isEmpty())
        return 0;
    // A text of exactly 2048 units is still copied and fills the buffer to its last byte. A longer
    // one is not cut short but ends as a failed command.
    if (text.size() > kCommandBufferSize) {
        CCommandWriter w(buf);
        w.fail();
        return w.finish();
    }
    const QChar* units = text.constData();
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = units[i].unicode();
        // A unit above 255 becomes a zero byte that still counts in the returned length, so later
        // characters keep their positions.
        buf[i] = u <= 255 ? static_cast<unsigned char>(u) : 0;
    }
    return text.size();
}

int CMacCode::makeSwitchVideoCode(unsigned char* buf, int input, const QList<int>& outputs)
{
    return makeRouting(buf, input, "V", outputs);
}

int CMacCode::makeSwitchAudioCode(unsigned char* buf, int input, const QList<int>& outputs)
{
    return makeRouting(buf, input, "A", outputs);
}

int CMacCode::makeSwitchAudioVideoCode(unsigned char* buf, int input, const QList<int>& outputs)
{
    return makeRouting(buf, input, "B", outputs);
}

int CMacCode::makeSwitchAllCode(unsigned char* buf, int input, const QList<int>& outputs)
{
    return makeRouting(buf, input, "W", outputs);
}

int CMacCode::makeSwitchRs232Code(unsigned char* buf, int input, const QList<int>& outputs)
{
    return makeRouting(buf, input, "R", outputs);
}

int CMacCode::makeSwitchRevRs232Code(unsigned char* buf, int input, const QList<int>& outputs)
{
    return makeRouting(buf, input, "~R", outputs);
}

int CMacCode::makeSwitchInfraredCode(unsigned char* buf, int input, const QList<int>& outputs)
{
    return makeRouting(buf, input, "Q", outputs);
}

int CMacCode::makeSwitchRevInfraredCode(unsigned char* buf, int input, const QList<int>& outputs)
{
    return makeRouting(buf, input, "~Q", outputs);
}

int CMacCode::makeGetStatusCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("/*Status.").finish();
}

int CMacCode::makeSearchBoardTypeCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("SearchBoardType.").finish();
}

int CMacCode::makeGetConnectedStateCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("/^Version;").finish();
}

int CMacCode::makeGetTypeCode(unsigned char* buf)
{
    return CCommandWriter(buf).text("/*Type;").finish();
}

int CMacCode::makeSetInputModeCode(unsigned char*, quint8, int)
{
    // Returning 0 leaves the buffer untouched; a derived builder that has this command overrides
    // the method. The same goes for the empty builders that follow.
    return 0;
}

int CMacCode::makeSetOutputModeCode(unsigned char*, quint8, int)
{
    return 0;
}

int CMacCode::makeSaveCode(unsigned char*, quint8)
{
    return 0;
}

int CMacCode::makeRecallCode(unsigned char*, quint8)
{
    return 0;
}

int CMacCode::makeSelectInputCode(unsigned char*, int)
{
    return 0;
}

int CMacCode::makeSelectOutputCode(unsigned char*, int)
{
    return 0;
}

int CMacCode::makeCardMenuCode(unsigned char*, int, int)
{
    return 0;
}

int CMacCode::makeOsdKeyCode(unsigned char*, int)
{
    return 0;
}

int CMacCode::makeSetOutListCode(unsigned char* buf, const QList<int>& outputs)
{
    CCommandWriter w(buf);
    w.numberList(outputs).text("SETOUT.");
    return w.finish();
}

int CMacCode::makeText57Code(unsigned char* buf, const QString& text)
{
    // The four text builders do the same here, but as separate virtual methods a derived builder
    // can change one alone.
    return makeRawText(buf, text);
}

int CMacCode::makeText58Code(unsigned char* buf, const QString& text)
{
    return makeRawText(buf, text);
}

int CMacCode::makeText59Code(unsigned char* buf, const QString& text)
{
    return makeRawText(buf, text);
}

int CMacCode::makeText60Code(unsigned char* buf, const QString& text)
{
    return makeRawText(buf, text);
}

void registerMacCodes()
{
    // The builder lives until the process ends.
    static CMacCodeKorvaNex builder;
    // Stores the address of one static object, so a repeated call would add the same builder
    // again; getMacCode would still return it.
    g_macCodes.append(&builder);
}

CMacCode* getMacCode(int machineType)
{
    // Null is an ordinary result here, and sendTo skips a client whose builder is null.
    if (machineType != DeviceKorvaNex || g_macCodes.isEmpty())
        return nullptr;
    return g_macCodes.first();
}
