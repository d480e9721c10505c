// The command console (received text, saved commands, sending), the
// saved-command cell editor and the correspondence table.
#include "project/CDataBaseProject.h"
#include "CDeviceSimulator.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgDebugTool.h"
#include "panels/CLineItemDelegate.h"
#include "panels/CReceivedTextView.h"
#include "link/CLinkClient.h"
#include "link/CLinkEvents.h"
#include "link/CLinks.h"
#include "project/CModalSeam.h"
#include "project/COutPutMgr.h"
#include "link/CSerialClient.h"
#include "link/CSerialPort.h"
#include "link/CTcpClient.h"
#include "mainwindow/CScreenFit.h"
#include "mainwindow/CViewWiring.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <ctime>

#include <algorithm>
#include <memory>

namespace {

using Rows = QList<QPair<int, QString>>;

// Stored rows (csc_ID, csc_SendCode) in id order.
Rows storedRows()
{
    Rows out;
    CDataBaseProject db(g_dbPath);
    if (!db.m_pQuery->exec(QStringLiteral("SELECT csc_ID, csc_SendCode FROM CSavedCode ORDER BY csc_ID")))
        return out;
    while (db.m_pQuery->next())
        out.append({db.m_pQuery->value(0).toInt(), db.m_pQuery->value(1).toString()});
    return out;
}

void store(const Rows& rows)
{
    CDataBaseProject db(g_dbPath);
    for (const auto& r : rows) {
        db.m_pQuery->prepare(QStringLiteral("INSERT INTO CSavedCode (csc_ID, csc_SendCode) VALUES (?, ?)"));
        db.m_pQuery->addBindValue(r.first);
        db.m_pQuery->addBindValue(r.second);
        QVERIFY2(db.m_pQuery->exec(), qPrintable(db.m_pQuery->lastError().text()));
    }
}

void execSql(const QString& sql)
{
    CDataBaseProject db(g_dbPath);
    QVERIFY2(db.m_pQuery->exec(sql), qPrintable(db.m_pQuery->lastError().text()));
}

// The console's table as shown: (number column, command column).
QList<QPair<QString, QString>> shown(const CDlgDebugTool& dlg)
{
    QList<QPair<QString, QString>> out;
    for (int r = 0; r < dlg.m_pCodeTable->rowCount(); ++r) {
        const QTableWidgetItem* n = dlg.m_pCodeTable->item(r, 0);
        const QTableWidgetItem* c = dlg.m_pCodeTable->item(r, 1);
        out.append({n ? n->text() : QString(), c ? c->text() : QString()});
    }
    return out;
}

QList<QPair<QString, QString>> numbered(const QStringList& commands)
{
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < commands.size(); ++i)
        out.append({QString::number(i + 1), commands.at(i)});
    return out;
}

QStringList commandsOf(const Rows& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.second;
    return out;
}

// A simulator that only records, on a TCP link past its first heartbeat.
bool recordOnALink(CDeviceSimulator& sim)
{
    sim.setRecordOnly(true);
    if (!sim.listenTcp() || !connectTcp(sim) || !sim.waitForReceived(11, 5000))
        return false;
    sim.clearReceived();
    return true;
}

// Chooses the console's delete in the menu that its table opens. By the
// mouse: the right button pressed at the point of the table's viewport, then
// the menu event there, the entry clicked. By the keyboard: the menu key as
// the window system delivers it (to the focused table, at its current
// cell), the entry taken with Down and Return. False when no menu opened.
bool deleteByMenu(CDlgDebugTool& dlg, bool byKeyboard, const QPoint& at = QPoint())
{
    const QString entry = QString::fromUtf8("删除");
    bool chosen = false;
    WhenShown<QMenu> menu(activePopup, [&](QMenu* m) {
        QAction* action = m->actions().value(0);
        if (!action || action->text() != entry) {
            m->close();
            return;
        }
        chosen = true;
        if (byKeyboard) {
            QTest::keyClick(m, Qt::Key_Down);
            QTest::keyClick(m, Qt::Key_Return);
        } else {
            QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(action).center());
        }
    });
    menu.start();
    QTableWidget* table = dlg.m_pCodeTable;
    if (byKeyboard) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            return false;
        const QPoint pos = focused->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, pos, focused->mapToGlobal(pos));
        QApplication::sendEvent(focused, &event);
    } else {
        QTest::mousePress(table->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &event);
        QTest::mouseRelease(table->viewport(), Qt::RightButton, Qt::NoModifier, at);
    }
    (void)QTest::qWaitFor([&] { return menu.seen() && !QApplication::activePopupWidget(); }, 3000);
    // The console is active again, its focus where it was (the offscreen
    // platform leaves the closed menu the active window).
    if (QApplication::activeWindow() != &dlg) {
        dlg.activateWindow();
        (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == &dlg; }, 3000);
    }
    return chosen;
}

QPoint cellCentre(const CDlgDebugTool& dlg, int row, int column)
{
    return dlg.m_pCodeTable->visualItemRect(dlg.m_pCodeTable->item(row, column)).center();
}

// The console's key with the text of the UI text key.
QPushButton* keyOf(const CDlgDebugTool& dlg, const QString& key)
{
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == uiText(key))
            return b;
    return nullptr;
}

// The console's Send key.
QPushButton* sendKey(const CDlgDebugTool& dlg)
{
    return keyOf(dlg, QStringLiteral("/send"));
}

} // namespace

Q_DECLARE_METATYPE(Rows)

class TestConsole : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QList<CModalSeam::Request> m_questions;

private slots:
    void initTestCase()
    {
        useFastPasswordHashes();
        loadShippedLanguage();
        registerMacCodes();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(useAppFolder(m_dir->path()));
        g_dbPath = m_dir->filePath(QStringLiteral("project.db"));
        m_questions.clear();
        CModalSeam::setHandler([this](const CModalSeam::Request& r) {
            m_questions.append(r);
            CModalSeam::Answer a;
            a.button = QMessageBox::Ok;
            return a;
        });
    }

    void cleanup()
    {
        CModalSeam::setHandler(nullptr);
        resetLinks();
        g_dlgDebugTool = nullptr;
        for (int o = 1; o <= 288; ++o)
            RoutingFixture::route(0, o);
        g_nPorts = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(CDataBaseProject::liveCount(), 0);
        g_dbPath.clear();
        m_dir.reset();
    }

    // --- received text ---

    void receivedTextIsPlain_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QString>("shown");
        QTest::newRow("html tags and entity") << QStringList{"<b>x</b>&amp;"} << "<b>x</b>&amp;";
        QTest::newRow("html after a tag-like first element")
            << QStringList{"<#SPORT[5000]>", "<i>y</i>"} << "<#SPORT[5000]><i>y</i>";
        QTest::newRow("script and image") << QStringList{"<img src=x onerror=1><script>1</script>"}
                                          << "<img src=x onerror=1><script>1</script>";
        QTest::newRow("chunks join without separator") << QStringList{"V1.", "3"} << "V1.3";
        QTest::newRow("line breaks kept") << QStringList{"a\n", "b\nc"} << "a\nb\nc";
        QTest::newRow("empty chunk") << QStringList{"x", "", "y"} << "xy";
    }

    void receivedTextIsPlain()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QString, shown);
        CDlgDebugTool dlg;
        for (const QString& c : chunks)
            dlg.appendText(c);
        QCOMPARE(dlg.receivedText(), shown);
        dlg.m_pRecvBrowser->flushPending();
        QCOMPARE(dlg.m_pRecvBrowser->toPlainText(), shown);
        // The newest text is in view: the cursor stands at the end.
        QCOMPARE(dlg.m_pRecvBrowser->textCursor().position(), dlg.m_pRecvBrowser->document()->characterCount() - 1);
        dlg.appendText(QStringLiteral("held"));
        dlg.sl_clearTextBrowser();
        QCOMPARE(dlg.receivedText(), QString());
        dlg.m_pRecvBrowser->flushPending();
        QCOMPARE(dlg.m_pRecvBrowser->toPlainText(), QString());
    }

    void receivedTextThroughTheLink()
    {
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        CViewWiring wiring;
        CDlgDebugTool dlg;
        g_dlgDebugTool = &dlg;
        CTcpClient* client = connectTcp(sim);
        QVERIFY(client);
        QVERIFY(linkUp(sim, client));
        const QString html = QStringLiteral("<b>x</b>&amp;");
        sim.inject(html.toLatin1());
        QTRY_VERIFY_WITH_TIMEOUT(dlg.receivedText().endsWith(html), 3000);
    }

    void receivedLinesAreCapped()
    {
        CDlgDebugTool dlg;
        for (int i = 1; i <= 6000; ++i)
            dlg.appendText(QStringLiteral("line %1\n").arg(i));
        dlg.m_pRecvBrowser->flushPending();
        QTextDocument* doc = dlg.m_pRecvBrowser->document();
        QCOMPARE(doc->blockCount(), 5000);
        QCOMPARE(doc->lastBlock().previous().text(), QStringLiteral("line 6000"));
        // The oldest lines went first.
        QCOMPARE(doc->firstBlock().text(), QStringLiteral("line 1002"));
    }

    // What the box keeps is bounded, whether or not the device sends line
    // ends: each line holds the newest kLineLength characters of its run,
    // the oldest lines go first, and the box holds exactly the newest text
    // as received, with its own line ends and no others.
    void receivedTextIsBounded_data()
    {
        QTest::addColumn<int>("lineLength");  // 0: no line end at all
        QTest::addColumn<int>("chunkLength");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no line end, large chunks, hidden") << 0 << 1000 << 2000000 << false;
        QTest::newRow("no line end, 12-byte chunks, hidden") << 0 << 12 << 240000 << false;
        QTest::newRow("no line end, 12-byte chunks, shown") << 0 << 12 << 240000 << true;
        QTest::newRow("long lines, hidden") << 3000 << 1000 << 1500000 << false;
        QTest::newRow("long lines, shown") << 3000 << 1000 << 1500000 << true;
        QTest::newRow("lines longer than kept, shown") << 40000 << 1000 << 200000 << true;
    }

    void receivedTextIsBounded()
    {
        QFETCH(int, lineLength);
        QFETCH(int, chunkLength);
        QFETCH(int, total);
        QFETCH(bool, shown);
        CDlgDebugTool dlg;
        if (shown) {
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        }
        QString stream;
        stream.reserve(total);
        for (int i = 0; stream.size() < total; ++i) {
            QString reply = QStringLiteral(" AV:%1->%2").arg(i % 288 + 1, 3, 10, QLatin1Char('0')).arg(i % 97 + 1, 3, 10, QLatin1Char('0'));
            if (lineLength > 0 && (stream.size() % lineLength) + reply.size() >= lineLength)
                reply += QLatin1Char('\n');
            stream += reply;
        }
        for (int i = 0; i < stream.size(); i += chunkLength) {
            dlg.appendText(stream.mid(i, chunkLength));
            if (shown && i % (200 * chunkLength) == 0)
                QCoreApplication::processEvents();
        }
        CReceivedTextView* view = dlg.m_pRecvBrowser;
        const int lineCap = CReceivedTextView::kLineLength;
        // Text not yet in the document is held within the same bounds.
        QVERIFY(view->pendingLength() <= CReceivedTextView::kMaxCharacters + 2 * lineCap);
        QTextDocument* doc = view->document();
        if (shown) {
            QVERIFY(view->pendingLength() <= CReceivedTextView::kMaxPending);
            view->flushPending();
        } else {
            // Hidden, the document waits; showing the box puts the text in.
            QCOMPARE(doc->characterCount(), 1);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QCOMPARE(view->pendingLength(), 0);
        }
        QVERIFY2(doc->characterCount() <= CReceivedTextView::kMaxCharacters + 1,
                 qPrintable(QString::number(doc->characterCount())));
        QVERIFY(doc->blockCount() <= CDlgDebugTool::kMaxReceivedLines);
        // Only the last line's layout keeps its glyphs between layouts.
        QVERIFY(doc->lastBlock().layout()->cacheEnabled());
        for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
            QVERIFY(b.length() - 1 <= lineCap);
            QVERIFY(b == doc->lastBlock() || !b.layout()->cacheEnabled());
        }
        // The document holds the newest lines with the device's line ends
        // only, each the newest part of its line.
        const QString kept = view->toPlainText();
        QCOMPARE(dlg.receivedText(), kept);
        const QStringList lines = stream.split(QLatin1Char('\n'));
        const QStringList keptLines = kept.split(QLatin1Char('\n'));
        QVERIFY(keptLines.size() <= lines.size());
        for (int k = 1; k <= keptLines.size(); ++k) {
            const QString& line = lines.at(lines.size() - k);
            QCOMPARE(keptLines.at(keptLines.size() - k), line.right(lineCap));
        }
        if (lineLength == 0) {
            QCOMPARE(doc->blockCount(), 1);
            QCOMPARE(kept.size(), lineCap);
        } else if (lineLength > lineCap) {
            // Every line, each cut to its newest part.
            QCOMPARE(keptLines.size(), lines.size());
        } else {
            // As many whole lines as the character bound takes.
            QVERIFY(kept.size() > CReceivedTextView::kMaxCharacters - lineLength - 12);
        }
    }

    // A long reply without line ends stays one line in the box: the view
    // wraps it, but no line break splits a reply, and what the operator
    // copies is the text as received.
    void longReplyHoldsNoLineBreak_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("hidden, then shown") << false;
    }

    void longReplyHoldsNoLineBreak()
    {
        QFETCH(bool, shown);
        CDlgDebugTool dlg;
        dlg.resize(600, 400);
        if (shown) {
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        }
        QString run;
        for (int i = 0; run.size() < 600; ++i)
            run += QStringLiteral(" AV:%1->%2").arg(i % 288 + 1, 3, 10, QLatin1Char('0')).arg(i % 288 + 1, 3, 10, QLatin1Char('0'));
        const QString received = run + QStringLiteral("\nabc");
        for (int i = 0; i < received.size(); i += 12)
            dlg.appendReceived(received.mid(i, 12).toUtf8());
        if (!shown) {
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        }
        CReceivedTextView* view = dlg.m_pRecvBrowser;
        QTRY_COMPARE_WITH_TIMEOUT(view->toPlainText(), received, 2000);
        QTextDocument* doc = view->document();
        QCOMPARE(doc->blockCount(), 2);
        QCOMPARE(doc->firstBlock().text(), run);
        QCOMPARE(dlg.receivedText(), received);
        // Wrapped for display only.
        QVERIFY(doc->firstBlock().layout()->lineCount() > 1);
        view->selectAll();
        view->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), received);
    }

    void surrogatePairIsNotSplit()
    {
        CDlgDebugTool dlg;
        const int lineCap = CReceivedTextView::kLineLength;
        // The run's cut falls inside the pair: the pair goes whole.
        const QString text = QString::fromUtf8("\xF0\x9F\x98\x80") + QString(lineCap - 1, QLatin1Char('b'));
        dlg.appendText(text);
        dlg.m_pRecvBrowser->flushPending();
        QCOMPARE(dlg.m_pRecvBrowser->toPlainText(), QString(lineCap - 1, QLatin1Char('b')));
        QCOMPARE(dlg.receivedText(), QString(lineCap - 1, QLatin1Char('b')));
        // A pair that fits stays.
        dlg.sl_clearTextBrowser();
        const QString fits = QStringLiteral("a") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("b");
        dlg.appendText(fits);
        dlg.m_pRecvBrowser->flushPending();
        QCOMPARE(dlg.receivedText(), fits);
    }

    // Shown, text reaches the box within a display frame; clearing drops
    // text that is still held back.
    void shownTextArrivesWithinAFrame()
    {
        CDlgDebugTool dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.appendText(QStringLiteral("V1."));
        dlg.appendText(QStringLiteral("3"));
        QCOMPARE(dlg.receivedText(), QStringLiteral("V1.3"));
        QTRY_COMPARE(dlg.m_pRecvBrowser->toPlainText(), QStringLiteral("V1.3"));
        QCOMPARE(dlg.m_pRecvBrowser->textCursor().position(), 4);
        dlg.appendText(QStringLiteral("held"));
        QPushButton* clear = keyOf(dlg, QStringLiteral("/clear"));
        QVERIFY(clear);
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(dlg.receivedText(), QString());
        // Text given after the clear reaches the box alone.
        dlg.appendText(QStringLiteral("after"));
        QTRY_COMPARE(dlg.m_pRecvBrowser->toPlainText(), QStringLiteral("after"));
    }

    // A device that floods the link while the console is shown: the GUI
    // keeps turning (a 10 ms timer never waits long), routing reports amid
    // the flood reach the model, the console shows the newest text and says
    // in a line of its own how much it left out.
    void floodKeepsTheGuiTurning_data()
    {
        QTest::addColumn<int>("rate");      // flood bytes a second
        QTest::addColumn<bool>("lineEnds");
        QTest::addColumn<int>("perReply");  // flood bytes after each reply
        QTest::newRow("1 MB/s in lines") << 1000000 << true << 0;
        QTest::newRow("10 MB/s without line ends") << 10000000 << false << 0;
        QTest::newRow("1 MiB after each reply") << 0 << false << (1 << 20);
    }

    void floodKeepsTheGuiTurning()
    {
        QFETCH(int, rate);
        QFETCH(bool, lineEnds);
        QFETCH(int, perReply);
        g_nPorts = 288;
        CDeviceSimulator sim("KORVA-NEX288288");
        QVERIFY(sim.listenTcp());
        CViewWiring wiring;
        CDlgDebugTool dlg;
        g_dlgDebugTool = &dlg;
        dlg.resize(900, 500);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CTcpClient* client = connectTcp(sim);
        QVERIFY(linkUp(sim, client));

        // The GUI's pulse: the longest stretch of the GUI thread's own work
        // between two ticks of a 10 ms timer (its CPU time, so that a loaded
        // machine that schedules the test late does not count).
        const auto threadCpuMs = [] {
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
        };
        qint64 lastTick = threadCpuMs();
        qint64 longestGap = 0;
        QTimer pulse;
        pulse.setInterval(10);
        connect(&pulse, &QTimer::timeout, [&] {
            const qint64 now = threadCpuMs();
            longestGap = qMax(longestGap, now - lastTick);
            lastTick = now;
        });
        // The turns of the event loop: a timer of no interval ticks once a
        // turn, and between two the link reads only a few chunks, however
        // much waits and however loaded the machine.
        int chunksThisTurn = 0;
        int mostChunksInATurn = 0;
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, [&] { chunksThisTurn = 0; });
        qint64 taken = 0;
        connect(CLinkEvents::instance(), &CLinkEvents::chunkReceived, &pulse, [&](const QByteArray& chunk) {
            taken += chunk.size();
            mostChunksInATurn = qMax(mostChunksInATurn, ++chunksThisTurn);
        });
        sim.setFloodReply(perReply);
        sim.setFlood(rate, lineEnds);
        lastTick = threadCpuMs();
        pulse.start();
        turn.start();
        QTest::qWait(500);
        // As a mode resend: routings, each answered amid the flood.
        const QList<int> outputs = {281, 282, 283, 284};
        for (int output : outputs)
            g_tcpClientMgr->sendSwitchVideo(output - 270, {output});
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(outputs.begin(), outputs.end(),
                                   [](int o) { return g_outPutMgr->inputOfOutput(o) == o - 270; });
            },
            30000));
        // More than a megabyte flooded after the replies, counted, however
        // long a loaded machine takes (a flood after each reply is over by now).
        const qint64 goal = rate > 0 ? sim.floodSent() + 1200000 : 1200000;
        QVERIFY(QTest::qWaitFor([&] { return sim.floodSent() > goal; }, 120000));
        sim.setFlood(0);
        // The text already sent drains, still with the GUI turning.
        // "\r\n" is one line end in the box.
        const auto asShown = [](const QByteArray& text) { return QString::fromLatin1(text).replace("\r\n", "\n"); };
        const qint64 sent = sim.floodSent() + outputs.size() * 12;
        QVERIFY(QTest::qWaitFor(
            [&] {
                return taken >= sent && dlg.m_pRecvBrowser->queuedBytes() == 0
                    && dlg.m_pRecvBrowser->pendingLength() == 0;
            },
            30000));
        pulse.stop();
        turn.stop();
        QCOMPARE(taken, sent);
        const QString newest = asShown(CDeviceSimulator::floodText(sim.floodSent() - 100, 100, lineEnds));
        QVERIFY(dlg.receivedText().endsWith(newest));
        qInfo("longest gap of the GUI thread's work: %lld ms; at most %d chunks in a turn", longestGap,
              mostChunksInATurn);
        QVERIFY2(mostChunksInATurn <= 2 * CLinkClient::kChunksPerTurn,
                 qPrintable(QStringLiteral("%1 chunks in one turn").arg(mostChunksInATurn)));
        // The thread's own CPU time, which a loaded machine does not stretch.
        QVERIFY2(longestGap < 500, qPrintable(QStringLiteral("longest gap %1 ms").arg(longestGap)));
        QVERIFY(sim.floodSent() > 1000000);

        // What did not fit a frame is said above the text, not in it.
        QVERIFY(dlg.m_pRecvBrowser->notShownBytes() > 0);
        const QString shownText = dlg.receivedText();
        QVERIFY(!shownText.contains(QLatin1String("not shown")));
        QVERIFY(dlg.m_pNotShownNote->isVisible());
        QCOMPARE(dlg.m_pNotShownNote->text(),
                 uiText(QStringLiteral("/bytes_not_shown")).arg(dlg.m_pRecvBrowser->notShownBytes()));
        // The rest is the device's text as sent.
        const QString flood = asShown(CDeviceSimulator::floodText(0, 2 * CDeviceSimulator::kFloodLine, lineEnds));
        QVERIFY(shownText.contains(flood.mid(10, CDeviceSimulator::kFloodLine)));
    }

    // More than a frame shows arrives in one frame: the received text is
    // the device's bytes and nothing else (the oldest left out, the rest
    // right after the text before), and the note above it says how many
    // went; a clear takes the note away.
    void floodInOneFrameKeepsTheText()
    {
        CDlgDebugTool dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(!dlg.m_pNotShownNote->isVisible());
        dlg.appendReceived(QByteArray("1V2.\n"));
        QTRY_COMPARE(dlg.m_pRecvBrowser->toPlainText(), QStringLiteral("1V2.\n"));
        QByteArray first(5000, 'a');
        QByteArray second(5000, 'b');
        first[4999] = 'A';
        dlg.appendReceived(first);
        dlg.appendReceived(second);
        const int dropped = first.size() + second.size() - CReceivedTextView::kFrameBytes;
        // One line of the longest length a line keeps.
        QCOMPARE(first.size() + second.size() - dropped, CReceivedTextView::kLineLength);
        const QByteArray expected = "1V2.\n" + first.mid(dropped) + second;
        QTRY_COMPARE(dlg.m_pRecvBrowser->queuedBytes(), 0);
        QTRY_COMPARE(dlg.m_pRecvBrowser->pendingLength(), 0);
        QCOMPARE(dlg.receivedText(), QString::fromLatin1(expected));
        QCOMPARE(dlg.m_pRecvBrowser->toPlainText(), QString::fromLatin1(expected));
        QCOMPARE(dlg.m_pRecvBrowser->notShownBytes(), qint64(dropped));
        QVERIFY(dlg.m_pNotShownNote->isVisible());
        QCOMPARE(dlg.m_pNotShownNote->text(), uiText(QStringLiteral("/bytes_not_shown")).arg(dropped));
        QVERIFY(dlg.m_pNotShownNote->text().contains(QString::number(dropped)));
        QPushButton* clear = keyOf(dlg, QStringLiteral("/clear"));
        QVERIFY(clear);
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(!dlg.m_pNotShownNote->isVisible());
    }

    // The note that bytes were left out takes a line or two above the
    // received text, in either language: the window keeps its size, and the
    // saved commands and the command field keep theirs, note shown and
    // after a clear.
    void noteKeepsTheConsoleLaidOut_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "english";
        QTest::newRow("Chinese") << "chinese";
    }

    void noteKeepsTheConsoleLaidOut()
    {
        QFETCH(QString, language);
        const InLanguage speaking(language);
        store({{1, "1V2."}, {2, "/*Status."}});
        CDlgDebugTool dlg;
        // The size it opens at on a screen large enough for it.
        dlg.resize(dlg.sizeHint());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        struct Geometry
        {
            QSize window;
            QRect table;
            QRect field;
            bool operator==(const Geometry& o) const { return window == o.window && table == o.table && field == o.field; }
        };
        const auto geometry = [&] { return Geometry{dlg.size(), dlg.m_pCodeTable->geometry(), dlg.m_pCodeEdit->geometry()}; };
        const auto describe = [](const Geometry& g) {
            return QStringLiteral("window %1x%2, table %3 wide, field %4 wide")
                .arg(g.window.width()).arg(g.window.height()).arg(g.table.width()).arg(g.field.width());
        };
        const Geometry laidOut = geometry();
        // Both columns of the saved commands are in view.
        QTableWidget* table = dlg.m_pCodeTable;
        QVERIFY(table->columnViewportPosition(1) + table->columnWidth(1) <= table->viewport()->width());

        // More than a frame shows, at once.
        dlg.appendReceived(QByteArray(3 * CReceivedTextView::kFrameBytes, 'x'));
        QTRY_VERIFY(dlg.m_pNotShownNote->isVisible());
        QTRY_COMPARE(dlg.m_pRecvBrowser->queuedBytes(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(50);
        QVERIFY2(geometry() == laidOut, qPrintable(describe(geometry()) + " was " + describe(laidOut)));
        // The note is whole, within the console, above the received text.
        QLabel* note = dlg.m_pNotShownNote;
        const QRect noteRect(note->mapTo(&dlg, QPoint(0, 0)), note->size());
        QVERIFY2(dlg.rect().contains(noteRect), qPrintable(QStringLiteral("note %1 wide").arg(note->width())));
        QVERIFY(note->width() <= dlg.m_pRecvBrowser->width());
        QVERIFY2(note->height() >= note->heightForWidth(note->width()),
                 qPrintable(QStringLiteral("note %1 high, needs %2").arg(note->height()).arg(note->heightForWidth(note->width()))));
        QVERIFY(note->geometry().bottom() < dlg.m_pRecvBrowser->geometry().top());

        QPushButton* clear = keyOf(dlg, QStringLiteral("/clear"));
        QVERIFY(clear);
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(!note->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY2(geometry() == laidOut, qPrintable(describe(geometry())));
    }

    // --- UI texts ---

    // Every text of the console from language.ini is a long or a rich one:
    // the dialog shows them as plain text, cut, and stays on the screen.
    void hostileUiTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("64 KB") << QByteArray(64 * 1024, 'W');
        QTest::newRow("64 KB of words") << QByteArray("Send ").repeated(13 * 1024);
        QTest::newRow("HTML table") << QByteArray("<table width=32767 height=32767><tr><td>x</td></tr></table>");
    }

    void hostileUiTexts()
    {
        QFETCH(QByteArray, text);
        const QString path = m_dir->filePath(QStringLiteral("language.ini"));
        QByteArray ini("[default]\nlanguage=english\n[english]\n");
        for (const char* key : {"send", "save", "command", "clear", "serial_number", "sunday", "monday", "tuesday",
                                "wednesday", "thursday", "friday", "saturday"})
            ini += QByteArray(key) + '=' + text + '\n';
        QVERIFY(saveBytes(path, ini));
        struct ShippedTextsAfter { ~ShippedTextsAfter() { loadShippedLanguage(); } } shippedAfter;
        QVERIFY(loadLanguage(path));
        CScreenFit::install();
        {
            CDlgDebugTool dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            const QRect screen = dlg.screen()->availableGeometry();
            QVERIFY2(dlg.frameGeometry().width() <= screen.width(), qPrintable(QString::number(dlg.width())));
            QVERIFY2(dlg.frameGeometry().height() <= screen.height(), qPrintable(QString::number(dlg.height())));
            const QList<QLabel*> labels = dlg.findChildren<QLabel*>();
            QVERIFY(!labels.isEmpty());
            for (QLabel* label : labels) {
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text().left(40)));
                QVERIFY(label->text().size() <= kMaxUiTextLength);
            }
            for (QPushButton* button : dlg.findChildren<QPushButton*>())
                QVERIFY(button->text().size() <= kMaxUiTextLength);
            QVERIFY(!dlg.grab().isNull());
        }
    }

    // --- sending ---

    void inputIsLimited()
    {
        CDlgDebugTool dlg;
        QCOMPARE(dlg.m_pCodeEdit->maxLength(), 2048);
        dlg.m_pCodeEdit->setText(QString(3000, QLatin1Char('x')));
        QCOMPARE(dlg.m_pCodeEdit->text().size(), 2048);
    }

    void sendReachesDeviceByteExact_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("routing") << "1V2." << QByteArray("1V2.");
        QTest::newRow("net command") << "<#SPORT[5000]>" << QByteArray("<#SPORT[5000]>");
        QTest::newRow("spaces and line end kept") << " 3B4. \r\n" << QByteArray(" 3B4. \r\n");
        QTest::newRow("Latin-1 letters") << QString::fromUtf8("Caf\xC3\xA9 \xC2\xB0") << QByteArray("Caf\xE9 \xB0");
        QTest::newRow("longest input") << QString(2048, QLatin1Char('Z')) << QByteArray(2048, 'Z');
        QTest::newRow("empty sends nothing") << QString() << QByteArray();
    }

    void sendReachesDeviceByteExact()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, bytes);
        CDeviceSimulator sim("KORVA-NEX3232");
        sim.setRecordOnly(true);
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(client);
        QVERIFY(sim.waitForReceived(11, 5000));  // the heartbeat of the new link
        sim.clearReceived();
        CommandRecorder sent;
        CDlgDebugTool dlg;
        dlg.m_pCodeEdit->setText(command);
        dlg.sl_sendCode();
        QCOMPARE(receivedBeforeMarker(sim), bytes);
        QCOMPARE(dlg.m_pCodeEdit->text(), command);  // kept for sending again
        for (const SentCommand& w : sent)
            QVERIFY(!w.serial);
    }

    // The link sends one byte per character: a command the device cannot
    // take as typed is refused with a message, nothing is sent, and the
    // command stays in the edit to be corrected.
    void commandBeyondLatin1IsRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("named");  // the characters the message names
        QTest::addColumn<QString>("language");
        const QString chinese = QString::fromUtf8("A\xE4\xB8\xAD\xE4\xB8\xAD" "B");
        QTest::newRow("Chinese") << chinese << QString::fromUtf8("\xE4\xB8\xAD") << "english";
        QTest::newRow("euro sign") << QString::fromUtf8("1V2.\xE2\x82\xAC") << QString::fromUtf8("\xE2\x82\xAC")
                                   << "english";
        QTest::newRow("Chinese interface") << QString::fromUtf8("1V2.\xE2\x82\xAC") << QString::fromUtf8("\xE2\x82\xAC")
                                           << "chinese";
    }

    void commandBeyondLatin1IsRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, named);
        QFETCH(QString, language);
        const InLanguage speaking(language);
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(recordOnALink(sim));
        CDlgDebugTool dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QPushButton* send = sendKey(dlg);
        QVERIFY(send);
        dlg.m_pCodeEdit->setFocus(Qt::MouseFocusReason);
        // Keys for ASCII, the input method's commits for the rest.
        for (const QChar c : command) {
            if (c.unicode() < 0x80) {
                QTest::keyClicks(dlg.m_pCodeEdit, QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(dlg.m_pCodeEdit, &commit);
            }
        }
        QCOMPARE(dlg.m_pCodeEdit->text(), command);
        CommandRecorder sent;
        QTest::mouseClick(send, Qt::LeftButton);
        QCOMPARE(receivedBeforeMarker(sim), QByteArray());
        QVERIFY(sent.isEmpty());
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions.first().kind, CModalSeam::Warning);
        QVERIFY(m_questions.first().text.contains(named));
        QCOMPARE(dlg.m_pCodeEdit->text(), command);
        // Title and text in the interface's language.
        const auto hasChinese = [](const QString& text) {
            return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
        };
        const QString text = m_questions.first().text.remove(named);
        QCOMPARE(hasChinese(m_questions.first().title), language == QLatin1String("chinese"));
        QVERIFY2(hasChinese(text) == (language == QLatin1String("chinese")), qPrintable(text));
    }

    // Keys in the console, with the real refusal box: the box closes on
    // Return and on Escape and leaves the command in the edit; Return in the
    // edit presses no key (the console has no default key): it neither
    // sends, saves nor shows the box, before or after a refusal; Tab leaves
    // the edit.
    void keysInTheConsole_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("closeKey");  // closes the refusal box
        const QString chinese = QString::fromUtf8("A\xE4\xB8\xAD" "B");
        QTest::newRow("refused, box closed by Return") << chinese << int(Qt::Key_Return);
        QTest::newRow("refused, box closed by Escape") << chinese << int(Qt::Key_Escape);
        QTest::newRow("Latin-1 command") << QStringLiteral("1V2.") << int(Qt::Key_Return);
    }

    void keysInTheConsole()
    {
        QFETCH(QString, command);
        QFETCH(int, closeKey);
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(recordOnALink(sim));
        CDlgDebugTool dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QPushButton* send = sendKey(dlg);
        QVERIFY(send);
        const int savedRows = dlg.m_pCodeTable->rowCount();
        QTest::mouseClick(dlg.m_pCodeEdit, Qt::LeftButton);
        QVERIFY(dlg.m_pCodeEdit->hasFocus());
        dlg.m_pCodeEdit->insert(command);

        // The real box, closed by the key; every box shown is counted.
        CModalSeam::setHandler({});
        int boxes = 0;
        QTimer watch;
        QPointer<QWidget> handled;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == handled || !box->isActiveWindow())
                return;
            handled = box;
            ++boxes;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key(closeKey));
        });
        watch.start(5);
        CommandRecorder sent;
        QTest::keyClick(dlg.m_pCodeEdit, Qt::Key_Return);
        QTest::keyClick(dlg.m_pCodeEdit, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(boxes, 0);
        QVERIFY(sent.isEmpty());

        const bool refused = command.toLatin1() != command.toUtf8();
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_COMPARE(boxes, refused ? 1 : 0);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.m_pCodeEdit->text(), command);
        QCOMPARE(sent.size(), refused ? 0 : 1);

        // After the box, Return in the edit again presses nothing.
        QTest::mouseClick(dlg.m_pCodeEdit, Qt::LeftButton);
        QTest::keyClick(dlg.m_pCodeEdit, Qt::Key_Return);
        QTest::qWait(50);
        QCOMPARE(boxes, refused ? 1 : 0);
        QCOMPARE(sent.size(), refused ? 0 : 1);
        QCOMPARE(dlg.m_pCodeTable->rowCount(), savedRows);
        QCOMPARE(dlg.m_pCodeEdit->text(), command);
        QTest::keyClick(dlg.m_pCodeEdit, Qt::Key_Tab);
        QVERIFY(!dlg.m_pCodeEdit->hasFocus());
        watch.stop();
        CModalSeam::setHandler([this](const CModalSeam::Request& r) {
            m_questions.append(r);
            return CModalSeam::Answer();
        });
        if (refused)
            QCOMPARE(receivedBeforeMarker(sim), QByteArray());
    }

    void sendTakesOnlyTheSerialLinkWhenChosen()
    {
        CDeviceSimulator tcpSim("KORVA-NEX3232");
        tcpSim.setRecordOnly(true);
        QVERIFY(tcpSim.listenTcp());
        QVERIFY(connectTcp(tcpSim));
        QVERIFY(tcpSim.waitForReceived(11, 5000));
        tcpSim.clearReceived();

        CDeviceSimulator serialSim("KORVA-NEX3232");
        serialSim.setRecordOnly(true);
        if (!openSerial(serialSim))
            QSKIP("no pseudo-terminal here");
        QVERIFY(g_serialPort);
        QVERIFY(sendMarker(serialSim));  // the heartbeat of the new link is in
        serialSim.clearReceived();

        CommandRecorder sent;
        CDlgDebugTool dlg;
        dlg.m_pCodeEdit->setText(QStringLiteral("Save7."));
        dlg.sl_sendCode();
        QCOMPARE(receivedBeforeMarker(serialSim), QByteArray("Save7."));
        QCOMPARE(receivedBeforeMarker(tcpSim), QByteArray());
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().serial);
    }

    // --- saved commands ---

    void savedCommandsSurviveReload()
    {
        const QStringList commands = {"A", "1V2.", "it's; DROP TABLE CSavedCode; --", "", QString::fromUtf8("中文")};
        {
            CDlgDebugTool dlg;
            QCOMPARE(dlg.m_pCodeTable->rowCount(), 0);
            for (const QString& c : commands) {
                dlg.m_pCodeEdit->setText(c);
                dlg.sl_saveCode();
            }
            QCOMPARE(shown(dlg), numbered(commands));
        }
        CDlgDebugTool reloaded;
        QCOMPARE(shown(reloaded), numbered(commands));
        const Rows stored = storedRows();
        QCOMPARE(commandsOf(stored), commands);
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(stored.at(i).first, i + 1);
        // A click on any cell of a row takes that row's command.
        reloaded.sl_showSelectedCode(1, 0);
        QCOMPARE(reloaded.m_pCodeEdit->text(), QStringLiteral("1V2."));
        QVERIFY(m_questions.isEmpty());
    }

    void newIdIsLargestPlusOne_data()
    {
        QTest::addColumn<Rows>("before");
        QTest::addColumn<int>("newId");
        QTest::newRow("empty") << Rows() << 1;
        QTest::newRow("dense") << Rows{{1, "a"}, {2, "b"}} << 3;
        QTest::newRow("gap") << Rows{{1, "a"}, {5, "b"}} << 6;
        QTest::newRow("only a high id") << Rows{{9, "a"}} << 10;
    }

    void newIdIsLargestPlusOne()
    {
        QFETCH(Rows, before);
        QFETCH(int, newId);
        store(before);
        CDlgDebugTool dlg;
        dlg.m_pCodeEdit->setText(QStringLiteral("new"));
        dlg.sl_saveCode();
        QCOMPARE(storedRows(), (before + Rows{{newId, "new"}}));
        QCOMPARE(dlg.m_pCodeTable->rowCount(), before.size() + 1);
        QCOMPARE(dlg.m_pCodeTable->item(before.size(), 1)->text(), QStringLiteral("new"));
        QVERIFY(m_questions.isEmpty());
    }

    void deleteRemovesOnlyTheChosenRow_data()
    {
        QTest::addColumn<Rows>("before");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("after");
        const Rows dup = {{1, "A"}, {2, "A"}, {3, "2"}, {4, "B"}};
        QTest::newRow("duplicate command, from its command cell") << dup << 1 << 1 << QStringList{"A", "2", "B"};
        QTest::newRow("duplicate command, from its number cell") << dup << 0 << 0 << QStringList{"A", "2", "B"};
        QTest::newRow("command that reads as an id") << dup << 2 << 1 << QStringList{"A", "A", "B"};
        QTest::newRow("number 2 is not the command '2'") << dup << 1 << 0 << QStringList{"A", "2", "B"};
        QTest::newRow("last row") << dup << 3 << 1 << QStringList{"A", "A", "2"};
        QTest::newRow("ids with gaps") << Rows{{2, "x"}, {7, "y"}, {9, "z"}} << 1 << 1 << QStringList{"x", "z"};
        QTest::newRow("only row") << Rows{{1, "x"}} << 0 << 0 << QStringList();
    }

    void deleteRemovesOnlyTheChosenRow()
    {
        QFETCH(Rows, before);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QStringList, after);
        store(before);
        CDlgDebugTool dlg;
        dlg.resize(900, 500);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QVERIFY(deleteByMenu(dlg, false, cellCentre(dlg, row, column)));
        const Rows stored = storedRows();
        QCOMPARE(commandsOf(stored), after);
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(stored.at(i).first, i + 1);
        QCOMPARE(shown(dlg), numbered(after));
        QVERIFY(m_questions.isEmpty());
    }

    // Delete acts only on a row the operator chose. Tab into the table of a
    // console just opened makes a cell current without choosing it: the menu
    // key, then delete, deletes nothing; nor does a right-click on the
    // table's empty space after a row was clicked. A row selected with the
    // arrow keys is one chosen.
    void deleteWithoutAChosenRowDoesNothing()
    {
        const Rows saved = {{1, "a"}, {2, "b"}, {3, "c"}};
        store(saved);
        CDlgDebugTool dlg;
        dlg.resize(900, 500);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        for (int i = 0; i < 20 && QApplication::focusWidget() != dlg.m_pCodeTable; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dlg, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dlg.m_pCodeTable);
        QVERIFY(deleteByMenu(dlg, true));
        QCOMPARE(storedRows(), saved);
        QCOMPARE(shown(dlg), numbered({"a", "b", "c"}));

        QTest::mouseClick(dlg.m_pCodeTable->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(dlg, 1, 1));
        const QRect last = dlg.m_pCodeTable->visualItemRect(dlg.m_pCodeTable->item(2, 1));
        const QPoint empty(last.center().x(), last.bottom() + 40);
        QVERIFY(empty.y() < dlg.m_pCodeTable->viewport()->height());
        QCOMPARE(dlg.m_pCodeTable->rowAt(empty.y()), -1);
        QVERIFY(deleteByMenu(dlg, false, empty));
        QCOMPARE(storedRows(), saved);

        // Down from the clicked row selects the next one.
        QCOMPARE(QApplication::focusWidget(), dlg.m_pCodeTable);
        QTest::keyClick(dlg.m_pCodeTable, Qt::Key_Down);
        QVERIFY(deleteByMenu(dlg, true));
        QCOMPARE(storedRows(), (Rows{{1, "a"}, {2, "b"}}));
        QVERIFY(m_questions.isEmpty());
    }

    // After a delete nothing is chosen: the row that moved into the
    // deleted one's place is not highlighted, and the menu key then
    // deletes nothing until the operator picks a row again.
    void deleteLeavesNothingChosen_data()
    {
        QTest::addColumn<bool>("firstByKeyboard");
        QTest::newRow("first delete by the mouse") << false;
        QTest::newRow("first delete by the keyboard") << true;
    }

    void deleteLeavesNothingChosen()
    {
        QFETCH(bool, firstByKeyboard);
        store({{1, "C"}, {2, "X"}, {3, "Y"}});
        CDlgDebugTool dlg;
        dlg.resize(900, 500);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        if (firstByKeyboard) {
            QTest::mouseClick(dlg.m_pCodeTable->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(dlg, 1, 1));
            QTest::keyClick(dlg.m_pCodeTable, Qt::Key_Up);
            QVERIFY(deleteByMenu(dlg, true));
        } else {
            QVERIFY(deleteByMenu(dlg, false, cellCentre(dlg, 0, 1)));
        }
        QCOMPARE(storedRows(), (Rows{{1, "X"}, {2, "Y"}}));
        QVERIFY(dlg.m_pCodeTable->selectionModel()->selectedIndexes().isEmpty());
        QCOMPARE(QApplication::focusWidget(), dlg.m_pCodeTable);
        QVERIFY(deleteByMenu(dlg, true));
        QCOMPARE(storedRows(), (Rows{{1, "X"}, {2, "Y"}}));
        QCOMPARE(shown(dlg), numbered({"X", "Y"}));
        // A row picked again is chosen.
        QTest::keyClick(dlg.m_pCodeTable, Qt::Key_Down);
        QVERIFY(deleteByMenu(dlg, true));
        QCOMPARE(storedRows().size(), 1);
        QVERIFY(m_questions.isEmpty());
    }

    void failedDeleteRollsBackAndIsReported()
    {
        store({{1, "a"}, {2, "b"}, {3, "c"}});
        // Renumbering fails after the delete went through.
        execSql("CREATE TRIGGER refuse BEFORE UPDATE ON CSavedCode BEGIN SELECT RAISE(ABORT, 'refused'); END");
        CDlgDebugTool dlg;
        dlg.resize(900, 500);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Renumbering the saved commands failed.*refused"));
        QVERIFY(deleteByMenu(dlg, false, cellCentre(dlg, 0, 1)));
        QCOMPARE(storedRows(), (Rows{{1, "a"}, {2, "b"}, {3, "c"}}));
        QCOMPARE(shown(dlg), numbered({"a", "b", "c"}));
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions.first().kind, CModalSeam::Warning);
        QVERIFY(!m_questions.first().text.isEmpty());
    }

    void failedSaveIsReported()
    {
        store({{1, "a"}});
        execSql("CREATE TRIGGER refuse BEFORE INSERT ON CSavedCode BEGIN SELECT RAISE(ABORT, 'refused'); END");
        CDlgDebugTool dlg;
        dlg.m_pCodeEdit->setText(QStringLiteral("b"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Saving a command failed.*refused"));
        dlg.sl_saveCode();
        QCOMPARE(storedRows(), (Rows{{1, "a"}}));
        QCOMPARE(shown(dlg), numbered({"a"}));
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions.first().kind, CModalSeam::Warning);
    }

    void renumberCloses()
    {
        store({{3, "a"}, {8, "b"}});
        CDlgDebugTool dlg;
        QVERIFY(dlg.sl_updatedata());
        QCOMPARE(storedRows(), (Rows{{1, "a"}, {2, "b"}}));
    }

    void cellsAreReadOnly()
    {
        store({{1, "a"}});
        CDlgDebugTool dlg;
        QCOMPARE(dlg.m_pCodeTable->editTriggers(), QAbstractItemView::NoEditTriggers);
        for (int c = 0; c < 2; ++c)
            QVERIFY(!(dlg.m_pCodeTable->item(0, c)->flags() & Qt::ItemIsEditable));
    }

    void weekdayMark()
    {
        CDlgDebugTool dlg;
        // Give the buttons single-character texts, as the Chinese day names have.
        const QString days = QString::fromUtf8("日一二三四五六");
        for (int i = 0; i < 7; ++i)
            dlg.m_dayButtons[i]->setText(days.at(i));
        dlg.markToday(QString::fromUtf8("星期三"));
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(dlg.m_dayButtons[i]->isFlat(), i != 3);
            QCOMPARE(dlg.m_dayButtons[i]->palette().color(QPalette::Button),
                     i == 3 ? QColor(0, 0, 255) : QColor(Qt::white));
        }
        dlg.markToday(QStringLiteral("Wednesday"));
        for (int i = 0; i < 7; ++i)
            QVERIFY(dlg.m_dayButtons[i]->isFlat());
    }

    // --- saved-command cell editor ---

    void cellEditor_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("hex");
        QTest::newRow("AV.3V5") << "AV.3V5" << true << "41 56 2E 33 56 35";
        QTest::newRow("final full stop") << "AV.3V5." << true << "41 56 2E 33 56 35 2E";
        QTest::newRow("Rs232 up to 1000") << "Rs232.12V1000" << true << "52 73 32 33 32 2E 31 32 56 31 30 30 30";
        QTest::newRow("IR") << "IR.1V1" << true << "49 52 2E 31 56 31";
        QTest::newRow("output 1001") << "Rs232.12V1001" << false << "";
        QTest::newRow("input 0") << "IR.0V4" << false << "";
        QTest::newRow("no output") << "A.1V" << false << "";
        QTest::newRow("output not a number") << "A.1V2x" << false << "";
        QTest::newRow("lower-case kind") << "av.1V2" << false << "";
        QTest::newRow("no kind") << ".1V2" << false << "";
        QTest::newRow("no full stop") << "AV1V2" << false << "";
        QTest::newRow("no input") << "AV.V2" << false << "";
    }

    void cellEditor()
    {
        QFETCH(QString, typed);
        QFETCH(bool, stored);
        QFETCH(QString, hex);
        QStandardItemModel model(1, 3);
        model.setItem(0, 1, new QStandardItem(QStringLiteral("old text")));
        model.setItem(0, 2, new QStandardItem(QStringLiteral("old hex")));
        CLineItemDelegate delegate;
        QWidget parent;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 120, 24);
        const QModelIndex cell = model.index(0, 2);
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, cell));
        auto* edit = qobject_cast<QLineEdit*>(editor.get());
        QVERIFY(edit);
        QCOMPARE(edit->size(), QSize(120, 24));
        delegate.setEditorData(edit, cell);
        QCOMPARE(edit->text(), QStringLiteral("old hex"));
        edit->setText(typed);
        delegate.setModelData(edit, &model, cell);
        QCOMPARE(model.item(0, 2)->text(), stored ? hex : QStringLiteral("old hex"));
        QCOMPARE(model.item(0, 1)->text(), stored ? typed : QStringLiteral("old text"));
        // The other columns open no editor.
        QVERIFY(!delegate.createEditor(&parent, option, model.index(0, 0)));
        QVERIFY(!delegate.createEditor(&parent, option, model.index(0, 1)));
    }

    void hexForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("code 0") << QString(QChar(0)) << "00";
        QTest::newRow("line feed") << "\n" << "A";
        QTest::newRow("AB") << "AB" << "41 42";
        QTest::newRow("wide character") << QString(QChar(0x4E2D)) << "4E2D";
    }

    void hexForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        QCOMPARE(CLineItemDelegate::textToHex(text), hex);
    }

    void hexToText_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("text");
        QTest::newRow("AB") << "41 42" << "AB";
        QTest::newRow("empty group") << "41  42" << QString("A") + QChar(0) + "B";
        QTest::newRow("high byte widened") << "E9" << QString(QChar(0xFFE9));
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("not hexadecimal") << "zz" << QString(QChar(0));
    }

    void hexToText()
    {
        QFETCH(QString, hex);
        QFETCH(QString, text);
        QCOMPARE(CLineItemDelegate::hexToText(hex), text);
    }

    // --- correspondence table ---

    void correspondence_data()
    {
        QTest::addColumn<int>("ports");
        QTest::addColumn<QList<QPair<int, int>>>("routes");  // output, input
        QTest::newRow("8 ports, one route") << 8 << QList<QPair<int, int>>{{1, 3}};
        QTest::newRow("288 ports") << 288 << QList<QPair<int, int>>{{1, 288}, {150, 7}, {288, 1}};
        QTest::newRow("no ports") << 0 << QList<QPair<int, int>>{{1, 3}};
    }

    void correspondence()
    {
        QFETCH(int, ports);
        using Routes = QList<QPair<int, int>>;
        QFETCH(Routes, routes);
        g_nPorts = ports;
        QMap<int, int> inputOf;
        for (const auto& r : routes) {
            RoutingFixture::route(r.second, r.first);
            inputOf[r.first] = r.second;
        }
        CDlgCorrespondenceTable dlg;
        QCOMPARE(dlg.size(), QSize(400, 300));
        const QString prefix = uiText(QStringLiteral("/input_number_correspondence"));
        QVERIFY(!prefix.isEmpty());
        QCOMPARE(dlg.m_pModel->horizontalHeaderItem(0)->text(), prefix);
        QCOMPARE(dlg.m_pModel->horizontalHeaderItem(1)->text(), uiText(QStringLiteral("/output_number_correspondence")));
        QCOMPARE(dlg.m_pTableView->editTriggers(), QAbstractItemView::NoEditTriggers);
        for (int pass = 0; pass < 2; ++pass) {
            dlg.fillTable();
            QCOMPARE(dlg.m_pModel->rowCount(), ports);
            for (int o = 1; o <= ports; ++o) {
                QCOMPARE(dlg.m_pModel->item(o - 1, 0)->text(), prefix + QString::number(inputOf.value(o)));
                QCOMPARE(dlg.m_pModel->item(o - 1, 1)->text(), QString::number(o));
            }
            // A routing change shows in the same row at the next fill.
            RoutingFixture::route(5, 2);
            inputOf[2] = 5;
        }
    }

    // Every column lies within the list's window on every model, in either
    // language, and holds its texts whole: the headers and the widest rows.
    void correspondenceColumnsFit_data()
    {
        addEveryModelInEitherLanguage();
    }

    void correspondenceColumnsFit()
    {
        QFETCH(int, ports);
        QFETCH(QString, language);
        const InLanguage speaking(language);
        g_nPorts = ports;
        RoutingFixture::route(ports, ports);
        CDlgCorrespondenceTable dlg;
        dlg.fillTable();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.size(), QSize(400, 300));
        QTableView* view = dlg.m_pTableView;
        QHeaderView* header = view->horizontalHeader();
        // The header fits its sections to the view's width after a resize.
        QTest::qWait(20);
        const int width = view->viewport()->width();
        const int cellMargin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        const int headerMargin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < 2; ++c) {
            const int left = header->sectionViewportPosition(c);
            const int size = header->sectionSize(c);
            QVERIFY2(left >= 0 && left + size <= width,
                     qPrintable(QStringLiteral("column %1 at %2, %3 wide, in %4").arg(c).arg(left).arg(size).arg(width)));
            const QString label = dlg.m_pModel->horizontalHeaderItem(c)->text();
            QVERIFY2(header->fontMetrics().horizontalAdvance(label) + headerMargin <= size, qPrintable(label));
            for (int row : {0, ports - 1}) {
                const QString text = dlg.m_pModel->item(row, c)->text();
                QVERIFY2(view->fontMetrics().horizontalAdvance(text) + cellMargin <= size, qPrintable(text));
            }
        }
    }
};

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
