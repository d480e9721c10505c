#ifndef CMESSAGEBOX_H
#define CMESSAGEBOX_H

#include <QDialog>
#include <QString>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The input tree's naming dialog: a name for a group (kind 1) or a name and an
// input port number for an input (kind 2), new (mode 2) or renamed (mode 1).
// It refuses a name or number that the input model already holds with a
// warning and stays open. Built on the stack, pre-filled by setMode, run with
// exec(), read with result().
class CMessageBox : public QDialog
{
    Q_OBJECT

public:
    enum Kind { KindGroup = 1, KindInput = 2 };
    enum Mode { ModeRename = 1, ModeNew = 2 };

    // The parent is the input tree whose remembered input a rename starts from.
    explicit CMessageBox(int kind, QWidget* parent = nullptr);
    ~CMessageBox() override;

    // Sets the mode and pre-fills the fields; called once before exec().
    void setMode(int mode);
    // The accepted name and port number (0 for a group); valid after exec() returned 1.
    void result(QString* name, int* port) const;

    QHBoxLayout* m_layoutButtons = nullptr;
    QHBoxLayout* m_layoutName = nullptr;
    QHBoxLayout* m_layoutPort = nullptr;
    QHBoxLayout* m_layoutGroup = nullptr;  // built but placed in no layout
    QVBoxLayout* m_layoutMain = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editPort = nullptr;
    QComboBox* m_comboGroup = nullptr;  // never shown, never read
    QLabel* m_labelName = nullptr;
    QLabel* m_labelPort = nullptr;
    QLabel* m_labelGroup = nullptr;
    QString m_strName;
    int m_nPort = 0;
    int m_nKind = KindGroup;
    int m_nMode = ModeNew;

public slots:
    // OK is enabled while the fields the kind needs are not empty.
    void sl_setEnable();
    // Runs the mode's check; ends the dialog with 1 when nothing is refused.
    void sl_ok();
    // Ends the dialog with 0.
    void sl_close();
    // The group chooser's text.
    QString sl_setModel();

private:
    void buildLayout();
    void fillGroups();
    // Each returns true when it refused the fields with a warning.
    bool checkNew();
    bool checkRename();
    bool warn(const QString& titleKey, const QString& textKey);
    int enteredPort() const;
};

#endif
