/*
 * Asks for a mode name by giving CNamingDialog its texts and the list of existing mode items, and
 * has each edit of the field checked again.
 */
#include "mainwindow/CDlgCombineRname.h"

#include "project/CCombineMgr.h"
#include "project/globals.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

CDlgCombineRname::CDlgCombineRname(QWidget* parent)
    : CNamingDialog(uiText("/wintitle_mode"), uiText("/sure_mode"), uiText("/cancel_mode"),
                    uiText("/please_input_new"), parent, Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    // A stretch in front pushes the buttons to the right.
    m_pButtonLayout->insertStretch(0);

    connect(m_pCancelButton, &QAbstractButton::clicked, this, &CDlgCombineRname::sl_cancel);
    connect(m_pLineEdit, &QLineEdit::textChanged, this, &CDlgCombineRname::sl_setName);
}

CDlgCombineRname::~CDlgCombineRname() = default;

const QList<QTreeWidgetItem*>& CDlgCombineRname::namedItems() const
{
    return g_combineMgr->m_items;
}

void CDlgCombineRname::sl_setName()
{
    checkName();
}

void CDlgCombineRname::sl_cancel()
{
    // Closing a visible QDialog rejects it, so exec() returns Rejected.
    close();
}
