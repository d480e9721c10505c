#ifndef CDLGCHANGEPASSWORD_H
#define CDLGCHANGEPASSWORD_H

#include <QDialog>

class QLineEdit;
class QPushButton;

// Changes the project's unlock password after the current one is given. The
// current password is checked once, on OK, under the backoff that every
// password dialog shares. The new password is stored only as a salted hash,
// in every row of CUnlockPassword. A project without a password gets its
// first one here without a current password.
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
    // On each change of the current-password field: opens the two
    // new-password fields once something is typed (or no password is set).
    // Checks nothing; a hash per key would stall the window.
    void sl_checkOldPassword();
    // Whether the new password equals its confirmation; colours both fields
    // and enables OK when they match, are not empty and the new-password
    // fields are open.
    bool sl_checkNewPassword();
    // Checks the current password, then stores the new one.
    void sl_saveNewPassword();

protected:
    // Every showing starts with three empty fields; hiding empties them.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void clearFields();
    void refuseOldPassword();
};

#endif
