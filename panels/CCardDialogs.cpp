/*
 * Supplies the card dialogs with their port lists, names, common rows and button boxes, and with
 * the checks made before a command is sent. Ports, card types and names are read afresh from the
 * input and output managers on each call, and a missing manager yields an empty list, type 0 or
 * the bare port number. The layout helpers size the combo boxes in two steps: a fixed size first,
 * then a widening to fit the entries, so portRow has to come before fillLists.
 */
#include "panels/CCardDialogs.h"

#include "viewbase/CLockNotice.h"
#include "panels/CCardCodes.h"
#include "project/CInputMgr.h"
#include "project/CModalSeam.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/globals.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// Port numbers start at 1 and run on across absent cards: if only card 1 is present, the list is 9
// to 16.
QList<int> portsOfPresentCards(const QList<int>& cardTypes)
{
    QList<int> ports;
    // Only whole cards count: with 20 ports there are 2 cards, and ports 17 to 20 are not offered.
    const int cards = g_nPorts >= 8 ? g_nPorts / 8 : 0;
    for (int card = 0; card < cards; ++card) {
        if (cardTypes.value(card, 0) == 0)
            continue;
        for (int k = 1; k <= 8; ++k)
            ports << 8 * card + k;
    }
    return ports;
}

// The width a text takes when drawn, from one layout of it: its advance and
// the ink its first and last glyphs put outside it, and a pixel for the
// rounding of the glyphs' boxes.
int drawnWidth(const QFontMetricsF& fm, const QString& text)
{
    // front() and back() below need at least one character.
    if (text.isEmpty())
        return 0;
    // A negative bearing means that the glyph's ink reaches beyond its advance; only those parts
    // add to the width, hence the clamping to 0.
    const qreal outside = qMax(qreal(0), -fm.leftBearing(text.front())) + qMax(qreal(0), -fm.rightBearing(text.back()));
    return qCeil(fm.horizontalAdvance(text) + outside) + 1;
}

} // namespace

QList<int> CCardDialogs::inputPorts()
{
    return g_inputMgr ? portsOfPresentCards(g_inputMgr->m_inCardTypes) : QList<int>();
}

QList<int> CCardDialogs::outputPorts()
{
    return g_outPutMgr ? portsOfPresentCards(g_outPutMgr->m_outCardTypes) : QList<int>();
}

int CCardDialogs::inputCardType(int port)
{
    return g_inputMgr ? CCardCodes::cardType(g_inputMgr->m_inCardTypes, port) : 0;
}

int CCardDialogs::outputCardType(int port)
{
    return g_outPutMgr ? CCardCodes::cardType(g_outPutMgr->m_outCardTypes, port) : 0;
}

QString CCardDialogs::inputName(int port)
{
    // value() is used rather than operator[], which would insert an entry for an unknown port.
    const QTreeWidgetItem* item = g_inputMgr ? g_inputMgr->m_itemOfPort.value(port, nullptr) : nullptr;
    return item ? item->text(0) : QString::number(port);
}

QString CCardDialogs::outputName(int port)
{
    const COutPutPort* record = g_outPutMgr ? g_outPutMgr->outPortOfTile(port) : nullptr;
    return record ? record->m_strName : QString::number(port);
}

// Appends without clearing, so a second call on the same lists would repeat the ports. Both lists
// grow in step, which is what lets an index found in one be used in the other.
void CCardDialogs::fillLists(QComboBox* names, QComboBox* numbers, const QList<int>& ports, bool output)
{
    for (int port : ports) {
        names->addItem(output ? outputName(port) : inputName(port));
        numbers->addItem(QString::number(port));
    }
    // Comes after the loop because the width is measured from the entries just added.
    fitWidth(names, entryTexts(names));
    fitWidth(numbers, entryTexts(numbers));
}

QStringList CCardDialogs::entryTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Relies on setFixedWidth also setting the minimum width: that is how the current fixed width is
// read, and why a later call with shorter texts changes nothing.
void CCardDialogs::fitWidth(QComboBox* combo, const QStringList& texts)
{
    const QFontMetricsF fm(combo->font());
    int widest = 0;
    for (const QString& text : texts)
        widest = qMax(widest, drawnWidth(fm, text));
    // What the frame and the arrow take, and the pixel the style keeps
    // clear on each side of the text.
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.frame = combo->hasFrame();
    // A nominal rectangle, not the widget's geometry, as only the difference between it and the
    // edit field matters.
    opt.rect = QRect(0, 0, qMax(combo->minimumWidth(), 200), qMax(combo->minimumHeight(), 20));
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    // If the style leaves a field of 170 in the 200 wide rectangle, a widest text of 80 needs 80 +
    // 30 + 2 = 112, so a list fixed at 100 grows to 112.
    const int needed = widest + opt.rect.width() - field.width() + 2;
    if (needed > combo->minimumWidth())
        combo->setFixedWidth(needed);
}

void CCardDialogs::fixSize(QComboBox* combo, int width, int height)
{
    combo->setFixedSize(width, height);
    // Of fixed size, the list needs no size hint from its entries: the policy
    // that measures none of them (no entry has an icon).
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

// The match must be exact: Qt's default for findText is exact too, but a looser one such as
// "contains" could return port 10 for port 1.
int CCardDialogs::indexOfPort(const QComboBox* numbers, int port)
{
    return numbers->findText(QString::number(port), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// Plain text keeps a label containing markup characters from being rendered as rich text.
QLabel* CCardDialogs::fixedLabel(const QString& text, int width, int height, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    const QFontMetrics fm(label->font());
    label->setFixedSize(qMax(width, fm.horizontalAdvance(text) + 2 * label->margin()), height);
    return label;
}

// Resets both lists to their base widths, which would undo an earlier widening by fillLists. The
// row is returned without a parent, so the caller has to put it into a layout.
QHBoxLayout* CCardDialogs::portRow(const QString& nameText, QComboBox* names, const QString& numberText,
                                   QComboBox* numbers, QWidget* parent)
{
    fixSize(names, 100, 20);
    fixSize(numbers, 60, 20);
    auto* row = new QHBoxLayout;
    row->addWidget(fixedLabel(nameText, 60, 20, parent));
    row->addWidget(names);
    row->addStretch();
    row->addWidget(fixedLabel(numberText, 60, 20, parent));
    row->addWidget(numbers);
    return row;
}

// The box takes over row, which must not yet belong to another widget; the buttons become children
// of the box through it.
QGroupBox* CCardDialogs::closeButtonBox(QWidget* dialog, QPushButton* ok, QPushButton* cancel, QHBoxLayout* row)
{
    auto* box = new QGroupBox(dialog);
    box->setLayout(row);
    row->addStretch();
    row->addWidget(ok);
    row->addStretch();
    row->addWidget(cancel);
    row->addStretch();
    // Qt runs slots in the order they were connected, so a handler the caller attached to ok
    // before this call runs before the dialog closes, and one attached later runs after.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QWidget::close);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    return box;
}

// keys must come in empty: the buttons are appended to it and then placed by index from 0. Entry i
// belongs to entry i of CCardCodes::osdKeys(), which gives a caller the code for each button.
QGroupBox* CCardDialogs::osdBox(QWidget* parent, QList<QPushButton*>* keys)
{
    auto* box = new QGroupBox(uiText(QStringLiteral("/osdmenu")), parent);
    for (const CCardCodes::OsdKey& key : CCardCodes::osdKeys())
        *keys << new QPushButton(uiText(QLatin1String(key.labelKey)), box);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(keys->at(0));
    top->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(keys->at(2));
    middle->addStretch();
    middle->addWidget(keys->at(3));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(keys->at(1));
    bottom->addStretch();
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addLayout(bottom);
    return box;
}

bool CCardDialogs::maySend(QWidget* dialog)
{
    // refuseWhenLocked answers true when it refuses, hence the negation.
    return !CLockNotice::refuseWhenLocked(dialog);
}

// Both ends are allowed: with a maximum of 23, the values 0 and 23 pass, while -1 and 24 bring up
// the warning.
bool CCardDialogs::checkValue(QWidget* dialog, int value, int maximum)
{
    if (value >= 0 && value <= maximum)
        return true;
    // The chained arg calls fill the lowest-numbered placeholder first, so the text's first one
    // takes the value and the second the maximum.
    CModalSeam::warning(dialog, uiText(QStringLiteral("/msg_card_settings")),
                        uiText(QStringLiteral("/msg_card_value_out_of_range")).arg(value).arg(maximum));
    return false;
}
