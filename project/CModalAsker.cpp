/*
 * Turns each modal question into one Question value and hands it to a single handler, so callers
 * need no dialog code. Each public call fills the fields its kind needs, passes the value through
 * ask and keeps at most one field of the Reply. The handler is shared by the whole program and has
 * to be set before the first question that needs a real answer.
 */
#include "project/CModalAsker.h"

#include <QDebug>

namespace {

CModalAsker::Handler& handler()
{
    static CModalAsker::Handler h;
    return h;
}

} // namespace

void CModalAsker::setHandler(Handler h)
{
    handler() = std::move(h);
}

bool CModalAsker::hasHandler()
{
    return bool(handler());
}

CModalAsker::Reply CModalAsker::ask(const Question& question)
{
    if (handler())
        return handler()(question);
    qDebug() << "no one answers the question" << question.title << question.text;
    // A default Reply has NoButton and an empty path, so getOpenFileName's caller sees the same as
    // after a cancelled picker.
    return Reply();
}

namespace {

CModalAsker::Question box(CModalAsker::Kind kind, QWidget* parent, const QString& title, const QString& text)
{
    CModalAsker::Question q;
    q.kind = kind;
    q.parent = parent;
    q.title = title;
    q.text = text;
    return q;
}

}  // namespace

int CModalAsker::information(QWidget* parent, const QString& title, const QString& text, int buttons,
                             int defaultButton)
{
    Question q = box(Information, parent, title, text);
    q.buttons = buttons;
    q.defaultButton = defaultButton;
    return ask(q).button;
}

int CModalAsker::warning(QWidget* parent, const QString& title, const QString& text, int buttons,
                         int defaultButton)
{
    Question q = box(Warning, parent, title, text);
    q.buttons = buttons;
    q.defaultButton = defaultButton;
    return ask(q).button;
}

void CModalAsker::notice(Kind kind, QWidget* parent, const QString& title, const QString& text,
                         const QString& buttonText)
{
    Question q = box(kind, parent, title, text);
    // Ok is the Question's default and has to be cleared, since note asks for the one button of
    // buttonText instead.
    q.buttons = NoButton;
    q.note = true;
    q.buttonText = buttonText;
    ask(q);
}

QString CModalAsker::getOpenFileName(QWidget* parent, const QString& title, const QString& dir,
                                     const QString& filter)
{
    Question q;
    q.kind = OpenFile;
    q.parent = parent;
    q.title = title;
    q.dir = dir;
    q.filter = filter;
    return ask(q).path;
}
