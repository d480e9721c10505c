#ifndef CSCREENEDITS_H
#define CSCREENEDITS_H

#include <QColor>
#include <QList>
#include <QString>

class COutPutPort;
class QMouseEvent;
class QWidget;

// The edits the wall's and the monitor strip's context menus share: the
// refusal while the screen is locked, the name, the colour and the font;
// and the lock's rule for selecting tiles and windows.
class CScreenEdits
{
public:
    // True (after telling the operator) while the screen is locked.
    static bool refused(QWidget* parent);
    // A press or double-click on the wall or the strip while the screen is
    // locked selects nothing: true then. A press is told with the locked
    // notice, as Select All is; a right press is left to the context menu,
    // which tells it, and a double-click to its first press.
    static bool refusedSelecting(QWidget* view, const QMouseEvent* event);
    // A name from the name dialog; empty when none was given.
    static QString askName();
    // The colour dialog, opened at current; false when it was cancelled.
    static bool askColor(const QColor& current, QColor* chosen);
    // The text dialog, opened at the first record's font and name: the font
    // goes to every record (and the name too with rename). False when the
    // dialog gave no text.
    static bool editText(COutPutPort* first, const QList<COutPutPort*>& records, bool rename);
};

#endif
