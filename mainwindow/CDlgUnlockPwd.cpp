#include "CDlgUnlockPwd.h"

#include "CDataBaseProject.h"
#include "CMainWindow.h"
#include "CModalSeam.h"
#include "CUnlockPassword.h"
#include "globals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QVBoxLayout>

namespace {

// Row 1's cup_pwd; empty when there is no such row or it cannot be read.
QString readRowOne(CDataBaseProject& db)
{
    QString stored;
    if (!db.isOpen() || !db.m_pQuery)
        return stored;
    CDataBaseProject::Query* q = db.m_pQuery;
    if (!q->prepare(QStringLiteral("SELECT cup_pwd FROM CUnlockPassword WHERE cup_ID = ?")))
        return stored;
    q->addBindValue(1);
    if (!q->exec()) {
        qWarning("Unlock password cannot be read: %s", qUtf8Printable(q->lastError().text()));
        return stored;
    }
    if (q->next())
        stored = q->value(0).toString();
    q->finish();
    return stored;
}

void rewriteRowOne(CDataBaseProject& db, const QString& password)
{
    CDataBaseProject::Query* q = db.m_pQuery;
    if (!q->prepare(QStringLiteral("UPDATE CUnlockPassword SET cup_pwd = ? WHERE cup_ID = ?")))
        return;
    q->addBindValue(CUnlockPassword::hash(password));
    q->addBindValue(1);
    if (!q->exec())
        qWarning("Unlock password not rewritten as a hash: %s", qUtf8Printable(q->lastError().text()));
    q->finish();
}

} // namespace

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
}

void CDlgUnlockPwd::sl_okClicked()
{
    const QString typed = m_pPassword->text();
    if (typed.isEmpty())
        return;

    bool ok = false;
    {
        CDataBaseProject db(g_dbPath);
        bool rewrite = false;
        ok = db.isOpen() && CUnlockPassword::verify(typed, readRowOne(db), &rewrite);
        if (ok && rewrite)
            rewriteRowOne(db, typed);
    }

    if (!ok) {
        CModalSeam::information(this, uiText(QStringLiteral("/unlock_note")),
                                uiText(QStringLiteral("/password_is_error")), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    if (g_mainWindow)
        g_mainWindow->m_bLocked = false;
    m_pPassword->clear();
    close();
}

void CDlgUnlockPwd::sl_cancelClicked()
{
    close();
}
