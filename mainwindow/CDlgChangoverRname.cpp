#include "mainwindow/CDlgChangoverRname.h"

#include "project/CChangoverMgr.h"
#include "project/globals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

CDlgChangoverRname::CDlgChangoverRname(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("新建切换关系"));
    m_pOkButton = new QPushButton(tr("确定"), this);
    m_pCancelButton = new QPushButton(tr("取消"), this);
    m_pLabel = new QLabel(tr("请输入新的名字"), this);
    m_pLabel->setTextFormat(Qt::PlainText);
    m_pLineEdit = new QLineEdit(this);
    m_pLineEdit->setFixedHeight(30);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pOkButton);
    buttons->addWidget(m_pCancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pLabel);
    layout->addWidget(m_pLineEdit);
    layout->addLayout(buttons);
    setFixedWidth(200);
    m_pOkButton->setEnabled(false);
    // Typing starts in the name field; Return takes the name once OK is enabled.
    m_pOkButton->setDefault(true);
    m_pCancelButton->setAutoDefault(false);
    m_pLineEdit->setFocus();

    connect(m_pCancelButton, SIGNAL(clicked()), this, SLOT(sl_cancel()));
    connect(m_pOkButton, SIGNAL(clicked()), this, SLOT(accept()));
    connect(m_pLineEdit, SIGNAL(textChanged(QString)), this, SLOT(sl_textchange()));
}

CDlgChangoverRname::~CDlgChangoverRname()
{
    delete m_pOkButton;
    delete m_pCancelButton;
    delete m_pLabel;
    delete m_pLineEdit;
}

void CDlgChangoverRname::sl_cancel()
{
    reject();
}

void CDlgChangoverRname::sl_textchange()
{
    m_pOkButton->setEnabled(false);
    const QString text = m_pLineEdit->text();
    if (text.isEmpty())
        return;
    for (const QTreeWidgetItem* item : g_changoverMgr->m_items) {
        if (item && item->text(0) == text)
            return;
    }
    m_strName = text;
    m_pOkButton->setEnabled(true);
}
