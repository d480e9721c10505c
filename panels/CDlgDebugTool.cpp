/*
 * Lets the operator type a command, send it to the device, keep it in a saved list and read what
 * comes back. The list is a view of CSavedCodeStore: save, delete and renumber change the store
 * first and then load all rows again, so the table itself is not a source of data. Commands go out
 * through sendCommand, which checks the lock, the length and the characters before the link gets
 * the text. Received data takes the other way, through appendReceived or appendText into the text
 * box, where sl_setCursor keeps the end in view.
 */
#include "panels/CDlgDebugTool.h"

#include "project/CDataBaseProject.h"
#include "link/CLinks.h"
#include "viewbase/CDialogKeys.h"
#include "viewbase/CLockNotice.h"
#include "panels/CReceivedTextView.h"
#include "project/CModalSeam.h"
#include "project/CSavedCodeStore.h"
#include "project/globals.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLCDNumber>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCursor>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Column 0's item keeps the row's csc_ID under this role.
const int kIdRole = Qt::UserRole + 1;

QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// The distinct characters of text beyond Latin-1, in their order; empty
// when there are none.
QString charactersBeyondLatin1(const QString& text)
{
    // Takes "AЖЖ€" to "Ж€": A is 0x41 and passes over, the first Ж (0x416) is added, the second is
    // already there, and € (0x20AC) is added. The limit 0xff itself still counts as Latin-1, so ÿ
    // is not reported.
    QString found;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() <= 0xff)
            continue;
        // A surrogate pair is one character.
        const int len = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString one = text.mid(i, len);
        if (!found.contains(one))
            found += one;
        i += len - 1;
    }
    return found;
}

} // namespace

CDlgDebugTool::CDlgDebugTool(QWidget* parent)
    : QDialog(parent)
{
    m_pClock = new QLCDNumber;
    m_pDayLayout = new QHBoxLayout;
    m_pCodeTable = new QTableWidget;
    m_pCodeEdit = new QLineEdit;
    // The edit cuts typed and set text at this length; sendCommand checks it again for text that
    // does not come from the edit.
    m_pCodeEdit->setMaxLength(kMaxCommandLength);
    m_pRecvBrowser = new CReceivedTextView;
    m_pRecvBrowser->setReadOnly(true);
    m_pRecvBrowser->setUndoRedoEnabled(false);
    // Once the limit is reached the oldest lines are dropped, so a long session does not make the
    // box grow without bound.
    m_pRecvBrowser->setMaximumBlockCount(kMaxReceivedLines);

    // Clock above the weekday row.
    auto* clockBox = new QVBoxLayout;
    clockBox->addWidget(m_pClock);
    clockBox->addLayout(m_pDayLayout);
    auto* clockGroup = new QGroupBox;
    clockGroup->setFixedWidth(200);
    clockGroup->setLayout(clockBox);

    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(clockGroup);
    tableRow->addWidget(m_pCodeTable);

    m_pSendButton = new QPushButton(uiText(QStringLiteral("/send")));
    m_pSaveButton = new QPushButton(uiText(QStringLiteral("/save")));
    auto* editRow = new QHBoxLayout;
    auto* commandLabel = new QLabel(uiText(QStringLiteral("/command")));
    commandLabel->setTextFormat(Qt::PlainText);
    editRow->addWidget(commandLabel);
    editRow->addWidget(m_pCodeEdit);
    editRow->addWidget(m_pSendButton);
    editRow->addWidget(m_pSaveButton);

    auto* leftBox = new QVBoxLayout;
    leftBox->addLayout(tableRow);
    leftBox->addLayout(editRow);
    auto* leftGroup = new QGroupBox;
    leftGroup->setLayout(leftBox);

    m_pClearButton = new QPushButton(uiText(QStringLiteral("/clear")));
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(m_pClearButton);
    clearRow->addStretch();
    clearRow->addStretch();
    clearRow->addStretch();
    m_pNotShownNote = new QLabel;
    m_pNotShownNote->setTextFormat(Qt::PlainText);
    // The note wraps at the width the received text has: it neither widens
    // the console nor narrows the saved commands.
    m_pNotShownNote->setWordWrap(true);
    // Ignored makes the layout disregard the natural width of the text. A new policy has
    // height-for-width off, and without it the layout would not reserve the height that the
    // wrapped lines need.
    QSizePolicy notePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    notePolicy.setHeightForWidth(true);
    m_pNotShownNote->setSizePolicy(notePolicy);
    m_pNotShownNote->hide();
    auto* rightBox = new QVBoxLayout;
    rightBox->addWidget(m_pNotShownNote);
    rightBox->addWidget(m_pRecvBrowser);
    rightBox->addLayout(clearRow);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(leftGroup);
    layout->addLayout(rightBox);

    connect(m_pSendButton, &QPushButton::clicked, this, &CDlgDebugTool::sl_sendCode);
    connect(m_pSaveButton, &QPushButton::clicked, this, &CDlgDebugTool::sl_saveCode);
    connect(m_pClearButton, &QPushButton::clicked, this, &CDlgDebugTool::sl_clearTextBrowser);
    connect(m_pRecvBrowser, &QPlainTextEdit::textChanged, this, &CDlgDebugTool::sl_setCursor);
    connect(m_pRecvBrowser, &CReceivedTextView::notShownChanged, this, [this](qint64 bytes) {
        m_pNotShownNote->setText(uiText(QStringLiteral("/bytes_not_shown")).arg(bytes));
        m_pNotShownNote->setVisible(bytes > 0);
    });

    initWidgets();
    // No key is a default one: Return in the command edit sends nothing
    // (Qt would make the first key after it the default).
    CDialogKeys::set(this, nullptr, {});
    setTableMenuPolicy();
    connect(m_pCodeTable, &QWidget::customContextMenuRequested, this, &CDlgDebugTool::showMenu);
    // A menu by the mouse comes through the viewport, one by the keyboard
    // to the table itself.
    m_pCodeTable->installEventFilter(this);
    m_pCodeTable->viewport()->installEventFilter(this);
}

bool CDlgDebugTool::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the event before the table does, so the flag is set by the time
    // customContextMenuRequested reaches showMenu. A reason other than Mouse counts as the
    // keyboard. The event is not consumed here.
    if (event->type() == QEvent::ContextMenu && (watched == m_pCodeTable || watched == m_pCodeTable->viewport()))
        m_bMenuByKeyboard = static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse;
    return QDialog::eventFilter(watched, event);
}

CDlgDebugTool::~CDlgDebugTool() = default;

void CDlgDebugTool::initWidgets()
{
    initClock();
    initWeekButtons();
    initCodeTable();
}

void CDlgDebugTool::initClock()
{
    m_pClock->setSegmentStyle(QLCDNumber::Flat);
    m_pClock->setDigitCount(5);
    m_pClock->setFixedSize(180, 40);
    // Shows the time at once, because the first tick comes a second later. The five digits set
    // above just hold "hh:mm", as in 09:05. The timer is a child of the clock and ends with it.
    sl_ShowTimer();
    auto* timer = new QTimer(m_pClock);
    connect(timer, &QTimer::timeout, this, &CDlgDebugTool::sl_ShowTimer);
    timer->start(1000);
}

void CDlgDebugTool::sl_ShowTimer()
{
    m_pClock->display(QTime::currentTime().toString(QStringLiteral("hh:mm")));
}

void CDlgDebugTool::initWeekButtons()
{
    static const char* const keys[7] = {"/sunday",   "/monday", "/tuesday", "/wednesday",
                                        "/thursday", "/friday", "/saturday"};
    for (int i = 0; i < 7; ++i) {
        auto* button = new QPushButton(uiText(QString::fromLatin1(keys[i])));
        button->setFixedWidth(40);
        button->setFixedHeight(18);
        // The row is narrower than seven buttons: small captions keep apart.
        QFont small = button->font();
        small.setPixelSize(11);
        button->setFont(small);
        button->setFlat(true);
        button->setEnabled(false);
        m_dayButtons[i] = button;
        m_pDayLayout->addWidget(button);
        m_pDayLayout->addSpacing(0);
    }
    // QDate and QLocale both number the days from 1 for Monday to 7 for Sunday, so the name is
    // right although the captions above start with Sunday.
    const QDate today = QDate::currentDate();
    markToday(QLocale::system().dayName(today.dayOfWeek(), QLocale::LongFormat));
}

void CDlgDebugTool::markToday(const QString& dayName)
{
    // A day is found by the last character of its name, which has to equal the whole caption of a
    // button: "星期三" gives "三" and marks the button with that caption. An empty name marks none.
    const QString mark = dayName.right(1);
    for (QPushButton* button : m_dayButtons) {
        if (!button)
            continue;
        QPalette palette = button->palette();
        const bool today = !mark.isEmpty() && button->text() == mark;
        palette.setColor(QPalette::Button, today ? QColor(0x00, 0x00, 0xFF) : QColor(Qt::white));
        palette.setColor(QPalette::ButtonText, Qt::black);
        button->setPalette(palette);
        // Most styles leave the background of a flat button unpainted, so today's button must not
        // be flat if its colour is to show.
        button->setFlat(!today);
    }
}

void CDlgDebugTool::initCodeTable()
{
    m_pCodeTable->setColumnCount(2);
    m_pCodeTable->setHorizontalHeaderLabels({uiText(QStringLiteral("/serial_number")), uiText(QStringLiteral("/command"))});
    m_pCodeTable->setColumnWidth(0, 30);
    m_pCodeTable->setColumnWidth(1, 210);
    m_pCodeTable->verticalHeader()->setDefaultSectionSize(33);
    m_pCodeTable->verticalHeader()->hide();
    m_pCodeTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pCodeTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells are not written back, so they are not editable.
    m_pCodeTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_pCodeTable, &QTableWidget::cellClicked, this, &CDlgDebugTool::sl_showSelectedCode);
    connect(m_pCodeTable, &QTableWidget::cellChanged, this, &CDlgDebugTool::sl_updateCode);
    // The signals are connected before the rows are loaded, so each setItem of a load also reaches
    // sl_updateCode. With no database path nothing is loaded and the table shows its headers only.
    if (!g_dbPath.isEmpty())
        loadSavedCodes();
    setTableMenuPolicy();
    m_pCodeTable->show();
}

void CDlgDebugTool::setTableMenuPolicy()
{
    m_pCodeTable->setContextMenuPolicy(Qt::CustomContextMenu);
}

bool CDlgDebugTool::loadSavedCodes()
{
    QList<CSavedCodeStore::Row> rows;
    // On failure the table is left as it was, with the rows of the last good load.
    if (!CSavedCodeStore::load(&rows))
        return false;
    m_pCodeTable->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        // The number shown is the position, not the key: rows with ids 3 and 7 read 1 and 2.
        // Deleting goes by the id kept under kIdRole; once the first row is gone, the other reads
        // 1 and still has id 7.
        QTableWidgetItem* number = readOnlyItem(QString::number(r + 1));
        number->setData(kIdRole, rows.at(r).id);
        m_pCodeTable->setItem(r, 0, number);
        m_pCodeTable->setItem(r, 1, readOnlyItem(rows.at(r).text));
        m_pCodeTable->setRowHeight(r, 33);
    }
    return true;
}

void CDlgDebugTool::sl_showSelectedCode(int row, int /*column*/)
{
    const QTableWidgetItem* item = m_pCodeTable->item(row, 1);
    if (item)
        m_pCodeEdit->setText(item->text());
}

void CDlgDebugTool::sl_saveCode()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    const QString text = m_pCodeEdit->text();
    const bool saved = CSavedCodeStore::save(text);
    if (!saved) {
        reportFailure(uiText(QStringLiteral("/msg_command_not_saved")));
        return;
    }
    // The list is read back rather than extended by a row, so the new row also carries its stored
    // id and can be deleted.
    loadSavedCodes();
}

void CDlgDebugTool::sl_updateCode(int /*row*/, int /*column*/)
{
}

void CDlgDebugTool::sl_sendCode()
{
    sendCommand(m_pCodeEdit->text());
}

void CDlgDebugTool::sendCommand(const QString& text)
{
    // Every send of the console starts here.
    if (CLockNotice::refuseWhenLocked(this))
        return;
    // size() counts UTF-16 units, so a surrogate pair counts as two. A text that is too long is
    // only logged, while foreign characters are shown to the operator; in both cases no part of
    // the command is sent.
    if (text.size() > kMaxCommandLength) {
        qDebug("Console command of %d characters refused: longer than %d", int(text.size()), kMaxCommandLength);
        return;
    }
    // The link sends one byte per character: a character beyond Latin-1
    // would reach the device as another byte.
    const QString foreign = charactersBeyondLatin1(text);
    if (!foreign.isEmpty()) {
        CModalSeam::warning(this, uiText(QStringLiteral("/msg_send_command")),
                            uiText(QStringLiteral("/msg_command_not_latin1"))
                                .arg(foreign));
        return;
    }
    // The generic lambda fits whichever manager type oneLink passes, as long as it has sendText57.
    // An empty text passes the checks above and gets here too.
    CLinks::oneLink([&](auto& mgr) { mgr.sendText57(text); });
}

void CDlgDebugTool::sl_clearTextBrowser()
{
    m_pRecvBrowser->clearReceived();
}

void CDlgDebugTool::showMenu(const QPoint& pos)
{
    // Delete acts on the row the operator chose: the one under the pointer,
    // or from the keyboard the selected one. The cell Qt makes current when
    // the table takes the focus is no choice.
    int row = -1;
    if (m_bMenuByKeyboard) {
        const QModelIndexList selected = m_pCodeTable->selectionModel()->selectedRows();
        row = selected.isEmpty() ? -1 : selected.first().row();
    } else {
        // rowAt returns -1 below the last row. The menu still opens then, but with a null id, on
        // which sl_deleteRow does nothing.
        row = m_pCodeTable->rowAt(pos.y());
    }
    m_bMenuByKeyboard = false;
    const QTableWidgetItem* number = row >= 0 ? m_pCodeTable->item(row, 0) : nullptr;
    // The id is kept rather than the row, because popup returns at once and a reload while the
    // menu is open may move the rows.
    m_menuRowId = number ? number->data(kIdRole) : QVariant();
    if (number && m_menuRowId.isNull())
        qWarning("Saved command in row %d has no id and cannot be deleted", row + 1);
    if (m_pMenu)
        m_pMenu->deleteLater();
    m_pMenu = new QMenu(m_pCodeTable);
    QAction* remove = m_pMenu->addAction(QStringLiteral("删除"));
    connect(remove, &QAction::triggered, this, &CDlgDebugTool::sl_deleteRow);
    m_pMenu->popup(QCursor::pos());
}

void CDlgDebugTool::sl_deleteRow()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    // Once: a second trigger of the same menu deletes nothing more.
    const QVariant id = m_menuRowId;
    // Cleared before the removal, so after a failed one the row has to be chosen again from a new
    // menu. A refusal by the lock returns earlier and keeps the id.
    m_menuRowId = QVariant();
    if (id.isNull())
        return;
    const bool done = CSavedCodeStore::remove(id);
    if (!done) {
        reportFailure(uiText(QStringLiteral("/msg_command_not_deleted")));
        return;
    }
    loadSavedCodes();
    // The row that moved into the deleted one's place was not chosen.
    m_pCodeTable->selectionModel()->clear();
}

bool CDlgDebugTool::sl_updatedata()
{
    const bool done = CSavedCodeStore::renumber();
    if (!done) {
        reportFailure(uiText(QStringLiteral("/msg_commands_not_renumbered")));
        return false;
    }
    // Read again so that column 0 holds the ids the store has now; sl_deleteRow passes them back
    // to it as keys.
    loadSavedCodes();
    return true;
}

void CDlgDebugTool::appendText(const QString& text)
{
    m_pRecvBrowser->appendChunk(text);
}

QString CDlgDebugTool::receivedText() const
{
    return m_pRecvBrowser->receivedText();
}

void CDlgDebugTool::appendReceived(const QByteArray& chunk)
{
    // Passes on the bytes up to the first zero byte, or the whole chunk when it has none: for 'O',
    // 'K', 0, 'A' the length is 2. The limit by size() keeps the search inside the chunk.
    m_pRecvBrowser->appendReceived(chunk.constData(), int(qstrnlen(chunk.constData(), uint(chunk.size()))));
}

void CDlgDebugTool::sl_setCursor()
{
    QTextCursor cursor = m_pRecvBrowser->textCursor();
    // Hidden, the cursor at the end stays there as text comes in; laying
    // the text out waits until the box is shown and scrolls to its end.
    if (cursor.atEnd() && !m_pRecvBrowser->isVisible())
        return;
    // Runs at each change of the text, so an operator who moved the cursor is brought back to the
    // end by the next data. Setting the cursor changes no text and does not call this slot again.
    cursor.movePosition(QTextCursor::End);
    m_pRecvBrowser->setTextCursor(cursor);
}

// Save, delete and renumber come here when the store reports failure and then return without a
// reload, so the table keeps the rows it showed before.
void CDlgDebugTool::reportFailure(const QString& text)
{
    CModalSeam::warning(this, uiText(QStringLiteral("/msg_saved_commands")), CDataBaseProject::explainFailure(text));
}
