/*
 * Sends device commands to the clients of one kind of link. A typical send operation wraps one
 * CMacCode builder call in a lambda and passes it to sendEach, which picks the addressees; sendTo
 * then builds the bytes for each client and passes them to the derived manager's writeTo. m_pOnly,
 * set while sendOnlyTo runs, narrows sendEach and sendTexts59 to one client. The close-port
 * command also reads the switch type through a process-wide source, which has to be set before the
 * command can carry a letter.
 */
#ifndef CLINKCLIENTMGR_H
#define CLINKCLIENTMGR_H

#include "link/CMacCode.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Test seam: when set, sees every command a manager writes, in order.
using CommandTap = void (*)(bool serial, const void* client, const char* data, int len);
// Called just before the write, from sendTo and sendTexts59, and not for empty commands. The data
// points into a buffer on the sender's stack, has no terminating NUL and must be copied if it is
// needed after the call. The serial flag tells which client type the untyped pointer stands for.
extern CommandTap g_commandTap;

// The send operations that the TCP and the serial manager share. Each walks
// a copy of the client list (newest first), has the client's builder write
// the command into a zeroed buffer and writes exactly the bytes it returned.
// Derived supplies writeTo(Client*, const char*, int) -> qint64.
template <class Derived, class Client>
class CLinkClientMgr
{
public:
    // Plain pointers: this base neither creates nor deletes the clients. An entry must be valid
    // whenever a send runs, because sendTo calls macCode() on it without a null check.
    QList<Client*> m_clients;
    bool m_bAddOk = false;

    // Gives -1 for a client that is not listed.
    int indexOfClient(Client* client) const { return m_clients.indexOf(client); }

    // Runs send(manager) with every send operation writing to that client
    // alone; nothing is sent when it is not listed.
    template <class Send>
    void sendOnlyTo(Client* client, Send send)
    {
        // Compares addresses only, so a pointer that has left the list is not followed here.
        if (!m_clients.contains(client))
            return;
        // The former value is put back rather than null, so a sendOnlyTo called from within send
        // returns to the outer client and not to the whole list.
        Client* const was = m_pOnly;
        m_pOnly = client;
        send(static_cast<Derived&>(*this));
        m_pOnly = was;
    }

    // The result is that of the last client written to, so it does not tell whether earlier
    // clients got the query.
    int sendGetStatus() { return sendEach([](CMacCode& c, unsigned char* b) { return c.makeGetStatusCode(b); }); }
    // The status query to one client alone (a link that came back, the
    // connection chosen at start).
    int sendGetStatusTo(Client* client)
    {
        // Goes to sendTo directly: the client need not be in m_clients, and a running sendOnlyTo
        // for another client does not redirect the query.
        return sendTo({client}, [](CMacCode& c, unsigned char* b) { return c.makeGetStatusCode(b); });
    }
    int sendSearchBoardType()
    {
        return sendEach([](CMacCode& c, unsigned char* b) { return c.makeSearchBoardTypeCode(b); });
    }

    // Close-port: "0", the letter of the current switch type, the port, ".".
    void sendClosePort(int port);
    // Capturing by reference is enough here and in the sends below, since sendEach has finished
    // with the lambda before it returns.
    void sendText57(const QString& text) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeText57Code(b, text); }); }
    void sendText58(const QString& text) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeText58Code(b, text); }); }
    void sendText59(const QString& text) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeText59Code(b, text); }); }
    // The texts to every client in one write each, in order: the bytes of
    // sendText59 for each text in turn, joined.
    void sendTexts59(const QStringList& texts);
    // Card set-up: select a port, then the menu commands act on it.
    void sendSetInPort(int port) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSelectInputCode(b, port); }); }
    void sendSetOutPort(int port) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSelectOutputCode(b, port); }); }
    void sendCardMenu(int value, int menu) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeCardMenuCode(b, value, menu); }); }
    void sendOsdKey(int key) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeOsdKeyCode(b, key); }); }

    // With the builders of CMacCode itself, input 3 and outputs 1 and 2 give "3V1,2." here; the
    // other kinds differ in the letters. A long list is not split at this level:
    // CLinks::sendRouting cuts it with routingParts first and calls once for each part.
    void sendSwitchVideo(int input, QList<int> outputs) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSwitchVideoCode(b, input, outputs); }); }
    void sendSwitchAudio(int input, QList<int> outputs) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSwitchAudioCode(b, input, outputs); }); }
    void sendSwitchAudioVideo(int input, QList<int> outputs) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSwitchAudioVideoCode(b, input, outputs); }); }
    void sendSwitchAll(int input, QList<int> outputs) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSwitchAllCode(b, input, outputs); }); }
    void sendSwitchRs232(int input, QList<int> outputs) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSwitchRs232Code(b, input, outputs); }); }
    void sendSwitchRevRs232(int input, QList<int> outputs) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSwitchRevRs232Code(b, input, outputs); }); }
    void sendSwitchInfrared(int input, QList<int> outputs) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSwitchInfraredCode(b, input, outputs); }); }
    void sendSwitchRevInfrared(int input, QList<int> outputs) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSwitchRevInfraredCode(b, input, outputs); }); }

    // Routing by switch type (ESwitchType 1 to 8); other types send nothing.
    void sendSwitchOfType(int switchType, int input, const QList<int>& outputs);
    // Codes of its own: 1 audio, 2 video, 3 audio and video, to one output.
    void sendSwitchByType(int input, int output, int code);

    void sendSetOutList(QList<int> outputs) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSetOutListCode(b, outputs); }); }
    void sendSetInputMode(quint8 card, int mode) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSetInputModeCode(b, card, mode); }); }
    void sendSetOutputMode(quint8 card, int mode) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSetOutputModeCode(b, card, mode); }); }
    // The number is narrowed to eight bits at the call, so 256 would arrive as 0; keep it within 0
    // to 255. The same holds for the other operations that take a quint8.
    void sendSave(quint8 n) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSaveCode(b, n); }); }
    void sendRecall(quint8 n) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeRecallCode(b, n); }); }
    void sendSave2(quint8 n) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSave2Code(b, n); }); }
    void sendRecall2(quint8 n) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeRecall2Code(b, n); }); }
    void sendClear(quint8 n) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeClearCode(b, n); }); }
    void sendLock() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeLockCode(b); }); }
    void sendUnlock() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeUnlockCode(b); }); }
    void sendBellOff() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeBellOffCode(b); }); }
    void sendBellOn() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeBellOnCode(b); }); }
    void sendMessageOff() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeMessageOffCode(b); }); }
    void sendMessageOn() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeMessageOnCode(b); }); }
    void sendSetNetPort() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeSetNetPortCode(b); }); }
    void sendNetDefault() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeNetDefaultCode(b); }); }
    // The text is handed to the builder as given; its format is the builder's concern, and a
    // builder that returns 0 has nothing to send.
    void sendSetIp(QString text) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSetIpCode(b, text); }); }
    void sendSetGateway(QString text) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSetGatewayCode(b, text); }); }
    void sendSetSubnetMask(QString text) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSetSubnetMaskCode(b, text); }); }
    void sendSetMacAddress(QString text) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSetMacAddressCode(b, text); }); }
    // Queries are only written; nothing here waits for the reply or returns it.
    void sendQueryVersion() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeQueryVersionCode(b); }); }
    void sendQueryType() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeQueryTypeCode(b); }); }
    void sendQueryNetPort() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeQueryNetPortCode(b); }); }
    void sendQueryIp() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeQueryIpCode(b); }); }
    void sendQuerySubnetMask() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeQuerySubnetMaskCode(b); }); }
    void sendQueryGateway() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeQueryGatewayCode(b); }); }
    void sendQueryMacAddress() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeQueryMacAddressCode(b); }); }
    void sendStandardSwitch() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeStandardSwitchCode(b); }); }
    void sendFastSwitch() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeFastSwitchCode(b); }); }
    void sendReadWriteEdid() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeReadWriteEdidCode(b); }); }
    void sendDefaultEdid() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeDefaultEdidCode(b); }); }
    void sendExitSet() { sendEach([](CMacCode& c, unsigned char* b) { return c.makeExitSetCode(b); }); }
    // The prefix is read again for each client, so it must stay valid and unchanged until the call
    // returns.
    void sendSetIn(const unsigned char* prefix, int len) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSetInCode(b, prefix, len); }); }
    void sendSetOut(const unsigned char* prefix, int len) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeSetOutCode(b, prefix, len); }); }
    void sendMenuC08(unsigned int v) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeMenuC08Code(b, v); }); }
    void sendMenuC02(unsigned int v) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeMenuC02Code(b, v); }); }
    void sendMenuC15(quint8 v) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeMenuC15Code(b, v); }); }
    void sendMenuC30(unsigned int v) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeMenuC30Code(b, v); }); }
    void sendMenuC21(unsigned int v) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeMenuC21Code(b, v); }); }
    void sendMenuC22(unsigned int v) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeMenuC22Code(b, v); }); }
    void sendMenuC23(unsigned int v) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeMenuC23Code(b, v); }); }
    void sendMenuC24(unsigned int v) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeMenuC24Code(b, v); }); }
    void sendMenuC25(unsigned int v) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeMenuC25Code(b, v); }); }
    void sendMenuC26(unsigned int v) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeMenuC26Code(b, v); }); }
    void sendMenuC27(unsigned int v) { sendEach([&](CMacCode& c, unsigned char* b) { return c.makeMenuC27Code(b, v); }); }

protected:
    CLinkClientMgr() = default;
    // Null means every listed client. Set only for the length of a sendOnlyTo call.
    Client* m_pOnly = nullptr;
    // Protected and not virtual, so code outside cannot delete a manager through this base.
    ~CLinkClientMgr() = default;

    // The one send loop, over every client (the one of sendOnlyTo while it
    // runs); returns the result of the last write (0 without clients).
    template <class WriteCommand>
    int sendEach(WriteCommand writeCommand, void (*perClient)(const unsigned char* command) = nullptr)
    {
        // The single client takes the same path as the list, so tap, builder and result behave
        // alike in both cases.
        if (m_pOnly)
            return sendTo({m_pOnly}, writeCommand, perClient);
        return sendTo(m_clients, writeCommand, perClient);
    }
    // The list is taken by value, so a write that changes m_clients does not disturb the loop;
    // only the pointers are copied, not the clients. The command is built anew for each client
    // because each may have a different builder.
    template <class WriteCommand>
    int sendTo(const QList<Client*> clients, WriteCommand writeCommand,
               void (*perClient)(const unsigned char* command) = nullptr)
    {
        int result = 0;
        for (Client* client : clients) {
            // Inside the loop, so each builder gets a zeroed buffer without bytes of the previous
            // client's command.
            unsigned char buf[kCommandBufferSize] = {};
            CMacCode* code = client->macCode();
            // A client without a builder is passed over and leaves the result of the client before
            // it in place.
            if (!code)
                continue;
            const int len = writeCommand(*code, buf);
            // Called even when the builder returned 0, and without the length, so the callback has
            // to judge the command by its content.
            if (perClient)
                perClient(buf);
            if (g_commandTap && len > 0)
                g_commandTap(Derived::kSerial, client, reinterpret_cast<const char*>(buf), len);
            // Reached with a length of 0 too, so writeTo has to cope with empty commands; its
            // return value then counts as the result like any other. The cast reaches the derived
            // manager's writeTo without a virtual call.
            result = int(static_cast<Derived*>(this)->writeTo(client, reinterpret_cast<const char*>(buf), len));
        }
        return result;
    }
};

// The close-port letter of a switch type (its own table, not the routing letters).
QString closePortLetter(int switchType);
// The switch type of the next routing command, from whoever holds it (the
// output model), handed in once where the program is assembled; 0 without one.
int currentSwitchType();
// Takes a plain function pointer, so the source cannot carry captured state. Passing null brings
// back switch type 0.
void setSwitchTypeSource(int (*source)());

template <class Derived, class Client>
void CLinkClientMgr<Derived, Client>::sendClosePort(int port)
{
    // Built once before the loop, so all clients get the same letter even if the switch type
    // changes meanwhile. Switch type 1 and port 12 give "0V12."; a type without a letter gives
    // "012.".
    const QString text = QStringLiteral("0%1%2.").arg(closePortLetter(currentSwitchType())).arg(port);
    sendEach([&](CMacCode& c, unsigned char* b) { return c.makeText60Code(b, text); });
}

template <class Derived, class Client>
void CLinkClientMgr<Derived, Client>::sendTexts59(const QStringList& texts)
{
    // Repeats the choice of sendEach, because this operation does not pass through it and would
    // otherwise ignore sendOnlyTo.
    const QList<Client*> clients = m_pOnly ? QList<Client*>{m_pOnly} : m_clients;
    for (Client* client : clients) {
        CMacCode* code = client->macCode();
        if (!code)
            continue;
        QByteArray joined;
        for (const QString& text : texts) {
            // One buffer for each text, so kCommandBufferSize limits the single text and not the
            // joined write.
            unsigned char buf[kCommandBufferSize] = {};
            const int len = code->makeText59Code(buf, text);
            if (len <= 0)
                continue;
            // The tap sees the texts one by one, as it would with separate sendText59 calls,
            // although the client gets them in one write.
            if (g_commandTap)
                g_commandTap(Derived::kSerial, client, reinterpret_cast<const char*>(buf), len);
            joined.append(reinterpret_cast<const char*>(buf), len);
        }
        // Also called when no text gave any bytes, then with length 0.
        static_cast<Derived*>(this)->writeTo(client, joined.constData(), joined.size());
    }
}

template <class Derived, class Client>
void CLinkClientMgr<Derived, Client>::sendSwitchOfType(int switchType, int input, const QList<int>& outputs)
{
    // The pairing has to agree with CMacCode::routingKind, since CLinks::sendRouting measures the
    // parts with those letters and then sends them through here. Type 6, for instance, is "~R"
    // there and the reverse RS-232 send here.
    switch (switchType) {
    case 1: sendSwitchAudioVideo(input, outputs); break;
    case 2: sendSwitchVideo(input, outputs); break;
    case 3: sendSwitchAudio(input, outputs); break;
    case 4: sendSwitchRs232(input, outputs); break;
    case 5: sendSwitchInfrared(input, outputs); break;
    case 6: sendSwitchRevRs232(input, outputs); break;
    case 7: sendSwitchRevInfrared(input, outputs); break;
    case 8: sendSwitchAll(input, outputs); break;
    default: break;
    }
}

template <class Derived, class Client>
void CLinkClientMgr<Derived, Client>::sendSwitchByType(int input, int output, int code)
{
    // Not interchangeable with the switch types above: code 1 is audio alone, while switch type 1
    // is audio and video. An unknown code sends nothing.
    switch (code) {
    case 1: sendSwitchAudio(input, {output}); break;
    case 2: sendSwitchVideo(input, {output}); break;
    case 3: sendSwitchAudioVideo(input, {output}); break;
    default: break;
    }
}

#endif
