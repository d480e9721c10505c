// The small dialogs of the wall and the monitor strip: rows, columns and
// name (each mode), colour, and text with its character format. Each is
// driven through its fields and slots as the operator would, and checked
// against its OK state and its result members.
#include "mainwindow/viewglobals.h"
#include "project/CModalSeam.h"
#include "project/CMonitorPort.h"
#include "project/COutPutMgr.h"
#include "project/globals.h"
#include "wall/CDlgScrToolBox.h"
#include "wall/CDlgSetColor.h"
#include "wall/CDlgSetText.h"
#include "wall/CMonitorItem.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "ProgramSupport.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Types a text into a field one character at a time, as the keyboard would.
void typeInto(QLineEdit* edit, const QString& text)
{
    // Each character goes through the field's key handling, so a validator can drop one and let
    // the next through; setText() would bypass the validator. An empty text sends no keys at all.
    for (QChar c : text)
        QTest::keyClick(edit, c.toLatin1());
}

} // namespace

// Qt Test runs the private slots in order and calls a slot once per row of the function with the
// same name plus _data. The dialogs are built on the stack with no parent, and their public
// members are read directly. For the tool box dialog, g_outPutMgr->m_nToolBoxMode has to be set
// before construction, as the layout checked right afterwards depends on it.
class TestWallDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { loadShippedLanguage(); }
    // Runs after each test function and data row, also after a failed one. Handlers set by a test
    // may capture its locals by reference, so one left behind would point at destroyed variables.
    void cleanup() { CModalSeam::setHandler(nullptr); }

    // --- rows, columns and name ---

    void rowsAndColumns_data()
    {
        QTest::addColumn<QString>("rows");     // typed after clearing; "-" leaves the field alone
        QTest::addColumn<QString>("columns");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("resultRows");
        QTest::addColumn<int>("resultColumns");
        // The results already hold 4 and 4 while OK is still disabled: it takes an edit to enable
        // it.
        QTest::newRow("opened, nothing edited") << "-" << "-" << false << 4 << 4;
        // 3 * 300 = 900 stays within 999, so the last digit is taken.
        QTest::newRow("3 rows, 300 columns") << "3" << "300" << true << 3 << 300;
        // Columns grow as 4, 40, 400. 3 * 40 = 120 is taken, 3 * 400 = 1200 is not, so OK goes off
        // and the result keeps 40, the last accepted value.
        QTest::newRow("3 rows, 400 columns: over 999") << "3" << "400" << false << 3 << 40;
        QTest::newRow("2 rows, 400 columns") << "2" << "400" << true << 2 << 400;
        // An empty string differs from "-": the field is cleared and nothing is typed. The result
        // keeps the 4 from before, so only the OK state shows that the field is unusable.
        QTest::newRow("rows cleared") << "" << "-" << false << 4 << 4;
        QTest::newRow("rows not a number") << "ab" << "-" << false << 4 << 4;
        // The minus sign must spoil the entry here. Had the field merely dropped it, the 5 would
        // have arrived alone and been accepted as a row count.
        QTest::newRow("negative rows refused") << "-5" << "-" << false << 4 << 4;
        QTest::newRow("lone 0 columns") << "-" << "0" << false << 4 << 4;
        // Unlike the row field, this one drops the sign and keeps the digit, so "-3" ends as an
        // accepted 3.
        QTest::newRow("minus sign refused by the columns field") << "-" << "-3" << true << 4 << 3;
    }

    void rowsAndColumns()
    {
        QFETCH(QString, rows);
        QFETCH(QString, columns);
        QFETCH(bool, ok);
        QFETCH(int, resultRows);
        QFETCH(int, resultColumns);
        // Declared ahead of the dialog so that it is destroyed after it.
        Strip views(16);
        g_outPutMgr->m_nToolBoxMode = 2;
        CDlgScrToolBox dialog(nullptr);
        QCOMPARE(dialog.m_pRowEdit->text(), QStringLiteral("4"));
        QCOMPARE(dialog.m_pColumnEdit->text(), QStringLiteral("4"));
        QVERIFY(!dialog.m_pOkButton->isEnabled());
        QCOMPARE(dialog.height(), 150);
        // The dialog is never shown, so isVisible() would be false for any child; isVisibleTo()
        // tells whether the field would appear along with the dialog.
        QVERIFY(!dialog.m_pNameEdit->isVisibleTo(&dialog));
        // Rows go in before columns, because the column entry is weighed against the row count
        // already taken.
        if (rows != "-") {
            dialog.m_pRowEdit->clear();
            typeInto(dialog.m_pRowEdit, rows);
        }
        if (columns != "-") {
            dialog.m_pColumnEdit->clear();
            typeInto(dialog.m_pColumnEdit, columns);
        }
        QCOMPARE(dialog.m_pOkButton->isEnabled(), ok);
        QCOMPARE(dialog.m_nRows, resultRows);
        QCOMPARE(dialog.m_nColumns, resultColumns);
        // Calling the slot directly bypasses the button, so it also runs in the rows where OK is
        // disabled. In this mode it closes with 1 regardless; the button state alone holds back a
        // bad entry.
        dialog.sl_Ok();
        QCOMPARE(dialog.result(), 1);
    }

    // The order of the edits matters. 400 columns are taken while there are 2 rows (800), and the
    // later change to 5 rows is taken as well, although the product is then 2000.
    void rowsHandlerDoesNotRecheckTheProduct()
    {
        Strip views(16);
        g_outPutMgr->m_nToolBoxMode = 2;
        CDlgScrToolBox dialog(nullptr);
        dialog.m_pRowEdit->setText("2");
        dialog.m_pColumnEdit->setText("400");
        dialog.m_pRowEdit->setText("5");
        QVERIFY(dialog.m_pOkButton->isEnabled());
        QCOMPARE(dialog.m_nRows, 5);
        QCOMPARE(dialog.m_nColumns, 400);
    }

    // Both ways out give result 0 but leave different members: the cancel slot zeroes rows and
    // columns, while reject() leaves the opening 4 and 4. A caller has to look at result() before
    // using them.
    void cancelAndClose()
    {
        Strip views(16);
        g_outPutMgr->m_nToolBoxMode = 2;
        {
            CDlgScrToolBox dialog(nullptr);
            dialog.sl_CanCel();
            QCOMPARE(dialog.result(), 0);
            QCOMPARE(dialog.m_nRows, 0);
            QCOMPARE(dialog.m_nColumns, 0);
        }
        {
            CDlgScrToolBox dialog(nullptr);
            dialog.reject();  // Escape or the close button
            QCOMPARE(dialog.result(), 0);
            QCOMPARE(dialog.m_nRows, 4);
            QCOMPARE(dialog.m_nColumns, 4);
        }
    }

    void nameMode()
    {
        Strip views(16);
        g_outPutMgr->m_nToolBoxMode = 1;
        CDlgScrToolBox dialog(nullptr);
        QCOMPARE(dialog.height(), 100);
        QVERIFY(dialog.m_pNameEdit->isVisibleTo(&dialog));
        QVERIFY(!dialog.m_pRowEdit->isVisibleTo(&dialog));
        QVERIFY(dialog.m_pNameEdit->text().isEmpty());
        QVERIFY(!dialog.m_pOkButton->isEnabled());
        dialog.m_pNameEdit->setText("Lobby");
        QVERIFY(dialog.m_pOkButton->isEnabled());
        dialog.m_pNameEdit->clear();
        QVERIFY(!dialog.m_pOkButton->isEnabled());
        QCOMPARE(dialog.m_strName, QStringLiteral("Lobby"));  // the last non-empty text
        // 30 characters go in and 20 come out, so the length limit also holds for text set by
        // code.
        dialog.m_pNameEdit->setText(QString(30, 'x'));
        QCOMPARE(dialog.m_strName.size(), 20);
        dialog.sl_Ok();
        QCOMPARE(dialog.result(), 1);
    }

    void portMode_data()
    {
        QTest::addColumn<QString>("port");
        // Holds the key of the expected message, which the test turns into text with uiText().
        QTest::addColumn<QString>("message");  // empty: accepted
        // 0 and 501 lie just outside the accepted range and share one message; a port already in
        // use gets the other.
        QTest::newRow("0") << "0" << "/port_set_dialog_text1";
        QTest::newRow("501") << "501" << "/port_set_dialog_text1";
        QTest::newRow("16, the device's own output") << "16" << "/port_set_dialog_text2";
        QTest::newRow("17, a window carries it") << "17" << "/port_set_dialog_text2";
        QTest::newRow("24, a window carries it") << "24" << "/port_set_dialog_text2";
        QTest::newRow("25, free") << "25" << "";
        QTest::newRow("500, free") << "500" << "";
    }

    // Mode 3 reuses the name field for the port number. Here OK is enabled for any of the tested
    // numbers, and the check happens in sl_Ok(), which either closes the dialog or shows one
    // message and keeps it open.
    void portMode()
    {
        QFETCH(QString, port);
        QFETCH(QString, message);
        Strip views(16);
        g_outPutMgr->m_nToolBoxMode = 3;
        QList<CModalSeam::Request> shown;
        // Records the request and answers at once, so no message box waits for an operator.
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            shown << r;
            return CModalSeam::Answer();
        });
        CDlgScrToolBox dialog(nullptr);
        // -1 is neither accepted (1) nor rejected (0). Finding it unchanged later proves that the
        // dialog was not closed; the initial 0 could not be told from a rejection.
        dialog.setResult(-1);
        dialog.m_pNameEdit->setText(port);
        QVERIFY(dialog.m_pOkButton->isEnabled());
        dialog.sl_Ok();
        if (message.isEmpty()) {
            QVERIFY(shown.isEmpty());
            QCOMPARE(dialog.result(), 1);
            QCOMPARE(dialog.m_strName, port);
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, uiText("/port_set_dialog_title"));
        QCOMPARE(shown[0].text, uiText(message));
        QCOMPARE(shown[0].choices, QStringList(uiText("/port_set_dialog_sure_button")));
        QCOMPARE(dialog.result(), -1);  // stays open
        QCOMPARE(dialog.m_pNameEdit->text(), port);
    }

    // The a is dropped between 4 and 5. Of the two nines the first makes 459, and the second would
    // make 4599, so it is refused. This limit is wider than the one in sl_Ok(), which turns down
    // 501.
    void portFieldTakesDigitsOnly()
    {
        Strip views(16);
        g_outPutMgr->m_nToolBoxMode = 3;
        CDlgScrToolBox dialog(nullptr);
        typeInto(dialog.m_pNameEdit, "4a5");
        QCOMPARE(dialog.m_pNameEdit->text(), QStringLiteral("45"));
        typeInto(dialog.m_pNameEdit, "99");
        QCOMPARE(dialog.m_pNameEdit->text(), QStringLiteral("459"));  // nothing above 999
    }

    // --- colour ---

    void colour_data()
    {
        QTest::addColumn<QList<int>>("set");  // empty: not called
        QTest::addColumn<QColor>("shown");
        QTest::newRow("opened as it is") << QList<int>{} << QColor(50, 50, 50);
        QTest::newRow("the monitor colour") << QList<int>{0, 100, 180} << QColor(0, 100, 180);
        // Each channel is clamped on its own: 300 becomes 255, -5 becomes 0, and 10 passes
        // through.
        QTest::newRow("clamped") << QList<int>{300, -5, 10} << QColor(255, 0, 10);
        QTest::newRow("the corners") << QList<int>{255, 255, 0} << QColor(255, 255, 0);
    }

    void colour()
    {
        QFETCH(QList<int>, set);
        QFETCH(QColor, shown);
        CDlgSetColor dialog(nullptr);
        if (!set.isEmpty())
            dialog.setColor(set[0], set[1], set[2]);
        QCOMPARE(dialog.color(), shown);
        QCOMPARE(dialog.color().alpha(), 255);
        QCOMPARE(dialog.m_pRedSlider->value(), shown.red());
        QCOMPARE(dialog.m_pGreenSlider->value(), shown.green());
        QCOMPARE(dialog.m_pBlueSlider->value(), shown.blue());
        // The preview shows the colour through its palette's Base role, so that is the role to
        // read.
        QCOMPARE(dialog.m_pPreview->palette().color(QPalette::Base), shown);
        dialog.sl_sure();
        QCOMPARE(dialog.result(), 1);
    }

    // Covers both directions: a slider moves its spin box, and a spin box moves its slider.
    // Channels not touched keep the opening 50.
    void colourSlidersAndSpinBoxesFollowEachOther()
    {
        CDlgSetColor dialog(nullptr);
        dialog.m_pGreenSlider->setValue(200);
        QCOMPARE(dialog.m_pGreenSpinBox->value(), 200);
        QCOMPARE(dialog.m_pPreview->palette().color(QPalette::Base), QColor(50, 200, 50));
        dialog.m_pBlueSpinBox->setValue(7);
        QCOMPARE(dialog.m_pBlueSlider->value(), 7);
        QCOMPARE(dialog.color(), QColor(50, 200, 7));
        dialog.sl_cancel();
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(dialog.size(), QSize(300, 150));
    }

    // --- text and font ---

    // A record's own format (family, 12 points, normal weight) against what
    // the operator does, and the format that comes back.
    void textFormat_data()
    {
        QTest::addColumn<double>("pointSize");  // 0: the record's own format
        QTest::addColumn<int>("weight");        // -1: the record's own
        QTest::addColumn<bool>("bold");         // the operator switches bold on
        QTest::addColumn<QString>("sizeShown"); // empty: no size selected
        QTest::addColumn<double>("sizeBack");
        QTest::addColumn<int>("weightBack");
        // Weights use the scale on which 50 is normal and 75 is bold.
        QTest::newRow("record format, OK") << 0.0 << -1 << false << "12" << 12.0 << 50;
        QTest::newRow("record format, bold on") << 0.0 << -1 << true << "12" << 12.0 << 75;
        QTest::newRow("bold format comes back bold") << 20.0 << 75 << false << "20" << 20.0 << 75;
        QTest::newRow("weight 50 comes back normal") << 14.0 << 50 << false << "14" << 14.0 << 50;
        // 0 passes the "weight >= 0" test and is really set on the format, unlike -1. The dialog
        // returns only the two weights its bold button stands for, so 0 comes back as 50.
        QTest::newRow("weight 0 comes back normal") << 14.0 << 0 << false << "14" << 14.0 << 50;
        // With no matching entry nothing is selected, and OK then returns size 0 instead of the 13
        // that went in.
        QTest::newRow("13 points: not in the list") << 13.0 << -1 << false << "" << 0.0 << 50;
        QTest::newRow("12.5 points: cut to 12") << 12.5 << -1 << false << "12" << 12.0 << 50;
        QTest::newRow("72 points") << 72.0 << -1 << false << "72" << 72.0 << 50;
    }

    void textFormat()
    {
        QFETCH(double, pointSize);
        QFETCH(int, weight);
        QFETCH(bool, bold);
        QFETCH(QString, sizeShown);
        QFETCH(double, sizeBack);
        QFETCH(int, weightBack);
        CMonitorPort record(nullptr);
        // A copy, so the sizes and weights set below do not alter the record's own format.
        QTextCharFormat format = *record.m_pTextFormat;
        if (pointSize > 0)
            format.setFontPointSize(pointSize);
        if (weight >= 0)
            format.setFontWeight(weight);
        CDlgSetText dialog(&format, QStringLiteral("MON17"));
        QCOMPARE(dialog.m_pSizeBox->currentText(), sizeShown);
        QCOMPARE(dialog.m_pBoldButton->isChecked(), weight == 75);
        QVERIFY(!dialog.m_pItalicButton->isChecked());
        QVERIFY(!dialog.m_pUnderlineButton->isChecked());
        QCOMPARE(dialog.m_pTextEdit->toPlainText(), QStringLiteral("MON17"));
        if (bold) {
            dialog.m_pBoldButton->click();
        }
        dialog.sl_OK();
        QCOMPARE(dialog.m_strText, QStringLiteral("MON17"));
        QCOMPARE(dialog.m_pFormat->fontPointSize(), sizeBack);
        QCOMPARE(dialog.m_pFormat->fontWeight(), weightBack);
        // Compared with the family the font box shows, not with the record's, so the check holds
        // even where the record's font is not installed.
        QCOMPARE(dialog.m_pFormat->fontFamily(), dialog.m_pFontBox->currentFont().family());
        // A font made from the result: no point size keeps the default one.
        const QFont font = dialog.m_pFormat->font();
        if (sizeBack > 0)
            QCOMPARE(font.pointSizeF(), sizeBack);
        else
            QVERIFY(font.pointSizeF() > 0);
        QCOMPARE(font.bold(), weightBack == 75);
        // Not bold is the normal weight, not the thinnest one.
        QCOMPARE(font.weight(), weightBack);
    }

    void textFamilyAndStylesRoundTrip()
    {
        // Taking an installed family ensures that the font box can select it; a fixed name might
        // be replaced by another font.
        const QStringList families = QFontDatabase().families();
        QVERIFY(!families.isEmpty());
        QTextCharFormat format;
        format.setFontFamily(families.last());
        format.setFontItalic(true);
        format.setFontUnderline(true);
        CDlgSetText dialog(&format, QStringLiteral("Hall"));
        QCOMPARE(dialog.m_pFontBox->currentFont().family(), families.last());
        QVERIFY(dialog.m_pItalicButton->isChecked());
        QVERIFY(dialog.m_pUnderlineButton->isChecked());
        // A family alone: no size selected, point size 0 back.
        QCOMPARE(dialog.m_pSizeBox->currentIndex(), -1);
        // The button starts checked from the format, so one click switches underline off.
        dialog.m_pUnderlineButton->click();
        dialog.m_pSizeBox->setCurrentText(QStringLiteral("30"));
        dialog.sl_OK();
        QCOMPARE(dialog.m_pFormat->fontFamily(), families.last());
        QVERIFY(dialog.m_pFormat->fontItalic());
        QVERIFY(!dialog.m_pFormat->fontUnderline());
        QCOMPARE(dialog.m_pFormat->fontPointSize(), 30.0);
        QCOMPARE(dialog.m_pSizeBox->count(), 34);
    }

    void textResults_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typed");   // replaces the text before OK; "-" keeps it
        QTest::addColumn<QString>("how");     // "ok", "close" or "escape"
        QTest::addColumn<QString>("result");
        QTest::newRow("OK") << "MON17" << "-" << "ok" << "MON17";
        QTest::newRow("a label like HTML stays as it is") << "<b>Hall</b>" << "-" << "ok" << "<b>Hall</b>";
        // OK on an emptied field gives the same empty m_strText as leaving without OK.
        QTest::newRow("text deleted") << "MON17" << "" << "ok" << "";
        QTest::newRow("typed anew") << "MON17" << "Stage left" << "ok" << "Stage left";
        // The typed "Stage" is discarded: m_strText is filled by OK and stays empty when the
        // window is closed or Escape is pressed.
        QTest::newRow("closed with the window's button") << "MON17" << "Stage" << "close" << "";
        QTest::newRow("Escape") << "MON17" << "Stage" << "escape" << "";
    }

    void textResults()
    {
        QFETCH(QString, label);
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(QString, result);
        CMonitorPort record(nullptr);
        CDlgSetText dialog(record.m_pTextFormat, label);
        QCOMPARE(dialog.m_pTextEdit->toPlainText(), label);
        if (typed != "-")
            dialog.m_pTextEdit->setPlainText(typed);
        dialog.show();
        // The close and Escape cases act on a visible window, and the isVisible() check below
        // would mean nothing if it had never appeared.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (how == "ok")
            dialog.m_pOkButton->click();
        else if (how == "close")
            dialog.close();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.m_strText, result);
        // The result is 0 even after OK, so a caller cannot use it to tell OK from closing;
        // m_strText is what differs.
        QCOMPARE(dialog.result(), 0);
        QVERIFY(dialog.m_pFormat);
    }

    void textDialogShape()
    {
        // A null format and an empty label are valid input: the dialog opens with no size
        // selected.
        CDlgSetText dialog(nullptr, QString());
        QCOMPARE(dialog.size(), QSize(300, 200));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Set Text"));
        QCOMPARE(dialog.m_pOkButton->text(), uiText("/sure_attribute"));
        QCOMPARE(dialog.m_pSizeBox->currentText(), QString());
        QVERIFY(dialog.isModal());
        // The colour menu is there for a caller that offers it.
        QMenu* menu = dialog.createColorMenu();
        QCOMPARE(menu->actions().size(), 11);
        menu->actions()[2]->trigger();
        QCOMPARE(dialog.m_textColor, QColor(Qt::red));
        // Stands in for the colour picker: the menu's last entry asks through CModalSeam and takes
        // the colour from an answer marked ok. The fixed red entry above needs no handler.
        CModalSeam::setHandler([](const CModalSeam::Request&) {
            CModalSeam::Answer a;
            a.ok = true;
            a.color = QColor(1, 2, 3);
            return a;
        });
        menu->actions().last()->trigger();
        QCOMPARE(dialog.m_textColor, QColor(1, 2, 3));
        QVERIFY(!CDlgSetText::colorSwatchIcon(Qt::blue).isNull());
        QVERIFY(!CDlgSetText::colorPointerIcon(":/image/textpointer.png", Qt::blue).isNull());
    }
};

// Supplies main() with the application object that widgets need. The moc include has to follow
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestWallDialogs)
#include "tst_walldialogs.moc"
