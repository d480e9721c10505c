#ifndef CDIALOGKEYS_H
#define CDIALOGKEYS_H

#include <QList>
#include <QObject>
#include <QPointer>

#include <initializer_list>

class QLineEdit;
class QPushButton;
class QWidget;

// Which key Return presses in a window. The default key is the window's one
// default button: Return anywhere in the window presses it while it is
// enabled. A key that closes without acting (Cancel, Exit, Close) takes
// Return itself while it has the focus. No other key is a default one.
class CDialogKeys : public QObject
{
    Q_OBJECT

public:
    // Call once the window's keys exist: a key made later is not covered.
    // defaultKey may be null (no default key).
    static void set(QWidget* window, QPushButton* defaultKey, std::initializer_list<QPushButton*> closingKeys);
    // A refused entry: the field takes the focus with its text selected, so
    // the next keys replace it and Return presses nothing else.
    static void retype(QLineEdit* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CDialogKeys(QWidget* window);

    QWidget* m_pWindow = nullptr;
    QPointer<QPushButton> m_pDefaultKey;
    QList<QPushButton*> m_closingKeys;
};

#endif
