#ifndef CDLGDEBUGTOOL_H
#define CDLGDEBUGTOOL_H

#include <QDialog>
#include <QVariant>

class QHBoxLayout;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QTableWidget;
class CReceivedTextView;

// The raw command console: sends any text to the devices of one link, keeps
// often-used commands in the project table CSavedCode and shows everything
// the devices send back, as plain text.
class CDlgDebugTool : public QDialog
{
    Q_OBJECT
public:
    static const int kMaxCommandLength = 2048;
    // Received lines kept (see CReceivedTextView for the other bounds).
    static const int kMaxReceivedLines = 5000;

    explicit CDlgDebugTool(QWidget* parent = nullptr);
    ~CDlgDebugTool() override;

    // Adds a received chunk at the end of the receive box, right after the
    // text already there.
    void appendText(const QString& text);
    // The kept received text, chunks joined as they arrived.
    QString receivedText() const;
    // A chunk a link received: its text up to its first zero byte. A shown
    // console puts in what one frame shows and says how much it left out.
    void appendReceived(const QByteArray& chunk);

    void markToday(const QString& dayName);
    void setTableMenuPolicy();

    QLCDNumber* m_pClock = nullptr;
    QPushButton* m_dayButtons[7] = {};
    QHBoxLayout* m_pDayLayout = nullptr;
    QTableWidget* m_pCodeTable = nullptr;
    QLineEdit* m_pCodeEdit = nullptr;
    QMenu* m_pMenu = nullptr;
    CReceivedTextView* m_pRecvBrowser = nullptr;
    // Above the received text: how many received bytes it leaves out;
    // hidden while none.
    QLabel* m_pNotShownNote = nullptr;

public slots:
    void sl_ShowTimer();
    void sl_showSelectedCode(int row, int column);
    void sl_saveCode();
    void sl_updateCode(int row, int column);
    void sl_sendCode();
    void sl_clearTextBrowser();
    void showMenu(const QPoint& pos);
    void sl_deleteRow();
    // Renumbers the saved commands 1..n in csc_ID order and reloads the table.
    // False (already reported) when a statement failed.
    bool sl_updatedata();
    void sl_setCursor();

protected:
    // Notes whether the table's context menu comes from the mouse or the keyboard.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initWidgets();
    void initClock();
    void initWeekButtons();
    void initCodeTable();
    bool loadSavedCodes();
    void sendCommand(const QString& text);
    void reportFailure(const QString& text);

    QPushButton* m_pSendButton = nullptr;
    QPushButton* m_pSaveButton = nullptr;
    QPushButton* m_pClearButton = nullptr;
    // The table's last context menu came from the keyboard.
    bool m_bMenuByKeyboard = false;
    // The id of the row the last context menu was opened on; null for none.
    QVariant m_menuRowId;
};

#endif
