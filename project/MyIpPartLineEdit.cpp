/*
 * Edits one octet and hands the focus to the next field when the octet is complete or a dot is
 * typed. Typing "192." would otherwise move twice, so text_edited() marks the next field before
 * moving, and that field's keyPressEvent() lets one dot pass without moving.
 */
#include "project/MyIpPartLineEdit.h"

#include <QIntValidator>
#include <QKeyEvent>

namespace {

// 0 to 255 where a digit that takes the octet past 255 is refused outright
// (QIntValidator lets it stand as intermediate input).
class OctetValidator : public QIntValidator
{
public:
    explicit OctetValidator(QObject* parent) : QIntValidator(0, 255, parent) {}

    State validate(QString& input, int& pos) const override
    {
        const State state = QIntValidator::validate(input, pos);
        // Empty input stays intermediate, so the field can be cleared.
        if (state == Intermediate && !input.isEmpty()) {
            bool ok = false;
            const int value = input.toInt(&ok, 10);
            if (ok && value > top())
                return Invalid;
        }
        return state;
    }
};

} // namespace

MyIpPartLineEdit::MyIpPartLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(3);
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setValidator(new OctetValidator(this));
    // textEdited comes only from user edits, so filling the field by setText() does not move the
    // focus.
    connect(this, &QLineEdit::textEdited, this, &MyIpPartLineEdit::text_edited);
}

MyIpPartLineEdit::~MyIpPartLineEdit() = default;

void MyIpPartLineEdit::moveToNext()
{
    if (!m_pNext)
        return;
    // focusInEvent() recognises an automatic move by this reason and then keeps the mark.
    m_pNext->setFocus(Qt::OtherFocusReason);
    m_pNext->selectAll();
}

void MyIpPartLineEdit::text_edited(const QString& text)
{
    QString copy = text;
    int pos = 0;
    const OctetValidator octet(nullptr);
    if (octet.validate(copy, pos) != QValidator::Acceptable || text.size() < 2)
        return;
    // Two digits of 26 or more cannot take a third one without exceeding 255.
    if (text.size() == 3 || text.toInt() >= 26) {
        if (m_pNext)
            m_pNext->m_bDotClosesPrevious = true;
        moveToNext();
    }
}

void MyIpPartLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Copied and cleared on every key, so the mark covers only the first key after the move.
    const bool closesPrevious = m_bDotClosesPrevious;
    m_bDotClosesPrevious = false;
    if (event->key() == Qt::Key_Period && m_pNext && !closesPrevious)
        moveToNext();
    // The validator refuses the dot itself.
    QLineEdit::keyPressEvent(event);
}

void MyIpPartLineEdit::focusInEvent(QFocusEvent* event)
{
    // Arriving by mouse or Tab drops the mark, so a dot typed then moves on as usual.
    if (event->reason() != Qt::OtherFocusReason)
        m_bDotClosesPrevious = false;
    selectAll();
    QLineEdit::focusInEvent(event);
}
