// velmora-sim: one simulated KORVA-NEX switcher on 127.0.0.1 (and optionally a pty).
#include "CDeviceSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// Shows a command's bytes as one line of readable text. Bytes 0x20 to 0x7e stay as they are, apart
// from the backslash; the others become \x and two hex digits, so the three bytes of "A", carriage
// return and line feed come out as A\x0d\x0a.
QString printable(const QByteArray& bytes)
{
    QString s;
    for (char ch : bytes) {
        // A plain char may be signed. The cast keeps a byte such as 0xe9 at 233 instead of a
        // negative number, so the range test holds and two hex digits are enough.
        const unsigned char c = static_cast<unsigned char>(ch);
        // The backslash is escaped as \x5c, so one in the data can't be taken for the start of an
        // escape.
        if (c >= 0x20 && c < 0x7f && c != '\\')
            s += QLatin1Char(ch);
        else
            s += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return s;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated KORVA-NEX video matrix on 127.0.0.1"));
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (0 = any free port)."),
                               QStringLiteral("port"), QStringLiteral("5000"));
    // The same list feeds the help text and the check of --model below, so the two can't disagree.
    const QStringList models = CDeviceSimulator::modelNames();
    QCommandLineOption modelOpt(QStringLiteral("model"),
                                QStringLiteral("Model the device is and reports: %1.").arg(models.join(QStringLiteral(", "))),
                                QStringLiteral("model"), QStringLiteral("KORVA-NEX3232"));
    QCommandLineOption ptyOpt(QStringLiteral("pty"), QStringLiteral("Also serve on a pseudo-terminal."));
    QCommandLineOption chunkOpt(QStringLiteral("chunk"), QStringLiteral("Write replies in pieces of N bytes."),
                                QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption silentOpt(QStringLiteral("silent"), QStringLiteral("Record commands but never reply."));
    QCommandLineOption inCardsOpt(QStringLiteral("in-cards"),
                                  QStringLiteral("Input card kinds, one character per card of eight ports "
                                                 "(1 2 3 6 7 8; F none), repeated to the model's card count."),
                                  QStringLiteral("kinds"));
    QCommandLineOption outCardsOpt(QStringLiteral("out-cards"),
                                   QStringLiteral("Output card kinds likewise (1 2 4 5 6 7 8 9; F none)."),
                                   QStringLiteral("kinds"));
    QCommandLineOption floodOpt(QStringLiteral("flood"),
                                QStringLiteral("Send text to every link, N bytes a second (0 = none)."),
                                QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption floodReplyOpt(QStringLiteral("flood-reply"),
                                     QStringLiteral("Follow every reply with N bytes of text."),
                                     QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption floodLinesOpt(QStringLiteral("flood-lines"),
                                     QStringLiteral("End the flood text's lines with \\r\\n."));
    QCommandLineOption stopReadingOpt(QStringLiteral("stop-reading-after"),
                                      QStringLiteral("Stop reading every link N seconds after start (-1 = never)."),
                                      QStringLiteral("N"), QStringLiteral("-1"));
    QCommandLineOption unaskedOpt(QStringLiteral("unasked-heartbeat"),
                                  QStringLiteral("Send the heartbeat's reply every N ms, asked or not (0 = never)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({portOpt, modelOpt, ptyOpt, chunkOpt, silentOpt, inCardsOpt, outCardsOpt, floodOpt,
                       floodReplyOpt, floodLinesOpt, stopReadingOpt, unaskedOpt});
    // Ends the program itself on --help or an unknown option. Past this line the options are
    // known, but their values are still unchecked text.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);

    // One flag serves all the conversions and each of them overwrites it, so it has to be tested
    // before the next value is read. A bad option value exits with 2, a port or pseudo-terminal
    // that can't be opened with 1.
    bool ok = false;
    const uint port = parser.value(portOpt).toUInt(&ok);
    // toUInt() already refuses negative numbers and other text. The upper limit matters because
    // the port is narrowed to 16 bits later: 65536 would turn into 0, which asks for any free
    // port.
    if (!ok || port > 65535) {
        err << "velmora-sim: bad --port " << parser.value(portOpt) << Qt::endl;
        return 2;
    }
    const int chunk = parser.value(chunkOpt).toInt(&ok);
    if (!ok || chunk < 0) {
        err << "velmora-sim: bad --chunk " << parser.value(chunkOpt) << Qt::endl;
        return 2;
    }
    const int flood = parser.value(floodOpt).toInt(&ok);
    if (!ok || flood < 0) {
        err << "velmora-sim: bad --flood " << parser.value(floodOpt) << Qt::endl;
        return 2;
    }
    const int floodReply = parser.value(floodReplyOpt).toInt(&ok);
    if (!ok || floodReply < 0) {
        err << "velmora-sim: bad --flood-reply " << parser.value(floodReplyOpt) << Qt::endl;
        return 2;
    }
    const int stopReading = parser.value(stopReadingOpt).toInt(&ok);
    // -1 is the default and the one negative value allowed; it leaves the timer below unset.
    if (!ok || stopReading < -1) {
        err << "velmora-sim: bad --stop-reading-after " << parser.value(stopReadingOpt) << Qt::endl;
        return 2;
    }
    const int unasked = parser.value(unaskedOpt).toInt(&ok);
    if (!ok || unasked < 0) {
        err << "velmora-sim: bad --unasked-heartbeat " << parser.value(unaskedOpt) << Qt::endl;
        return 2;
    }
    const QString model = parser.value(modelOpt);
    // The name must match a listed one exactly, including upper and lower case.
    if (!models.contains(model)) {
        err << "velmora-sim: unknown model " << model << "; the models are " << models.join(QStringLiteral(", "))
            << Qt::endl;
        return 2;
    }

    // Made after the application object and the text streams, so it is destroyed before them, and
    // the lambdas that write to out never outlive it.
    CDeviceSimulator sim(model);
    sim.setChunkSize(chunk);
    sim.setSilent(parser.isSet(silentOpt));
    sim.setFloodReply(floodReply);
    sim.setFlood(flood, parser.isSet(floodLinesOpt));
    sim.setUnaskedHeartbeatMs(unasked);
    // The delay counts from here, but the timer can fire only once the event loop runs; 0 stops
    // reading on an early pass of the loop. With sim as its context, the call is dropped if sim is
    // gone.
    if (stopReading >= 0)
        QTimer::singleShot(stopReading * 1000, &sim, [&sim] { sim.setStopReading(true); });
    // One card carries eight ports, so a model with 32 ports has 4 cards.
    const int cards = sim.ports() / 8;
    // Stretches or cuts the given kinds to one character per card. With 4 cards, "12" gives "1212"
    // and "123456" gives "1234". An empty option returns the fallback, which also keeps the modulo
    // below from dividing by zero.
    const auto cardList = [cards](const QString& kinds, const QByteArray& fallback) {
        if (kinds.isEmpty())
            return fallback;
        QByteArray out;
        for (int i = 0; i < cards; ++i)
            out += kinds.at(i % kinds.size()).toLatin1();
        return out;
    };
    // Both fallbacks are read from sim before setCardTypes() runs, so leaving out one option keeps
    // that side's cards as they were.
    sim.setCardTypes(cardList(parser.value(inCardsOpt), sim.inputCardTypes()),
                     cardList(parser.value(outCardsOpt), sim.outputCardTypes()));

    // The settings above are in place before the port opens, so the first client already meets
    // them. The cast loses nothing, as port was checked against 65535.
    if (!sim.listenTcp(quint16(port))) {
        err << "velmora-sim: cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    // Prints the port in use rather than the one asked for, since with --port 0 only the simulator
    // knows it. Qt::endl also flushes, so a script reading a pipe gets the line at once.
    out << "velmora-sim " << model << " listening on 127.0.0.1:" << sim.tcpPort() << Qt::endl;

    if (parser.isSet(ptyOpt)) {
        const QString path = sim.openPty();
        if (path.isEmpty()) {
            err << "velmora-sim: cannot open a pseudo-terminal" << Qt::endl;
            return 1;
        }
        out << "pty " << path << Qt::endl;
    }

    // out is captured by reference, which holds because main() stays in exec() while commands
    // arrive.
    QObject::connect(&sim, &CDeviceSimulator::commandReceived, &sim,
                     [&out](const QByteArray& cmd) { out << "<< " << printable(cmd) << Qt::endl; });
    QObject::connect(&sim, &CDeviceSimulator::connectionCountChanged, &sim,
                     [&out](int n) { out << "connections: " << n << Qt::endl; });

    return app.exec();
}
