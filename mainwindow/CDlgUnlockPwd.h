#ifndef CDLGUNLOCKPWD_H
#define CDLGUNLOCKPWD_H

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// A small dialog that releases the screen lock with the unlock password.
class CDlgUnlockPwd : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgUnlockPwd(QWidget* parent = nullptr);

    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    QLabel* m_pLabel = nullptr;
    QLineEdit* m_pPassword = nullptr;

public slots:
    // Unlocks and closes when the field holds the stored password; a stored
    // plain value is then rewritten as a hash. Wrong entries count in the
    // shared backoff.
    void sl_okClicked();
    void sl_cancelClicked();

protected:
    // The field is empty whenever the dialog is shown, and emptied when hidden.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

#endif
