#ifndef CMODALASKER_H
#define CMODALASKER_H

#include <QString>

#include <functional>

class QWidget;

// The modal questions the models ask (a warning, a note, a file to open).
// The view layer answers them: it installs a handler where the program is
// assembled (CModalSeam, which shows the real dialog or a test's scripted
// answer). Without a handler a question is answered with nothing and leaves
// a debug line. The parent is the dialog that asks, passed on untouched.
class CModalAsker
{
public:
    enum Kind { Information, Warning, Critical, OpenFile };

    // The message box's standard buttons, by their values.
    enum Button : int { NoButton = 0x00000000, Ok = 0x00000400 };

    struct Question
    {
        Kind kind = Information;
        QWidget* parent = nullptr;
        QString title;
        QString text;         // message, or the title's label of a file picker
        int buttons = Ok;     // Button values or-ed
        int defaultButton = NoButton;
        bool note = false;    // one button of buttonText instead of the buttons
        QString buttonText;
        QString dir;          // file picker: the starting folder
        QString filter;       // file picker: the filter
    };

    struct Reply
    {
        int button = NoButton;
        QString path;  // file picker: empty when cancelled
    };

    using Handler = std::function<Reply(const Question&)>;

    static void setHandler(Handler handler);
    static bool hasHandler();

    static int information(QWidget* parent, const QString& title, const QString& text, int buttons = Ok,
                           int defaultButton = NoButton);
    static int warning(QWidget* parent, const QString& title, const QString& text, int buttons = Ok,
                       int defaultButton = NoButton);
    // A box of the kind with one button of the given text.
    static void notice(Kind kind, QWidget* parent, const QString& title, const QString& text,
                       const QString& buttonText);
    // Empty path when cancelled.
    static QString getOpenFileName(QWidget* parent, const QString& title, const QString& dir = QString(),
                                   const QString& filter = QString());

private:
    static Reply ask(const Question& question);
};

#endif
