#ifndef CMODALSEAM_H
#define CMODALSEAM_H

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Every modal question of the program goes through here. By default the real
// Qt dialog is shown; a test installs a handler that answers instead. The
// models ask theirs through CModalAsker, which this answers once installed.
class CModalSeam
{
public:
    // Plain: a message box without icon.
    enum Kind { Information, Warning, Critical, Question, Text, OpenFile, SaveFile, Color, Font, Choice, Plain };

    struct Request
    {
        Kind kind = Information;
        QString title;
        QString text;  // message, or the label of a text, file or colour picker
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QString value;   // initial text, or the starting folder of a file picker
        QString filter;  // file pickers
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        QColor color;
        QFont font;
        QStringList choices;  // Choice: the buttons, accept role first
    };

    struct Answer
    {
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        bool ok = false;  // pickers: false means cancelled
        QString text;     // text and file pickers
        QColor color;
        QFont font;
        int choice = -1;  // Choice: index of the pressed button
    };

    using Handler = std::function<Answer(const Request&)>;

    // Answers the models' questions (CModalAsker) from here on; where the
    // program is assembled. setHandler installs it too.
    static void install();
    // Installs the answering handler; an empty one brings back the real dialogs.
    static void setHandler(Handler handler);
    static bool hasHandler();

    static QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton question(
        QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // A box without icon, as a message box is when nothing sets one.
    static QMessageBox::StandardButton plain(QWidget* parent, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // An Information, Warning or Critical box with one button of the given
    // text (the handler finds it in choices).
    static void notice(Kind kind, QWidget* parent, const QString& title, const QString& text,
                       const QString& buttonText);
    // A box with the informative text and buttons of the given texts: the first
    // accepts, the last rejects (also on Escape and the window's close button).
    // Returns the index of the pressed button.
    static int choice(QWidget* parent, const QString& title, const QString& informativeText,
                      const QStringList& buttons);
    // Empty text with *ok false when cancelled.
    static QString getText(QWidget* parent, const QString& title, const QString& label,
                           QLineEdit::EchoMode echo = QLineEdit::Normal, const QString& text = QString(),
                           bool* ok = nullptr);
    // Empty path when cancelled.
    static QString getOpenFileName(QWidget* parent, const QString& title, const QString& dir = QString(),
                                   const QString& filter = QString());
    static QString getSaveFileName(QWidget* parent, const QString& title, const QString& dir = QString(),
                                   const QString& filter = QString());
    // An invalid colour when cancelled.
    static QColor getColor(const QColor& initial, QWidget* parent, const QString& title);
    // The initial font with *ok false when cancelled.
    static QFont getFont(bool* ok, const QFont& initial, QWidget* parent, const QString& title);

private:
    static QMessageBox::StandardButton message(Kind kind, QWidget* parent, const QString& title,
                                               const QString& text, QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton);
    static Handler& handler();
};

#endif
