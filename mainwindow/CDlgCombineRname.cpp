#include "mainwindow/CDlgCombineRname.h"

#include "project/CCombineMgr.h"
#include "project/globals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

CDlgCombineRname::CDlgCombineRname(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(uiText("/wintitle_mode"));
    m_pOkButton = new QPushButton(uiText("/sure_mode"), this);
    m_pCancelButton = new QPushButton(uiText("/cancel_mode"), this);
    m_pLineEdit = new QLineEdit(this);
    m_pLabel = new QLabel(uiText("/please_input_new"), this);
    m_pLabel->setTextFormat(Qt::PlainText);

    m_pButtonLayout = new QHBoxLayout;
    m_pButtonLayout->addStretch();
    m_pButtonLayout->addWidget(m_pOkButton);
    m_pButtonLayout->addWidget(m_pCancelButton);
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->addWidget(m_pLabel);
    m_pLayout->addWidget(m_pLineEdit);
    m_pLayout->addLayout(m_pButtonLayout);

    setFixedWidth(200);
    m_pLineEdit->setFixedHeight(30);
    m_pOkButton->setEnabled(false);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    // Typing starts in the name field; Return takes the name once OK is enabled.
    m_pOkButton->setDefault(true);
    m_pCancelButton->setAutoDefault(false);
    m_pLineEdit->setFocus();

    connect(m_pOkButton, SIGNAL(clicked()), this, SLOT(accept()));
    connect(m_pCancelButton, SIGNAL(clicked()), this, SLOT(sl_cancel()));
    connect(m_pLineEdit, SIGNAL(textChanged(QString)), this, SLOT(sl_setName()));
}

CDlgCombineRname::~CDlgCombineRname() = default;

void CDlgCombineRname::sl_setName()
{
    m_pOkButton->setEnabled(false);
    const QString text = m_pLineEdit->text();
    if (text.isEmpty())
        return;
    for (const QTreeWidgetItem* item : qAsConst(g_combineMgr->m_items))
        if (item && item->text(0) == text)
            return;
    m_strName = text;
    m_pOkButton->setEnabled(true);
}

void CDlgCombineRname::sl_cancel()
{
    close();
}
