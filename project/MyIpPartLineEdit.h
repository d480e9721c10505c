#ifndef MYIPPARTLINEEDIT_H
#define MYIPPARTLINEEDIT_H

#include <QLineEdit>

// One octet of an IPv4 address entry: up to three digits, 0 to 255. A complete
// octet or a typed dot moves the focus on to m_pNext.
class MyIpPartLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit MyIpPartLineEdit(QWidget* parent = nullptr);
    ~MyIpPartLineEdit() override;

    // The octet that follows; null for the last one.
    MyIpPartLineEdit* m_pNext = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private slots:
    void text_edited(const QString& text);

private:
    void moveToNext();

    // Set when the previous octet moved on by itself: the dot typed next only
    // closes that octet and does not move on again.
    bool m_bDotClosesPrevious = false;
};

#endif
