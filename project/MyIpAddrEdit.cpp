/*
 * Joins four octet fields into one address entry. The constructor chains the fields through
 * m_pNext, which they use to pass the focus on, and connects their signals to two slots that emit
 * the whole address. settext() and typing both lead to textchanged(), but only typing leads to
 * textedited().
 */
#include "project/MyIpAddrEdit.h"

#include "project/MyIpPartLineEdit.h"

#include <QLabel>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

MyIpAddrEdit::MyIpAddrEdit(QWidget* parent) : QWidget(parent)
{
    m_pIpPart1 = new MyIpPartLineEdit(this);
    m_pIpPart2 = new MyIpPartLineEdit(this);
    m_pIpPart3 = new MyIpPartLineEdit(this);
    m_pIpPart4 = new MyIpPartLineEdit(this);

    m_pDot1 = new QLabel(this);
    m_pDot2 = new QLabel(this);
    m_pDot3 = new QLabel(this);

    m_pIpPart1->setGeometry(QRect(0, 0, 30, 20));
    m_pIpPart2->setGeometry(QRect(30, 0, 30, 20));
    m_pIpPart3->setGeometry(QRect(60, 0, 30, 20));
    m_pIpPart4->setGeometry(QRect(90, 0, 30, 20));

    // Each dot is centred on the border of two fields, 27 to 33 around 30. The labels are created
    // after the fields, so they lie above them and stay visible.
    const QRect dots[] = {QRect(27, 1, 6, 18), QRect(57, 1, 6, 18), QRect(87, 1, 6, 18)};
    QLabel* labels[] = {m_pDot1, m_pDot2, m_pDot3};
    for (int i = 0; i < 3; ++i) {
        labels[i]->setText(QStringLiteral(" ."));
        labels[i]->setAlignment(Qt::AlignCenter);
        labels[i]->setGeometry(dots[i]);
    }

    QWidget::setTabOrder(m_pIpPart1, m_pIpPart2);
    QWidget::setTabOrder(m_pIpPart2, m_pIpPart3);
    QWidget::setTabOrder(m_pIpPart3, m_pIpPart4);

    m_pIpPart1->m_pNext = m_pIpPart2;
    m_pIpPart2->m_pNext = m_pIpPart3;
    // The fourth field keeps a null m_pNext, which ends the chain.
    m_pIpPart3->m_pNext = m_pIpPart4;

    for (MyIpPartLineEdit* part : {m_pIpPart1, m_pIpPart2, m_pIpPart3, m_pIpPart4}) {
        connect(part, &QLineEdit::textChanged, this, &MyIpAddrEdit::textchangedslot);
        connect(part, &QLineEdit::textEdited, this, &MyIpAddrEdit::texteditedslot);
    }
}

MyIpAddrEdit::~MyIpAddrEdit() = default;

QString MyIpAddrEdit::text() const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(m_pIpPart1->text(), m_pIpPart2->text(), m_pIpPart3->text(), m_pIpPart4->text());
}

void MyIpAddrEdit::settext(const QString& text)
{
    static const QRegularExpression address(
        QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)"));
    QRegularExpressionValidator validator(address);
    QString copy = text;
    int pos = 0;

    QStringList parts = {QString(), QString(), QString(), QString()};
    if (validator.validate(copy, pos) == QValidator::Acceptable)
        parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);

    m_pIpPart1->setText(parts.value(0));
    m_pIpPart2->setText(parts.value(1));
    m_pIpPart3->setText(parts.value(2));
    m_pIpPart4->setText(parts.value(3));
}

void MyIpAddrEdit::setPartsStyleSheet(const QString& styleSheet)
{
    for (MyIpPartLineEdit* part : {m_pIpPart1, m_pIpPart2, m_pIpPart3, m_pIpPart4})
        part->setStyleSheet(styleSheet);
}

void MyIpAddrEdit::textchangedslot(const QString&)
{
    emit textchanged(text());
}

void MyIpAddrEdit::texteditedslot(const QString&)
{
    emit textedited(text());
}
