#include "CDlgChangePassword.h"

#include "CDataBaseProject.h"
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

const QString kGood = QStringLiteral("background:#FFF");
const QString kBad = QStringLiteral("background:#C00");

QLineEdit* passwordField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

// The first row's cup_pwd, empty when the table has no row. False when the
// table cannot be read.
bool readStoredPassword(CDataBaseProject& db, QString* stored)
{
    stored->clear();
    if (!db.isOpen() || !db.m_pQuery)
        return false;
    if (!db.m_pQuery->exec(QStringLiteral("SELECT cup_pwd FROM CUnlockPassword"))) {
        qWarning("Unlock password cannot be read: %s", qUtf8Printable(db.m_pQuery->lastError().text()));
        return false;
    }
    if (db.m_pQuery->next())
        *stored = db.m_pQuery->value(0).toString();
    db.m_pQuery->finish();
    return true;
}

bool matchesStored(CDataBaseProject& db, const QString& password)
{
    QString stored;
    return readStoredPassword(db, &stored) && CUnlockPassword::verify(password, stored);
}

// Every row gets the hash; a table without a row gets row 1. One transaction.
bool storePassword(CDataBaseProject& db, const QString& password)
{
    if (!db.transaction())
        return false;
    CDataBaseProject::Query* q = db.m_pQuery;
    const QString hashed = CUnlockPassword::hash(password);
    bool ok = q->prepare(QStringLiteral("UPDATE CUnlockPassword SET cup_pwd = ?"));
    if (ok) {
        q->addBindValue(hashed);
        ok = q->exec();
    }
    if (ok && q->numRowsAffected() == 0) {
        ok = q->prepare(QStringLiteral("INSERT INTO CUnlockPassword (cup_ID, cup_pwd) VALUES (?, ?)"));
        if (ok) {
            q->addBindValue(1);
            q->addBindValue(hashed);
            ok = q->exec();
        }
    }
    if (!ok) {
        qWarning("Unlock password not changed: %s", qUtf8Printable(q->lastError().text()));
        q->finish();
        db.rollback();
        return false;
    }
    q->finish();
    if (!db.commit()) {
        db.rollback();
        return false;
    }
    return true;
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

    m_pNewPassword->setEnabled(false);
    m_pSurePassword->setEnabled(false);
    m_pOkButton->setEnabled(false);

    connect(m_pOldPassword, &QLineEdit::textChanged, this, &CDlgChangePassword::sl_checkOldPassword);
    connect(m_pSurePassword, &QLineEdit::textChanged, this, &CDlgChangePassword::sl_checkNewPassword);
    connect(m_pOkButton, &QPushButton::clicked, this, &CDlgChangePassword::sl_saveNewPassword);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

void CDlgChangePassword::showOldPasswordResult(bool ok)
{
    if (ok) {
        m_pOldPassword->setStyleSheet(kGood);
        m_pNewPassword->setEnabled(true);
        m_pSurePassword->setEnabled(true);
    } else {
        m_pOldPassword->setStyleSheet(kBad);
        m_pOldPassword->setFocus();
        m_pOkButton->setEnabled(false);
        m_pNewPassword->setEnabled(false);
        m_pSurePassword->setEnabled(false);
    }
}

void CDlgChangePassword::sl_checkOldPassword()
{
    bool ok = false;
    {
        CDataBaseProject db(g_dbPath);
        ok = matchesStored(db, m_pOldPassword->text());
    }
    showOldPasswordResult(ok);
}

bool CDlgChangePassword::sl_checkNewPassword()
{
    const QString typed = m_pNewPassword->text();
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
    if (!sl_checkNewPassword() || m_pNewPassword->text().isEmpty())
        return;

    bool oldOk = false;
    bool stored = false;
    {
        CDataBaseProject db(g_dbPath);
        oldOk = matchesStored(db, m_pOldPassword->text());
        if (oldOk)
            stored = storePassword(db, m_pSurePassword->text());
    }
    if (!oldOk) {
        showOldPasswordResult(false);
        return;
    }
    if (!stored) {
        CModalSeam::warning(this, QString(), tr("密码修改失败"), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }

    // Each clear runs the field checks again, on a connection of their own.
    m_pOldPassword->clear();
    m_pNewPassword->clear();
    m_pSurePassword->clear();
    done(1);
    CModalSeam::information(nullptr, QString(), tr("密码修改成功"), QMessageBox::Yes, QMessageBox::Yes);
}
