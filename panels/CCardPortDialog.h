#ifndef CCARDPORTDIALOG_H
#define CCARDPORTDIALOG_H

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// The part the input and output card dialogs share: the name and number
// lists of the ports of present cards (entry i of both is one port), the
// chosen port, and its selection on the device ("<port>SETIN." or
// "<port>SETOUT."), once when the dialog opens and at every change. The
// commands that follow carry no port: without a chosen port none is sent.
// Also the rows both dialogs show: resolution, video mode, the picture and
// on-screen menu boxes and OK / Cancel.
class CCardPortDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kAdjustments = 10;

    // Lists every port of every present card, chooses port (the first listed
    // when it is not listed) and selects it on the device once.
    void fillPortLists(int port);
    void setPortLists(QStringList names, QList<int> ports);

    QComboBox* m_pNameCombo = nullptr;
    QComboBox* m_pNumberCombo = nullptr;
    QLabel* m_pResolutionLabel = nullptr;
    QComboBox* m_pResolutionCombo = nullptr;
    QComboBox* m_pVideoModeCombo = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;
    QHBoxLayout* m_pVideoModeLayout = nullptr;
    QGridLayout* m_pAdjustLayout = nullptr;
    QHBoxLayout* m_adjustRows[kAdjustments] = {};
    QLabel* m_adjustLabels[kAdjustments] = {};
    QSpinBox* m_adjustSpins[kAdjustments] = {};
    QGroupBox* m_pOsdBox = nullptr;
    QGroupBox* m_pAdjustBox = nullptr;
    QHBoxLayout* m_pResolutionLayout = nullptr;
    QHBoxLayout* m_pButtonLayout = nullptr;
    QGroupBox* m_pButtonBox = nullptr;
    QPushButton* m_pApplyButton = nullptr;  // wired, but in no layout
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    QList<QPushButton*> m_osdButtons;       // up, down, left, right
    QString m_strResolution;
    int m_nPort = 0;
    QStringList m_names;  // kept for setPortLists; not read
    QList<int> m_ports;
    bool m_bApplyAtOnce = false;
    bool m_bListsFilled = false;

public slots:
    void sl_nameComboboxChanged(int index);
    void sl_numberComboboxChanged(int index);
    virtual void sl_resolutionComboboxChanged(const QString& text) = 0;
    virtual void sl_applyBtnClicked() = 0;

protected:
    enum ESide { InputSide, OutputSide };
    CCardPortDialog(ESide side, QWidget* parent);

    // Builds the window: the port row, the resolution row, the video-mode row
    // (videoRow, made by the dialog), the picture box with the given
    // adjustment rows (label key, maximum, start value) in a grid of two
    // columns, the on-screen menu box and OK / Cancel; Apply is built, hidden.
    struct AdjustRow
    {
        const char* labelKey;
        int maximum;
        int value;
    };
    void buildWindow(QHBoxLayout* videoRow, const QList<AdjustRow>& adjustments);
    // Wires the two port lists and Apply.
    void connectPortLists();
    // A port is chosen and the screen is not locked.
    bool canSend();
    // Sets the controls for the card of the chosen port (0: none to set).
    virtual void showCard(int cardType) = 0;

private:
    void selectOnDevice();

    ESide m_eSide;
    bool m_bOpening = false;  // the lists are being filled: select nothing on the device yet
};

#endif
