#ifndef CDLGSAVEPORTMESSAGEBOX_H
#define CDLGSAVEPORTMESSAGEBOX_H

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// Asks for a partition's name. The layout follows
// g_saveOutputProgramMgr->m_nDialogMode: 1 a name field (the partition tree
// sets it before each use), 3 a port field and a list of names. OK refuses a
// name that a registered partition already has (other than the released
// names); after acceptance m_strName holds the chosen name.
class CDlgSavePortMessageBox : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgSavePortMessageBox(QWidget* parent = nullptr);
    ~CDlgSavePortMessageBox() override;

    QString m_strName;
    int m_nPort = 0;
    // Names of registered partitions that the caller's operation replaces
    // (a merge's absorbed partitions): OK takes them.
    QStringList m_releasedNames;
    QLineEdit* m_pNameEdit = nullptr;
    QLineEdit* m_pPortEdit = nullptr;
    QCheckBox* m_pNameCheck = nullptr;
    QCheckBox* m_pPortCheck = nullptr;
    QCheckBox* m_pComboCheck = nullptr;
    QComboBox* m_pNameCombo = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;

public slots:
    void sl_ReName();
    void sl_RePort();
    void sl_SureOk();
    void sl_Close();
    void sl_CurrentText();
};

#endif
