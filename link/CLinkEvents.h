#ifndef CLINKEVENTS_H
#define CLINKEVENTS_H

#include <QByteArray>
#include <QObject>
#include <QString>

// What every link client tells whoever listens: each chunk it received and
// each change of the link state with the window title for it. One object for
// all clients (instance()); the program connects the console and the main
// window to it where it is assembled. Emitted on the GUI thread from the
// clients' receive and watchdog paths; listeners connect directly.
class CLinkEvents : public QObject
{
    Q_OBJECT

public:
    static CLinkEvents* instance();

    // What went wrong with a link, for the operator.
    enum EFault {
        StoppedReading = 1,  // the device took no more commands; the link was dropped
        OutOfResources = 2,  // no socket or port was made (too few file descriptors free)
    };

    void announceChunk(const char* data, unsigned int len) { emit chunkReceived(QByteArray(data, int(len))); }
    void announceLinkState(bool connected, const QString& title) { emit linkStateChanged(connected, title); }
    void announceFault(EFault fault, const QString& device) { emit linkFault(fault, device); }

signals:
    // A chunk as read from the link, before it is parsed.
    void chunkReceived(const QByteArray& chunk);
    // A heartbeat reply came (connected) or went missing (not connected).
    void linkStateChanged(bool connected, const QString& title);
    // A fault of the link to the device (host and port, or the port name);
    // once per link until the device answers a heartbeat again.
    void linkFault(int fault, const QString& device);
};

#endif
