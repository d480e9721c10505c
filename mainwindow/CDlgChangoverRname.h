#ifndef CDLGCHANGOVERRNAME_H
#define CDLGCHANGOVERRNAME_H

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks the name of a changeover: OK only for a name that is not empty and
// that no changeover item bears (case-sensitive). Made on the stack of the
// tree's slot that runs it.
class CDlgChangoverRname : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgChangoverRname(QWidget* parent = nullptr);
    ~CDlgChangoverRname() override;

    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    QLabel* m_pLabel = nullptr;
    QLineEdit* m_pLineEdit = nullptr;
    QString m_strName;  // the last name that enabled OK

public slots:
    // Closes the dialog; the modal run returns rejected.
    void sl_cancel();
    // OK enabled, and m_strName taken, only for a free name.
    void sl_textchange();
};

#endif
