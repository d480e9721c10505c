/*
 * Asks for a changeover name by giving CNamingDialog its texts and the list of existing items, and
 * has each edit of the field checked again.
 */
#include "mainwindow/CDlgChangoverRname.h"

#include "project/CChangoverMgr.h"
#include "project/globals.h"

#include <QLineEdit>
#include <QPushButton>

CDlgChangoverRname::CDlgChangoverRname(QWidget* parent)
    : CNamingDialog(tr("新建切换关系"), tr("确定"), tr("取消"), tr("请输入新的名字"), parent)
{
    connect(m_pCancelButton, &QAbstractButton::clicked, this, &CDlgChangoverRname::sl_cancel);
    connect(m_pLineEdit, &QLineEdit::textChanged, this, &CDlgChangoverRname::sl_textchange);
}

CDlgChangoverRname::~CDlgChangoverRname() = default;

const QList<QTreeWidgetItem*>& CDlgChangoverRname::namedItems() const
{
    // The manager's own list by reference, so g_changoverMgr must exist when this is called.
    return g_changoverMgr->m_items;
}

void CDlgChangoverRname::sl_cancel()
{
    reject();
}

void CDlgChangoverRname::sl_textchange()
{
    checkName();
}
