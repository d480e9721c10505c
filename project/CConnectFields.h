#ifndef CCONNECTFIELDS_H
#define CCONNECTFIELDS_H

class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

// The rows that both connection dialogs have below their link fields: the
// recognised model, the project name with its import button, and the test,
// OK and cancel buttons.
struct CConnectFields
{
    QLabel* modelLabel = nullptr;
    QLineEdit* modelEdit = nullptr;
    QLabel* projectLabel = nullptr;
    QLineEdit* projectEdit = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* testButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QHBoxLayout* modelLayout = nullptr;
    QHBoxLayout* projectLayout = nullptr;
    QHBoxLayout* buttonLayout = nullptr;

    // Makes the widgets as children of the dialog and their three rows.
    static CConnectFields build(QDialog* owner);
    // A row of a label and a field, left-aligned.
    static QHBoxLayout* row(QLabel* label, QWidget* field);

    // A model the probe recognised: shown as the model and the project name,
    // with no further test.
    template <class Dialog>
    static void showModel(Dialog* dialog, const QString& name)
    {
        dialog->m_pModelEdit->setText(name);
        dialog->m_pProjectEdit->setText(name);
        dialog->m_pTestButton->setEnabled(false);
        dialog->sl_setModel();
    }

    // Hands the widgets to the connection dialog's members of the same rows.
    template <class Dialog>
    void assignTo(Dialog* dialog) const
    {
        dialog->m_pModelLabel = modelLabel;
        dialog->m_pModelEdit = modelEdit;
        dialog->m_pProjectLabel = projectLabel;
        dialog->m_pProjectEdit = projectEdit;
        dialog->m_pImportButton = importButton;
        dialog->m_pTestButton = testButton;
        dialog->m_pOkButton = okButton;
        dialog->m_pCancelButton = cancelButton;
        dialog->m_pModelLayout = modelLayout;
        dialog->m_pProjectLayout = projectLayout;
        dialog->m_pButtonLayout = buttonLayout;
    }
};

#endif
