/*
 * Prompts for the unlock password and releases the screen lock when the store accepts it. OK
 * passes the typed text, along with what the main window was locked with, to the password store,
 * whose answer leads to a wait note, another try or the unlock. A refused entry leaves the dialog
 * open.
 */
#include "mainwindow/CDlgUnlockPwd.h"

#include "viewbase/CDialogKeys.h"

#include "viewbase/CLockNotice.h"
#include "mainwindow/CMainWindow.h"
#include "project/CPasswordBackoff.h"
#include "project/CUnlockPasswordStore.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgUnlockPwd::CDlgUnlockPwd(QWidget* parent)
    : QDialog(parent)
{
    m_pLabel = new QLabel(uiText(QStringLiteral("/unlock_password")), this);
    m_pLabel->setTextFormat(Qt::PlainText);
    m_pPassword = new QLineEdit(this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pOkButton = new QPushButton(uiText(QStringLiteral("/lock_sure")), this);
    m_pCancelButton = new QPushButton(uiText(QStringLiteral("/lock_cancel")), this);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(m_pLabel);
    fieldRow->addWidget(m_pPassword);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_pOkButton);
    buttonRow->addWidget(m_pCancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fieldRow);
    layout->addLayout(buttonRow);

    connect(m_pOkButton, &QPushButton::clicked, this, &CDlgUnlockPwd::sl_okClicked);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CDlgUnlockPwd::sl_cancelClicked);
    // No key is the default, so Return in the field checks nothing; a
    // focused Cancel takes Return itself.
    CDialogKeys::set(this, nullptr, {m_pCancelButton});
}

void CDlgUnlockPwd::showEvent(QShowEvent* event)
{
    m_pPassword->setText(QString());
    // Focus is set at each showing, because the same dialog object can be shown again after a
    // button was last in use.
    m_pPassword->setFocus();
    QDialog::showEvent(event);
}

void CDlgUnlockPwd::hideEvent(QHideEvent* event)
{
    m_pPassword->setText(QString());
    QDialog::hideEvent(event);
}

void CDlgUnlockPwd::sl_okClicked()
{
    const QString typed = m_pPassword->text();
    // An empty field does not count as an attempt: the store is not asked and no message appears.
    if (typed.isEmpty())
        return;

    switch (CUnlockPasswordStore::attempt(typed, g_mainWindow ? g_mainWindow->lockedWith() : QString())) {
    case CUnlockPasswordStore::Waiting:
        // The typed text stays in the field here, so OK can be pressed again after the wait.
        CPasswordBackoff::showWaitNote(this);
        return;
    case CUnlockPasswordStore::Wrong:
        CLockNotice::showWrongPassword(this);
        CDialogKeys::retype(m_pPassword);
        return;
    case CUnlockPasswordStore::Right:
        break;
    }
    if (g_mainWindow)
        g_mainWindow->unlock();
    // Closing hides the dialog, so hideEvent also wipes the accepted password from the field.
    close();
}

void CDlgUnlockPwd::sl_cancelClicked()
{
    close();
}
