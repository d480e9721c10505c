#ifndef BENCHPLAIN_H
#define BENCHPLAIN_H

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QSize>
#include <QTcpSocket>
#include <QWindow>

// Takes the whole "<kind>:<input>-><output>" reports out of pending (bytes
// as they came), calling report(input, output) for each; a report cut at
// the end stays for the next bytes.
// The numbers are read in place: a reader that made a text of each number
// would weigh on the recall it watches. An output of other than three
// digits, or an input of more than nine digits, is no device's and is
// left out.
template <typename Report> void takeRoutingReports(QByteArray& pending, Report report)
{
    const char* bytes = pending.constData();
    const auto digit = [bytes](int i) { return bytes[i] >= '0' && bytes[i] <= '9'; };
    int at = 0;
    int done = 0;
    while ((at = pending.indexOf("->", at)) >= 0 && at + 5 <= pending.size()) {
        int from = at;
        while (from > 0 && digit(from - 1))
            --from;
        if (digit(at + 2) && digit(at + 3) && digit(at + 4) && from < at && at - from <= 9) {
            const int output = (bytes[at + 2] - '0') * 100 + (bytes[at + 3] - '0') * 10 + (bytes[at + 4] - '0');
            int input = 0;
            for (int i = from; i < at; ++i)
                input = input * 10 + (bytes[i] - '0');
            report(input, output);
        }
        at += 5;
        done = at;
    }
    pending.remove(0, done);
}

// A plain Qt program, the reference of an operator's action on the wall: a
// window of the program's size with a view of 288 selectable tiles naming
// their inputs, and a plain socket to the device whose reports rename them.
struct PlainProgram
{
    QMainWindow window;
    QGraphicsScene scene;
    QGraphicsView* view = nullptr;
    QList<QGraphicsItem*> tiles;
    QList<QGraphicsSimpleTextItem*> names;
    QTcpSocket socket;
    QByteArray received;
    qint64 receivedBytes = 0;
    QMap<int, int> routed;

    explicit PlainProgram(quint16 port, const QSize& size = QSize(1600, 1000))
    {
        view = new QGraphicsView(&scene);
        window.setCentralWidget(view);
        for (int out = 1; out <= 288; ++out) {
            auto* tile = new QGraphicsRectItem(0, 0, 200, 100);
            tile->setPos(((out - 1) % 8) * 200.0, ((out - 1) / 8) * 100.0);
            tile->setBrush(QColor(0, 100, 180));
            tile->setFlag(QGraphicsItem::ItemIsSelectable);
            auto* name = new QGraphicsSimpleTextItem(QStringLiteral("OUT%1").arg(out), tile);
            name->setPos(10, 10);
            scene.addItem(tile);
            tiles << tile;
            names << name;
        }
        window.resize(size);
        window.show();
        QElapsedTimer exposed;
        exposed.start();
        while (!(window.windowHandle() && window.windowHandle()->isExposed()) && exposed.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const QByteArray bytes = socket.readAll();
            receivedBytes += bytes.size();
            received += bytes;
            takeRoutingReports(received, [this](int input, int output) {
                if (output >= 1 && output <= 288) {
                    routed.insert(output, input);
                    names[output - 1]->setText(QStringLiteral("IN%1").arg(input));
                }
            });
        });
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        socket.waitForConnected(3000);
    }
};

#endif
