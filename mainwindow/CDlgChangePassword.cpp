/*
 * Replaces the unlock password through three hidden-text fields whose contents decide what is
 * enabled. Typing a current password opens the new-password fields, and editing the confirmation
 * compares the pair and decides on OK. Only OK has the current password checked by
 * CUnlockPasswordStore, and the new one is stored after that check passes or when no password is
 * set. A refusal or a failed write leaves the dialog open, while success empties the fields,
 * closes it and then reports. Both showing and hiding empty the fields.
 */
#include "mainwindow/CDlgChangePassword.h"

#include "viewbase/CDialogKeys.h"

#include "project/CDataBaseProject.h"
#include "project/CModalSeam.h"
#include "project/CPasswordBackoff.h"
#include "project/CUnlockPasswordStore.h"
#include "project/globals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kGood = QStringLiteral("background:#FFF");
const QString kBad = QStringLiteral("background:#C00");

QLineEdit* passwordField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

} // namespace

CDlgChangePassword::CDlgChangePassword(QWidget* parent)
    : QDialog(parent)
{
    m_pOldPassword = passwordField(this);
    m_pNewPassword = passwordField(this);
    m_pSurePassword = passwordField(this);
    m_pOkButton = new QPushButton(uiText(QStringLiteral("/sure_to_change")), this);
    auto* cancel = new QPushButton(uiText(QStringLiteral("/cancel_password")), this);

    auto* layout = new QVBoxLayout(this);
    const QList<QPair<QString, QLineEdit*>> rows = {
        {QStringLiteral("/old_password"), m_pOldPassword},
        {QStringLiteral("/new_password"), m_pNewPassword},
        {QStringLiteral("/sure_password"), m_pSurePassword},
    };
    for (const auto& row : rows) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(uiText(row.first), this);
        label->setTextFormat(Qt::PlainText);
        line->addWidget(label);
        line->addWidget(row.second);
        layout->addLayout(line);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pOkButton);
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Closed until sl_checkOldPassword opens them; showEvent runs it on each showing, so a project
    // without a password starts with both fields open.
    m_pNewPassword->setEnabled(false);
    m_pSurePassword->setEnabled(false);
    m_pOkButton->setEnabled(false);

    connect(m_pOldPassword, &QLineEdit::textChanged, this, &CDlgChangePassword::sl_checkOldPassword);
    connect(m_pSurePassword, &QLineEdit::textChanged, this, &CDlgChangePassword::sl_checkNewPassword);
    connect(m_pOkButton, &QPushButton::clicked, this, &CDlgChangePassword::sl_saveNewPassword);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    // No key is the default, so Return in a field changes nothing; a focused
    // Cancel takes Return itself.
    CDialogKeys::set(this, nullptr, {cancel});
}

void CDlgChangePassword::clearFields()
{
    // setText, not clear(): it drops the field's undo history too.
    for (QLineEdit* field : {m_pOldPassword, m_pNewPassword, m_pSurePassword}) {
        field->setText(QString());
        // After the text, because emptying the confirmation runs sl_checkNewPassword, which
        // colours that field again.
        field->setStyleSheet(QString());
    }
}

void CDlgChangePassword::showEvent(QShowEvent* event)
{
    // Whoever opens the dialog gives the current password afresh.
    clearFields();
    // Called directly because emptying a field that is already empty emits no textChanged, and
    // whether a password is set may have changed since the last showing.
    sl_checkOldPassword();
    m_pOldPassword->setFocus();
    QDialog::showEvent(event);
}

void CDlgChangePassword::hideEvent(QHideEvent* event)
{
    // Cancel, the close button and a lock all hide it: nothing typed stays.
    clearFields();
    QDialog::hideEvent(event);
}

// Runs when the store answers Wrong. The new password and its confirmation keep their text, so the
// next non-empty entry in the current-password field reopens them, and OK too if they still match.
void CDlgChangePassword::refuseOldPassword()
{
    m_pOldPassword->setStyleSheet(kBad);
    m_pOkButton->setEnabled(false);
    m_pNewPassword->setEnabled(false);
    m_pSurePassword->setEnabled(false);
    // After the disabling, which passes a focused OK's focus on to Cancel.
    CDialogKeys::retype(m_pOldPassword);
}

void CDlgChangePassword::sl_checkOldPassword()
{
    // The red mark of a refused attempt goes with the next edit.
    m_pOldPassword->setStyleSheet(QString());
    // Only an empty field looks at the database (no hash): without a
    // password there is no current one to give.
    const bool open = !m_pOldPassword->text().isEmpty() || !CUnlockPasswordStore::isProjectPasswordSet();
    m_pNewPassword->setEnabled(open);
    m_pSurePassword->setEnabled(open);
    const QString typed = m_pNewPassword->text();
    // The pair may have been typed before the current password was changed, so OK is worked out
    // again here: with "ab" in both fields, emptying the current password disables OK and typing
    // in it enables OK again.
    m_pOkButton->setEnabled(open && !typed.isEmpty() && typed == m_pSurePassword->text());
}

bool CDlgChangePassword::sl_checkNewPassword()
{
    const QString typed = m_pNewPassword->text();
    // Two empty fields count as equal: they turn white and the result is true, though OK stays
    // disabled. Callers must test for an empty password themselves.
    const bool equal = typed == m_pSurePassword->text();
    const QString& look = equal ? kGood : kBad;
    m_pNewPassword->setStyleSheet(look);
    m_pSurePassword->setStyleSheet(look);
    // An empty new password is never offered for saving.
    m_pOkButton->setEnabled(equal && !typed.isEmpty() && m_pNewPassword->isEnabled());
    return equal;
}

void CDlgChangePassword::sl_saveNewPassword()
{
    // An edit of the new-password field alone runs no check, so the pair is compared once more
    // before anything is stored.
    if (!sl_checkNewPassword() || m_pNewPassword->text().isEmpty() || !m_pNewPassword->isEnabled())
        return;

    QString stored;
    bool ok = CUnlockPasswordStore::readProjectPassword(&stored);
    // An empty stored password means that none is set, so the attempt is skipped. A failed read
    // also skips it, but leaves ok false, so nothing is written and the warning below appears.
    if (ok && !stored.isEmpty()) {
        switch (CUnlockPasswordStore::attempt(m_pOldPassword->text())) {
        case CUnlockPasswordStore::Waiting:
            CPasswordBackoff::showWaitNote(this);
            return;
        case CUnlockPasswordStore::Wrong:
            refuseOldPassword();
            return;
        case CUnlockPasswordStore::Right:
            break;
        }
    }
    if (ok)
        ok = CUnlockPasswordStore::setProjectPassword(m_pSurePassword->text());
    if (!ok) {
        CModalSeam::warning(this, uiText(QStringLiteral("/msg_change_password")),
                            CDataBaseProject::explainFailure(uiText(QStringLiteral("/msg_password_not_changed"))),
                            QMessageBox::Ok, QMessageBox::Ok);
        // The dialog stays open with its entries, so OK can be pressed again.
        return;
    }

    // Each clear runs the field checks again.
    clearFields();
    done(1);
    // The dialog is hidden by now, so the message has no parent.
    CModalSeam::information(nullptr, QString(), tr("密码修改成功"), QMessageBox::Yes, QMessageBox::Yes);
}
