/*
 * Lets one column of an item view be edited as a command text and stores the result as hex. An
 * accepted text goes into the edited cell as hex codes and, unchanged, into the text column of the
 * same row; a rejected one leaves both cells alone. hexToText turns such hex back into characters.
 */
#include "panels/CLineItemDelegate.h"

#include <QLineEdit>
#include <QPainter>
#include <QStringList>

CLineItemDelegate::CLineItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

CLineItemDelegate::~CLineItemDelegate() = default;

void CLineItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Draws the centred text and nothing else: the base class is not called, so selection and
    // focus are not painted here.
    painter->drawText(option.rect, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
}

QWidget* CLineItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    // Returning no editor is what makes the other columns read-only in the view.
    if (index.column() != kEditColumn)
        return nullptr;
    auto* edit = new QLineEdit(parent);
    edit->setFixedSize(option.rect.width(), option.rect.height());
    return edit;
}

void CLineItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (index.column() != kEditColumn)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(index.data(Qt::EditRole).toString());
}

// Accepts a kind, a dot, an input, 'V', an output and an optional final dot. "AV.3V12." has the
// kind "AV"; without the last dot the rest is "3V12", giving input 3 and output 12. The kind is
// case-sensitive.
bool CLineItemDelegate::isAcceptedCommand(const QString& text)
{
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    static const QStringList kinds = {QStringLiteral("AV"), QStringLiteral("V"), QStringLiteral("A"),
                                      QStringLiteral("Rs232"), QStringLiteral("IR")};
    if (!kinds.contains(text.left(dot)))
        return false;
    QString rest = text;
    if (rest.endsWith(QLatin1Char('.')))
        rest.chop(1);
    rest = rest.mid(dot + 1);
    const int v = rest.indexOf(QLatin1Char('V'));
    if (v <= 0)
        return false;
    // toInt gives 0 for empty or non-numeric text, so "V.5V" fails the range check below.
    const int input = rest.left(v).toInt();
    const int output = rest.mid(v + 1).toInt();
    return input >= 1 && input <= 1000 && output >= 1 && output <= 1000;
}

void CLineItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (index.column() != kEditColumn || !model)
        return;
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit)
        return;
    const QString text = edit->text();
    // Also covers an editor closed with the stored hex still in it: hex has no dot, so the cell
    // keeps its value.
    if (!isAcceptedCommand(text))
        return;
    model->setData(index, textToHex(text), Qt::EditRole);
    model->setData(model->index(index.row(), kTextColumn), text, Qt::EditRole);
}

void CLineItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex& /*index*/) const
{
    editor->setGeometry(option.rect);
}

// "V.1" becomes "56 2E 31". The extra zero turns a null character into "00"; other characters
// below 0x10 give a single digit.
QString CLineItemDelegate::textToHex(const QString& text)
{
    QString result;
    for (const QChar c : text) {
        if (c.unicode() == 0)
            result += QLatin1Char('0');
        result += QString::number(c.unicode(), 16);
        result += QLatin1Char(' ');
    }
    result.chop(1);
    return result.toUpper();
}

QString CLineItemDelegate::hexToText(const QString& hex)
{
    QString result;
    QString group;
    // Takes the low byte of a group as signed: "41" gives 'A', while "B0" is -80 and becomes
    // U+FFB0. An unreadable or empty group, as between two spaces, gives a null character.
    auto flush = [&] {
        bool ok = false;
        const uint value = group.toUInt(&ok, 16);
        const auto byte = static_cast<qint8>(static_cast<quint8>(ok ? value & 0xFF : 0));
        result += QChar(static_cast<ushort>(static_cast<qint16>(byte)));
        group.clear();
    };
    for (const QChar c : hex) {
        if (c == QLatin1Char(' '))
            flush();
        else
            group += c;
    }
    if (!group.isEmpty())
        flush();
    return result;
}
