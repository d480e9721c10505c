#ifndef CDLGCOMBINERNAME_H
#define CDLGCOMBINERNAME_H

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Asks for a mode name: OK is enabled only for a non-empty name that no mode
// item bears (case-sensitive). The caller reads m_strName after exec().
class CDlgCombineRname : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgCombineRname(QWidget* parent = nullptr);
    ~CDlgCombineRname() override;

    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    QLineEdit* m_pLineEdit = nullptr;
    QLabel* m_pLabel = nullptr;
    QHBoxLayout* m_pButtonLayout = nullptr;
    QVBoxLayout* m_pLayout = nullptr;
    QString m_strName;  // the last name that enabled OK

public slots:
    void sl_setName();
    void sl_cancel();
};

#endif
