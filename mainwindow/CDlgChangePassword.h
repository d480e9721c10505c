#ifndef CDLGCHANGEPASSWORD_H
#define CDLGCHANGEPASSWORD_H

#include <QDialog>

class QLineEdit;
class QPushButton;

// Changes the project's unlock password after the current one is given. The
// new password is stored only as a salted hash, in every row of
// CUnlockPassword.
class CDlgChangePassword : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgChangePassword(QWidget* parent = nullptr);

    QLineEdit* m_pOldPassword = nullptr;
    QLineEdit* m_pNewPassword = nullptr;
    QLineEdit* m_pSurePassword = nullptr;
    QPushButton* m_pOkButton = nullptr;

public slots:
    // Checks the current-password field against the stored password and
    // enables the two new-password fields when it matches.
    void sl_checkOldPassword();
    // Whether the new password equals its confirmation; colours both fields
    // and enables OK when they match, are not empty and the current password
    // has passed.
    bool sl_checkNewPassword();
    // Stores the new password after checking both fields again.
    void sl_saveNewPassword();

private:
    void showOldPasswordResult(bool ok);
};

#endif
