#ifndef CCONNECTFIELDS_H
#define CCONNECTFIELDS_H

class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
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
};

#endif
