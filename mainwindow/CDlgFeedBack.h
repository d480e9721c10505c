#ifndef CDLGFEEDBACK_H
#define CDLGFEEDBACK_H

#include <QDialog>

class QPushButton;
class QTextEdit;

// A text field whose submit button writes the text to the debug output.
class CDlgFeedBack : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgFeedBack(QWidget* parent = nullptr);

    QTextEdit* m_pTextEdit = nullptr;
    QPushButton* m_pSubmitButton = nullptr;

public slots:
    void sl_submitProblem();
};

#endif
