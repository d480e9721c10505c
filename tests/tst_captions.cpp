// Captions of the fixed-size dialogs, the card dialogs, the switch-type bar and the console's
// weekday row: in each language every caption and every list entry fits the width its widget has
// and no two captions run into each other; the model names fit the model fields and tree columns;
// Chinese texts have real glyphs.
#include "ProgramSupport.h"
#include "project/CReplyApplier.h"
#include "project/COutPutPort.h"
#include "panels/CDlgCutButton.h"
#include "panels/CDlgDebugTool.h"
#include "panels/CDlgScrSetting.h"
#include "panels/CDlgSetInputAttribute.h"
#include "panels/CDlgSetOutput.h"
#include "panels/CDlgSetOutputAttribute.h"
#include "project/CDlgNetControlSet.h"
#include "project/CDlgSerialControlSet.h"
#include "project/CDlgStartSet.h"
#include "mainwindow/CMainWindow.h"
#include "project/MyIpAddrEdit.h"
#include "mainwindow/CDlgSavePortMessageBox.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "project/CSaveOutputProgramMgr.h"
#include "wall/CDlgLinkage.h"
#include "wall/CElidingComboBox.h"
#include "TestSupport.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>

namespace {

const char* const kModels[] = {"KORVA-NEX0808",   "KORVA-NEX1616",   "KORVA-NEX3232",
                               "KORVA-NEX7272",   "KORVA-NEX144144", "KORVA-NEX288288"};

// One caption as it is drawn: the widget, its text, the room its widget gives it and where the
// text lands, in the coordinates of the window under test.
struct Caption
{
    QWidget* widget;
    QString text;
    int width;      // advance of the text in the widget's font
    QRect room;     // in window coordinates
    QRect drawn;    // the text's box in window coordinates
};

QString describe(const Caption& c)
{
    return QStringLiteral("%1 \"%2\" (%3 px in %4 px)")
        .arg(QString::fromLatin1(c.widget->metaObject()->className()), c.text)
        .arg(c.width)
        .arg(c.room.width());
}

// The box of a text of the given width placed in room as the alignment says.
QRect place(const QRect& room, int width, int height, Qt::Alignment align)
{
    int x = room.left();
    if (align & Qt::AlignHCenter)
        x = room.left() + (room.width() - width) / 2;
    else if (align & Qt::AlignRight)
        x = room.right() + 1 - width;
    const int y = room.top() + (room.height() - height) / 2;
    return QRect(x, y, width, height);
}

// Every visible caption under window: push buttons, radio and check boxes, labels, group box
// titles, the texts of line edits and the widest entry of each closed list.
QList<Caption> captionsOf(QWidget* window)
{
    QList<Caption> out;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(window))
            continue;
        // The dots between the parts of an address entry overlap the parts on purpose.
        if (qobject_cast<QLabel*>(w) && qobject_cast<MyIpAddrEdit*>(w->parentWidget()))
            continue;
        const QFontMetrics fm(w->font());
        QStyle* style = w->style();
        QString text;
        QRect room;
        Qt::Alignment align = Qt::AlignLeft;
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            text = b->text();
            room = style->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
            align = Qt::AlignHCenter;
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            text = b->text();
            const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
            room = style->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opt, b);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
            room = l->contentsRect();
            align = l->alignment();
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            text = g->title();
            // The title sits in the frame's top edge, indented as the style draws it.
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect label = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            room = QRect(label.left(), label.top(), g->width() - 2 * label.left(), label.height());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            text = e->text();
            QStyleOptionFrame opt;
            opt.initFrom(e);
            opt.lineWidth = e->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
            const QMargins margins = e->textMargins();
            // QLineEdit keeps two more pixels clear on each side.
            room = style->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(margins).adjusted(2, 0, -2, 0);
        } else if (auto* c = qobject_cast<CElidingComboBox*>(w)) {
            // Shortens what does not fit on purpose: its face shows the shown text.
            text = c->shownText();
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.frame = c->hasFrame();
            opt.currentText = text;
            room = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).adjusted(1, 0, -1, 0);
        } else if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable()) {
            // Any entry may be the one shown: the widest must fit the field (less the pixel the
            // style keeps clear on each side).
            for (int i = 0; i < c->count(); ++i)
                if (fm.horizontalAdvance(c->itemText(i)) > fm.horizontalAdvance(text))
                    text = c->itemText(i);
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.frame = c->hasFrame();
            opt.currentText = text;
            room = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).adjusted(1, 0, -1, 0);
        } else {
            continue;
        }
        if (text.isEmpty())
            continue;
        const int width = fm.horizontalAdvance(text);
        const QPoint offset = w->mapTo(window, QPoint(0, 0));
        const QRect drawn = place(room, width, fm.height(), align).translated(offset);
        out.append({w, text, width, room.translated(offset), drawn});
    }
    return out;
}

// Fails on the first caption that does not fit its room, that its parent cuts off, or that runs
// into another caption; with only set, on that widget's caption alone.
void checkCaptions(QWidget* window, const QWidget* only = nullptr)
{
    window->show();
    QApplication::processEvents();
    QList<Caption> captions = captionsOf(window);
    if (only)
        captions.erase(std::remove_if(captions.begin(), captions.end(), [&](const Caption& c) { return c.widget != only; }),
                       captions.end());
    QVERIFY(!captions.isEmpty());
    for (const Caption& c : captions) {
        QVERIFY2(c.width <= c.room.width(), qPrintable(QStringLiteral("clipped: ") + describe(c)));
        const QWidget* parent = c.widget->parentWidget();
        if (parent && parent != window) {
            const QRect inside(parent->mapTo(window, QPoint(0, 0)), parent->size());
            QVERIFY2(inside.contains(c.drawn), qPrintable(QStringLiteral("cut by its parent: ") + describe(c)));
        }
    }
    for (int i = 0; i < captions.size(); ++i)
        for (int j = i + 1; j < captions.size(); ++j) {
            const Caption& a = captions[i];
            const Caption& b = captions[j];
            if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget))
                continue;
            // A gap of at least two pixels between neighbouring texts.
            QVERIFY2(!a.drawn.adjusted(-1, 0, 1, 0).intersects(b.drawn.adjusted(-1, 0, 1, 0)),
                     qPrintable(QStringLiteral("run together: ") + describe(a) + QStringLiteral(" and ") + describe(b)));
        }
}

// Every entry of the closed box fits its text field: whole when short
// enough, else ending in an ellipsis.
void checkComboEntries(CElidingComboBox* box, const QStringList& whole)
{
    QVERIFY(box->count() > 0);
    for (int i = 0; i < box->count(); ++i) {
        box->setCurrentIndex(i);
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.currentText = box->currentText();
        opt.editable = box->isEditable();
        // The label is drawn one pixel in from each side of the field.
        const QRect room =
            box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).adjusted(1, 0, -1, 0);
        const QString shown = box->shownText();
        const int width = QFontMetrics(box->font()).horizontalAdvance(shown);
        QVERIFY2(width <= room.width(), qPrintable(QStringLiteral("clipped: QComboBox \"%1\" (%2 px in %3 px)")
                                                       .arg(shown)
                                                       .arg(width)
                                                       .arg(room.width())));
        if (whole.contains(box->currentText()))
            QCOMPARE(shown, box->currentText());
        else
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    }
}

// The ink of text drawn in font, as an image.
QImage inkOf(const QString& text, const QFont& font)
{
    QImage img(64, 32, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

}  // namespace

class TestCaptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void captionsFit_data();
    void captionsFit();
    void cardDialogsFit_data();
    void cardDialogsFit();
    void cardListsHoldTheirInk();
    void modelNamesFit_data();
    void modelNamesFit();
    void chineseTextsHaveGlyphs();
    void partitionDialogsFit_data();
    void partitionDialogsFit();

private:
    QTemporaryDir m_dir;
};

void TestCaptions::initTestCase()
{
    useFastPasswordHashes();
    QVERIFY(m_dir.isValid());
    QVERIFY(useAppFolder(m_dir.path()));
    g_dbPath = QDir(g_appDir).filePath(QStringLiteral("project.db"));
    loadShippedLanguage();
    g_nPorts = 32;
    g_mainWindow = new CMainWindow;
}

void TestCaptions::cleanupTestCase()
{
    delete g_mainWindow;
    g_mainWindow = nullptr;
}

void TestCaptions::cleanup()
{
    g_language = QStringLiteral("english");
    g_nPorts = 32;
}

void TestCaptions::captionsFit_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("window");
    for (const char* language : {"english", "chinese"})
        for (const char* window : {"start", "network", "serial", "bar", "bar288", "console"})
            QTest::addRow("%s %s", language, window) << QString::fromLatin1(language) << QString::fromLatin1(window);
}

void TestCaptions::captionsFit()
{
    QFETCH(QString, language);
    QFETCH(QString, window);
    g_language = language;

    if (window == QLatin1String("start")) {
        CDlgStartSet dialog;
        checkCaptions(&dialog);
    } else if (window == QLatin1String("network")) {
        CDlgNetControlSet dialog;
        checkCaptions(&dialog);
    } else if (window == QLatin1String("serial")) {
        CDlgSerialControlSet dialog;
        checkCaptions(&dialog);
    } else if (window.startsWith(QLatin1String("bar"))) {
        g_nPorts = window == QLatin1String("bar288") ? 288 : 32;
        CDlgCutButton bar;
        g_mainWindow->resize(1400, 300);
        g_mainWindow->show();
        checkCaptions(bar.m_pToolBar2);
        // The lock button's second caption too.
        bar.m_pLockBtn->setText(uiText(QStringLiteral("/button/unlock")));
        if (!QTest::currentTestFailed())
            checkCaptions(bar.m_pToolBar2, bar.m_pLockBtn);
        g_mainWindow->hide();
    } else {
        CDlgDebugTool console;
        checkCaptions(&console);
    }
}

void TestCaptions::cardDialogsFit_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("port");
    // On a 288-port device whose output cards run VGA, DVI85, SDI, PJ and whose input cards
    // alternate type 3 and type 6: the last output of each kind and the last input of each type,
    // the longest names and numbers there are.
    const struct
    {
        const char* dialog;
        int port;
    } rows[] = {{"input", 280},  {"input", 288},  {"output", 264},     {"output", 272},     {"output", 280},
                {"output", 288}, {"resolution", 264}, {"resolution", 272}, {"resolution", 280}, {"display", 0}};
    for (const char* language : {"english", "chinese"})
        for (const auto& r : rows)
            QTest::addRow("%s %s %d", language, r.dialog, r.port)
                << QString::fromLatin1(language) << QString::fromLatin1(r.dialog) << r.port;
}

// The card dialogs with their lists filled as the device and the wall name the ports: no entry of
// any list and no label is cut off.
void TestCaptions::cardDialogsFit()
{
    QFETCH(QString, language);
    QFETCH(QString, dialog);
    QFETCH(int, port);
    g_language = language;

    Strip strip(288);  // the wall names each output in the language
    CReplyApplier().applyOutputCardTypes(QByteArray("4569").repeated(9).constData());
    QCOMPARE(g_outPutMgr->outPortOfTile(272)->m_strName, uiText("/center_video") + "272(DVI85)");
    TestInputs inputs(288);
    for (int i = 0; i < inputs.items.size(); ++i)
        inputs.items[i]->setText(0, uiText("/input_number") + QString::number(i + 1));
    g_inputMgr->m_inCardTypes.clear();
    for (int card = 0; card < 36; ++card)
        g_inputMgr->m_inCardTypes << (card % 2 ? 6 : 3);

    if (dialog == QLatin1String("input")) {
        CDlgSetInputAttribute dlg(QStringList(), QList<int>(), port);
        QCOMPARE(dlg.m_nPort, port);
        checkCaptions(&dlg);
    } else if (dialog == QLatin1String("output")) {
        CDlgSetOutputAttribute dlg(port);
        QCOMPARE(dlg.m_nPort, port);
        checkCaptions(&dlg);
    } else if (dialog == QLatin1String("resolution")) {
        CDlgSetOutput dlg;
        dlg.m_pNumberCombo->setCurrentIndex(dlg.m_pNumberCombo->findText(QString::number(port)));
        QCOMPARE(dlg.currentPort(), port);
        checkCaptions(&dlg);
    } else {
        CDlgScrSetting dlg;
        checkCaptions(&dlg);
    }
}

// In a slanted font, whose glyphs lean out of their advance, every entry of the output card
// dialog's lists shows its ink whole inside the field: the lists are as wide as the drawn texts,
// not only as their advances.
void TestCaptions::cardListsHoldTheirInk()
{
    struct FontKept
    {
        const QFont font = QApplication::font();
        ~FontKept() { QApplication::setFont(font); }
    } kept;
    QFont slanted = kept.font;
    slanted.setItalic(true);
    slanted.setPixelSize(18);
    QApplication::setFont(slanted);

    Strip strip(288);
    CReplyApplier().applyOutputCardTypes(QByteArray("4").repeated(36).constData());
    for (int out = 1; out <= 288; ++out)
        g_outPutMgr->outPortOfTile(out)->m_strName = QStringLiteral("Staff %1 of").arg(out);
    CDlgSetOutputAttribute dlg(1);
    int leaning = 0;  // entries whose ink passes their advance
    for (QComboBox* list : {dlg.m_pNameCombo, dlg.m_pNumberCombo, dlg.m_pResolutionCombo}) {
        QVERIFY(list->count() > 0);
        const QFontMetrics fm(list->font());
        QStyleOptionComboBox opt;
        opt.initFrom(list);
        opt.frame = list->hasFrame();
        // The label is drawn one pixel in from each side of the field.
        const QRect room =
            list->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list).adjusted(1, 0, -1, 0);
        for (int i = 0; i < list->count(); ++i) {
            const QString text = list->itemText(i);
            const QRect ink = fm.boundingRect(text);
            const int advance = fm.horizontalAdvance(text);
            if (ink.x() + ink.width() > advance)
                ++leaning;
            QVERIFY2(qMax(advance, ink.x() + ink.width()) <= room.width(),
                     qPrintable(QStringLiteral("\"%1\": ink to %2 px in %3 px").arg(text).arg(ink.x() + ink.width()).arg(room.width())));
        }
    }
    QVERIFY2(leaning > 0, "no entry leans out of its advance in this font");
}

void TestCaptions::modelNamesFit_data()
{
    QTest::addColumn<QString>("model");
    for (const char* model : kModels)
        QTest::newRow(model) << QString::fromLatin1(model);
}

// The longest model names fit the read-only model field of both connection dialogs and the model
// column of the start dialog's trees.
void TestCaptions::modelNamesFit()
{
    QFETCH(QString, model);
    {
        CDlgNetControlSet dialog;
        dialog.m_pModelEdit->setText(model);
        checkCaptions(&dialog, dialog.m_pModelEdit);
    }
    {
        CDlgSerialControlSet dialog;
        dialog.m_pModelEdit->setText(model);
        checkCaptions(&dialog, dialog.m_pModelEdit);
    }
    CDlgStartSet start;
    start.show();
    QApplication::processEvents();
    auto* item = new QTreeWidgetItem(start.m_pNetTree, {QStringLiteral("127.0.0.1"), model, QStringLiteral("project")});
    QTreeWidget* tree = start.m_pNetTree;
    const QFontMetrics fm(tree->font());
    for (int column = 0; column < 2; ++column) {
        const QRect cell = tree->visualItemRect(item);
        const int room = tree->columnWidth(column) - 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
        QVERIFY2(cell.isValid(), "the row is not shown");
        QVERIFY2(fm.horizontalAdvance(item->text(column)) <= room,
                 qPrintable(QStringLiteral("column %1 cuts \"%2\"").arg(column).arg(item->text(column))));
        const QString header = tree->headerItem()->text(column);
        const QFontMetrics hm(tree->header()->font());
        QVERIFY2(hm.horizontalAdvance(header) + 2 * tree->style()->pixelMetric(QStyle::PM_HeaderMargin) <= tree->columnWidth(column),
                 qPrintable(QStringLiteral("header cuts \"%1\"").arg(header)));
    }
}

// A Chinese font is installed and used: different Chinese texts come out as different pictures
// (missing glyphs all draw the same empty box).
void TestCaptions::chineseTextsHaveGlyphs()
{
    QVERIFY2(!QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty(), "no Chinese font installed");
    g_language = QStringLiteral("chinese");
    const QFont font = QApplication::font();
    const QString a = uiText(QStringLiteral("/button/serial(p)"));
    const QString b = uiText(QStringLiteral("/button/ifrared(P)"));
    QCOMPARE(a.size(), b.size());
    QVERIFY(a != b);
    const QImage inkA = inkOf(a, font);
    const QImage inkB = inkOf(b, font);
    QVERIFY2(inkA != inkOf(QString(), font), "no ink");
    QVERIFY2(inkA != inkB, "Chinese characters are drawn as empty boxes");
}

void TestCaptions::partitionDialogsFit_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("window");
    for (const char* language : {"english", "chinese"})
        for (const char* window : {"naming", "rename", "naming by port", "linkage"})
            QTest::addRow("%s %s", language, window) << QString::fromLatin1(language) << QString::fromLatin1(window);
}

// The partition naming dialog and the linkage dialog keep their fixed 250 px
// width in both languages, and what they show fits: labels, buttons, the name
// being renamed and the partition names of the linkage list.
void TestCaptions::partitionDialogsFit()
{
    QFETCH(QString, language);
    QFETCH(QString, window);
    g_language = language;
    QVERIFY(g_saveOutputProgram);
    RegisteredPartitions partitions;
    QTreeWidgetItem* renamed = nullptr;
    struct Undo
    {
        QTreeWidgetItem*& item;
        ~Undo()
        {
            g_saveOutputProgramMgr->m_nDialogMode = 1;
            g_saveOutputProgram->setCurrentItem(g_saveOutputProgram->m_pRoot);
            if (item) {
                g_saveOutputProgramGroup->removeItem(item);
                delete item;
            }
        }
    } undo{renamed};

    if (window == QLatin1String("linkage")) {
        const QStringList whole = {QStringLiteral("Left Wall"), QStringLiteral("Right Wall"),
                                   QStringLiteral("左侧墙面")};
        for (const QString& name : whole + QStringList(QStringLiteral("Partition of the left wall")))
            partitions.add(name, {1});
        CDlgLinkage dialog;
        checkCaptions(&dialog);
        QCOMPARE(dialog.size(), QSize(250, 120));
        if (!QTest::currentTestFailed())
            checkComboEntries(dialog.m_pComboBox, whole);
        return;
    }
    g_saveOutputProgramMgr->m_nDialogMode = window == QLatin1String("naming by port") ? 3 : 1;
    if (window == QLatin1String("rename")) {
        CSaveOutputProgramChild* child = partitions.add(QStringLiteral("Left Wall"), {1, 2});
        renamed = new QTreeWidgetItem(g_saveOutputProgram->m_pRoot, QStringList(child->m_strName));
        g_saveOutputProgramGroup->insert(renamed, child);
        g_saveOutputProgram->setCurrentItem(renamed);
    }
    CDlgSavePortMessageBox dialog;
    if (window == QLatin1String("rename"))
        QCOMPARE(dialog.m_pNameEdit->text(), QStringLiteral("Left Wall"));
    checkCaptions(&dialog);
    QCOMPARE(dialog.size(), QSize(250, g_saveOutputProgramMgr->m_nDialogMode == 3 ? 142 : 120));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
}

QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
