#ifndef CDLGSETOUTPUT_H
#define CDLGSETOUTPUT_H

#include <QDialog>
#include <QString>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

// Sends one resolution to an output card: the operator picks an output by
// name or number and one of the resolutions its card type offers; Apply
// selects the output on the device ("<port>SETOUT.") and sends the resolution.
class CDlgSetOutput : public QDialog
{
    Q_OBJECT

public:
    // Opens on the first output of the first present card.
    CDlgSetOutput();
    // Only the base dialog; builds no widgets.
    explicit CDlgSetOutput(QWidget* parent);
    ~CDlgSetOutput() override;

    void fillPortLists();
    // The output whose card the lists show; 0 when none is listed.
    int currentPort() const;

    QLabel* m_pResolutionLabel = nullptr;
    QComboBox* m_pNameCombo = nullptr;
    QComboBox* m_pNumberCombo = nullptr;
    QComboBox* m_pResolutionCombo = nullptr;
    QHBoxLayout* m_pResolutionLayout = nullptr;
    QHBoxLayout* m_pButtonLayout = nullptr;
    QPushButton* m_pApplyButton = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    QString m_strResolution;

public slots:
    void sl_nameComboboxChanged(int index);
    void sl_numberComboboxChanged(int index);
    void sl_resolutionComboboxChanged(const QString& text);
    void sl_applyBtnClicked();
};

#endif
