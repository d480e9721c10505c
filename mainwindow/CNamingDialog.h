#ifndef CNAMINGDIALOG_H
#define CNAMINGDIALOG_H

#include <QDialog>
#include <QList>
#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;
class QVBoxLayout;

// A dialog that asks a new name: a prompt, the name field, OK and Cancel.
// Typing starts in the field; OK is the default button and is enabled only
// for a name that is not empty and that none of the named items bears
// (case-sensitive). The caller reads m_strName after exec().
class CNamingDialog : public QDialog
{
    Q_OBJECT

public:
    // Window flags other than none replace the dialog's before the name field takes the focus.
    CNamingDialog(const QString& title, const QString& ok, const QString& cancel, const QString& prompt,
                  QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~CNamingDialog() override;

    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    QLineEdit* m_pLineEdit = nullptr;
    QLabel* m_pLabel = nullptr;
    QHBoxLayout* m_pButtonLayout = nullptr;
    QVBoxLayout* m_pLayout = nullptr;
    QString m_strName;  // the last name that enabled OK

protected:
    // The items whose texts are names in use.
    virtual const QList<QTreeWidgetItem*>& namedItems() const = 0;
    // OK enabled, and m_strName taken, only for a free name.
    void checkName();
};

#endif
