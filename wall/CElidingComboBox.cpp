#include "wall/CElidingComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// The room of the face's text: the edit field less the pixel the style keeps
// clear on each side.
QRect textRoom(const QComboBox* box, const QStyleOptionComboBox& opt)
{
    return box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).adjusted(1, 0, -1, 0);
}

} // namespace

CElidingComboBox::CElidingComboBox(QWidget* parent) : QComboBox(parent)
{
}

QString CElidingComboBox::shownText() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textRoom(this, opt).width());
}

void CElidingComboBox::paintEvent(QPaintEvent* event)
{
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    opt.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
