#ifndef MYIPADDREDIT_H
#define MYIPADDREDIT_H

#include <QWidget>

class MyIpPartLineEdit;
class QLabel;

// An IPv4 address entry: four octet fields, 30 by 20 pixels each, with dots
// between them; fixed geometries, no layout.
class MyIpAddrEdit : public QWidget
{
    Q_OBJECT

public:
    explicit MyIpAddrEdit(QWidget* parent = nullptr);
    ~MyIpAddrEdit() override;

    // "a.b.c.d" from the four fields; an empty field gives an empty part.
    QString text() const;
    // Fills the fields from a dotted address; anything else empties them all.
    void settext(const QString& text);
    void setPartsStyleSheet(const QString& styleSheet);

    MyIpPartLineEdit* m_pIpPart1 = nullptr;
    MyIpPartLineEdit* m_pIpPart2 = nullptr;
    MyIpPartLineEdit* m_pIpPart3 = nullptr;
    MyIpPartLineEdit* m_pIpPart4 = nullptr;
    QLabel* m_pDot1 = nullptr;
    QLabel* m_pDot2 = nullptr;
    QLabel* m_pDot3 = nullptr;

signals:
    void textchanged(const QString& text);
    void textedited(const QString& text);

private slots:
    void textchangedslot(const QString& text);
    void texteditedslot(const QString& text);
};

#endif
