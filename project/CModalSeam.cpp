/*
 * Shows the program's modal dialogs, or lets one shared handler answer in their place. While a
 * handler is set, a call packs its arguments into a Request and unpacks the Answer, and no dialog
 * is built; otherwise a Qt dialog runs and the call waits until it closes. The five standard box
 * calls differ only in their kind and default arguments and meet in message. The models' questions
 * arrive in answerModel, which install registers with CModalAsker, and go on through the same
 * public calls, so one handler covers both.
 */
#include "project/CModalSeam.h"

#include "viewbase/CDialogKeys.h"
#include "project/CModalAsker.h"
#include "project/globals.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>

namespace {

// A model's question, asked as the views ask theirs.
CModalAsker::Reply answerModel(const CModalAsker::Question& q)
{
    // After a note this goes back untouched, with no button and no path, because notice returns
    // nothing.
    CModalAsker::Reply reply;
    if (q.kind == CModalAsker::OpenFile) {
        reply.path = CModalSeam::getOpenFileName(q.parent, q.title, q.dir, q.filter);
        return reply;
    }
    // The plain casts work because CModalAsker's Button values equal Qt's, such as Ok at 0x400. A
    // value added there has to keep to that.
    const auto buttons = QMessageBox::StandardButtons(q.buttons);
    const auto defaultButton = QMessageBox::StandardButton(q.defaultButton);
    switch (q.kind) {
    case CModalAsker::Warning:
        if (q.note)
            CModalSeam::notice(CModalSeam::Warning, q.parent, q.title, q.text, q.buttonText);
        else
            reply.button = CModalSeam::warning(q.parent, q.title, q.text, buttons, defaultButton);
        break;
    case CModalAsker::Critical:
        if (q.note)
            CModalSeam::notice(CModalSeam::Critical, q.parent, q.title, q.text, q.buttonText);
        else
            reply.button = CModalSeam::critical(q.parent, q.title, q.text, buttons, defaultButton);
        break;
    default:
        if (q.note)
            CModalSeam::notice(CModalSeam::Information, q.parent, q.title, q.text, q.buttonText);
        else
            reply.button = CModalSeam::information(q.parent, q.title, q.text, buttons, defaultButton);
        break;
    }
    return reply;
}

// The standard keys speak the interface's language; where the text file
// lacks one, Qt's own word stays.
void nameStandardKeys(QMessageBox& box)
{
    const QList<QPair<QMessageBox::StandardButton, QString>> keys = {
        {QMessageBox::Ok, uiText(QStringLiteral("/box_ok"))},
        {QMessageBox::Yes, uiText(QStringLiteral("/box_yes"))},
        {QMessageBox::No, uiText(QStringLiteral("/box_no"))},
        {QMessageBox::Cancel, uiText(QStringLiteral("/box_cancel"))},
    };
    for (const auto& key : keys) {
        // button() gives null for a key the box does not have, so this renames only keys that
        // setStandardButtons has already added. A missing or empty text leaves the key alone.
        if (QAbstractButton* button = box.button(key.first); button && !key.second.isEmpty())
            button->setText(key.second);
    }
}

} // namespace

CModalSeam::Handler& CModalSeam::handler()
{
    static Handler h;
    return h;
}

void CModalSeam::install()
{
    CModalAsker::setHandler(&answerModel);
}

void CModalSeam::setHandler(Handler h)
{
    // A test that sets only its own handler also needs the models' questions to arrive here. The
    // link stays when the handler is emptied, and the models then get the real dialogs.
    install();
    handler() = std::move(h);
}

bool CModalSeam::hasHandler()
{
    return bool(handler());
}

QMessageBox::StandardButton CModalSeam::message(Kind kind, QWidget* parent, const QString& title,
                                                const QString& text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    // The Request has no field for the parent, so a handler cannot tell which window asked.
    if (handler()) {
        Request r;
        r.kind = kind;
        r.title = title;
        r.text = text;
        r.buttons = buttons;
        r.defaultButton = defaultButton;
        // The button is passed on as the handler gave it, whether or not it is among those
        // offered.
        return handler()(r).button;
    }
    // Built by hand so that every text shows as plain text.
    QMessageBox box(parent);
    switch (kind) {
    case Warning: box.setIcon(QMessageBox::Warning); break;
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Plain: break;
    default: box.setIcon(QMessageBox::Information); break;
    }
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // The buttons have to exist before the next two calls: nameStandardKeys looks them up by
    // value, and setDefaultButton ignores one the box does not hold.
    box.setStandardButtons(buttons);
    nameStandardKeys(box);
    box.setDefaultButton(defaultButton);
    // Where no default is named, Return presses no answer but a focused
    // No or Cancel; a box of one button keeps it as the default.
    if (defaultButton == QMessageBox::NoButton && box.buttons().size() > 1)
        CDialogKeys::set(&box, nullptr, {qobject_cast<QPushButton*>(box.button(QMessageBox::No)),
                                         qobject_cast<QPushButton*>(box.button(QMessageBox::Cancel))});
    box.exec();
    // Closing the box without pressing a key counts as QMessageBox's escape button: Ok where it is
    // the only one, No in a box of Yes and No.
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton CModalSeam::information(QWidget* parent, const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    return message(Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton CModalSeam::warning(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    return message(Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton CModalSeam::critical(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return message(Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton CModalSeam::question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return message(Question, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton CModalSeam::plain(QWidget* parent, const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    return message(Plain, parent, title, text, buttons, defaultButton);
}

void CModalSeam::notice(Kind kind, QWidget* parent, const QString& title, const QString& text,
                        const QString& buttonText)
{
    if (handler()) {
        Request r;
        r.kind = kind;
        r.title = title;
        r.text = text;
        // Clears the Request's default of Ok, so that the entry in choices is the only button the
        // handler sees.
        r.buttons = QMessageBox::NoButton;
        r.choices = QStringList{buttonText};
        handler()(r);
        return;
    }
    QMessageBox box(parent);
    switch (kind) {
    case Warning: box.setIcon(QMessageBox::Warning); break;
    case Critical: box.setIcon(QMessageBox::Critical); break;
    // Question and Plain have no case here and get the information icon, unlike in message.
    default: box.setIcon(QMessageBox::Information); break;
    }
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QPushButton* button = box.addButton(buttonText, QMessageBox::AcceptRole);
    box.setDefaultButton(button);
    // The one button answers Escape as well as Return, so every way out of the box ends the same,
    // and the caller needs no result.
    box.setEscapeButton(button);
    box.exec();
}

int CModalSeam::choice(QWidget* parent, const QString& title, const QString& informativeText,
                       const QStringList& buttons)
{
    if (handler()) {
        Request r;
        r.kind = Choice;
        r.title = title;
        r.text = informativeText;
        r.choices = buttons;
        return handler()(r).choice;
    }
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(informativeText);
    // QMessageBox's text format leaves the informative label rich.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    QList<QPushButton*> added;
    for (int i = 0; i < buttons.size(); ++i) {
        // A lone button accepts; the last one rejects only when another stands before it. Two
        // texts give accept and reject, three give accept, accept and reject.
        const bool last = i == buttons.size() - 1 && i > 0;
        added << box.addButton(buttons[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    }
    // An empty list has no last element to take. QMessageBox then adds an OK button of its own,
    // and the result is -1 because that button is not in added.
    if (!added.isEmpty())
        box.setEscapeButton(added.last());
    box.exec();
    // The index is looked up in added, which keeps the caller's order, because the platform may
    // lay the buttons out by role in another order.
    return added.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
}

QString CModalSeam::getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                            const QString& text, bool* ok)
{
    if (handler()) {
        Request r;
        r.kind = Text;
        r.title = title;
        r.text = label;
        r.echo = echo;
        r.value = text;
        const Answer a = handler()(r);
        if (ok)
            *ok = a.ok;
        // A handler that fills text but leaves ok at its default of false counts as cancelled, and
        // its text is dropped.
        return a.ok ? a.text : QString();
    }
    // Built by hand so that the label shows as plain text.
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(echo);
    dialog.setTextValue(text);
    // Inside this if statement ok names the key's text and hides the bool pointer; after it, ok is
    // the parameter again.
    if (const QString ok = uiText(QStringLiteral("/box_ok")); !ok.isEmpty())
        dialog.setOkButtonText(ok);
    if (const QString cancel = uiText(QStringLiteral("/box_cancel")); !cancel.isEmpty())
        dialog.setCancelButtonText(cancel);
    // The lookup comes after setLabelText, as the dialog may have no label before that call.
    if (auto* shown = dialog.findChild<QLabel*>())
        shown->setTextFormat(Qt::PlainText);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    // An accepted dialog can also give an empty text, so only *ok tells a cancel from an empty
    // entry.
    return accepted ? dialog.textValue() : QString();
}

QString CModalSeam::getOpenFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter)
{
    if (handler()) {
        Request r;
        r.kind = OpenFile;
        r.title = title;
        // The starting folder travels in value, while the chosen path comes back in the Answer's
        // text.
        r.value = dir;
        r.filter = filter;
        const Answer a = handler()(r);
        return a.ok ? a.text : QString();
    }
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

QString CModalSeam::getSaveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter)
{
    if (handler()) {
        Request r;
        r.kind = SaveFile;
        r.title = title;
        r.value = dir;
        r.filter = filter;
        // The handler's path is returned directly, without the question about replacing an
        // existing file that Qt's save dialog asks.
        const Answer a = handler()(r);
        return a.ok ? a.text : QString();
    }
    return QFileDialog::getSaveFileName(parent, title, dir, filter);
}

QColor CModalSeam::getColor(const QColor& initial, QWidget* parent, const QString& title)
{
    if (handler()) {
        Request r;
        r.kind = Color;
        r.title = title;
        r.color = initial;
        const Answer a = handler()(r);
        // Cancelling gives the same invalid colour as QColorDialog::getColor, so callers can test
        // isValid() either way.
        return a.ok ? a.color : QColor();
    }
    return QColorDialog::getColor(initial, parent, title);
}

QFont CModalSeam::getFont(bool* ok, const QFont& initial, QWidget* parent, const QString& title)
{
    if (handler()) {
        Request r;
        r.kind = Font;
        r.title = title;
        r.font = initial;
        const Answer a = handler()(r);
        // ok may be null, which QFontDialog::getFont accepts as well.
        if (ok)
            *ok = a.ok;
        return a.ok ? a.font : initial;
    }
    return QFontDialog::getFont(ok, initial, parent, title);
}
