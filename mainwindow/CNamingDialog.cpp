/*
 * Lays out a prompt, a name field and two buttons, and decides whether the entered name is free.
 * The constructor does not connect the field to checkName(); that call, like the list of names in
 * use from namedItems(), is left to the derived class.
 */
#include "mainwindow/CNamingDialog.h"

#include "viewbase/CDialogKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

CNamingDialog::CNamingDialog(const QString& title, const QString& ok, const QString& cancel, const QString& prompt,
                             QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent)
{
    setWindowTitle(title);
    m_pOkButton = new QPushButton(ok, this);
    m_pCancelButton = new QPushButton(cancel, this);
    m_pLineEdit = new QLineEdit(this);
    m_pLabel = new QLabel(prompt, this);
    m_pLabel->setTextFormat(Qt::PlainText);

    m_pButtonLayout = new QHBoxLayout;
    m_pButtonLayout->addWidget(m_pOkButton);
    m_pButtonLayout->addWidget(m_pCancelButton);
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->addWidget(m_pLabel);
    m_pLayout->addWidget(m_pLineEdit);
    m_pLayout->addLayout(m_pButtonLayout);

    setFixedWidth(200);
    m_pLineEdit->setFixedHeight(30);
    // An empty field is no name. checkName() cannot be asked here, as namedItems() is pure virtual
    // while this constructor runs.
    m_pOkButton->setEnabled(false);
    if (flags)
        setWindowFlags(flags);
    // Typing starts in the name field; Return takes the name once OK is
    // enabled, and closes the dialog on a focused Cancel.
    CDialogKeys::set(this, m_pOkButton, {m_pCancelButton});
    m_pLineEdit->setFocus();

    connect(m_pOkButton, &QPushButton::clicked, this, &QDialog::accept);
}

CNamingDialog::~CNamingDialog() = default;

// OK is switched off first, so each early return leaves it off. With an item "Hall" in the list,
// "Hall" is refused and "hall" is accepted.
void CNamingDialog::checkName()
{
    m_pOkButton->setEnabled(false);
    const QString text = m_pLineEdit->text();
    if (text.isEmpty())
        return;
    for (const QTreeWidgetItem* item : namedItems())
        if (item && item->text(0) == text)
            return;
    // Taken only past both tests; a refused text leaves the previous accepted name in place.
    m_strName = text;
    m_pOkButton->setEnabled(true);
}
