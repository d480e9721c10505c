/*
 * The lock checks and modal dialogs behind the wall's and the strip's edits; the dialog functions
 * do not look at the lock themselves, so a caller asks refused() before it opens one.
 */
#include "wall/CScreenEdits.h"

#include "viewbase/CLockNotice.h"
#include "project/CScreenState.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/globals.h"
#include "wall/CDlgScrToolBox.h"
#include "wall/CDlgSetColor.h"
#include "wall/CDlgSetText.h"

#include <QMouseEvent>

bool CScreenEdits::refused(QWidget* parent)
{
    return CLockNotice::refuseWhenLocked(parent);
}

bool CScreenEdits::refusedSelecting(QWidget* view, const QMouseEvent* event)
{
    if (!CScreenState::instance()->isLocked())
        return false;
    if (event->type() == QEvent::MouseButtonPress && event->button() != Qt::RightButton)
        CLockNotice::showLockedNotice(view);
    return true;
}

QString CScreenEdits::askName()
{
    // The mode is shared with other users of this dialog, such as the strip's renumbering, which
    // sets 3, so it is set before each use.
    g_outPutMgr->m_nToolBoxMode = 1;
    CDlgScrToolBox dialog(nullptr);
    if (dialog.exec() == 0)
        return QString();
    return dialog.m_strName;
}

bool CScreenEdits::askColor(const QColor& current, QColor* chosen)
{
    CDlgSetColor dialog(nullptr);
    dialog.setColor(current.red(), current.green(), current.blue());
    if (dialog.exec() == 0)
        return false;
    *chosen = dialog.color();
    return true;
}

bool CScreenEdits::editText(COutPutPort* first, const QList<COutPutPort*>& records, bool rename)
{
    CDlgSetText dialog(first->m_pTextFormat, first->m_strName);
    dialog.exec();
    // An empty text ends the edit before a record is touched.
    if (dialog.m_strText.isEmpty())
        return false;
    for (COutPutPort* record : records)
        dialog.applyTo(record, rename);
    return true;
}
