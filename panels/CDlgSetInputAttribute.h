#ifndef CDLGSETINPUTATTRIBUTE_H
#define CDLGSETINPUTATTRIBUTE_H

#include "panels/CCardPortDialog.h"

// Sets up one input of the device's input cards: the operator picks the input
// by name or number, the dialog selects it on the device ("<port>SETIN.") and
// every later choice goes to that input at once: resolution, video mode, and
// for type-3 cards the ten picture values and the on-screen menu keys.
// Nothing is stored; OK and Cancel only close the window.
class CDlgSetInputAttribute : public CCardPortDialog
{
    Q_OBJECT

public:
    // The input tree's form: the dialog opens on port (the lists of the
    // selected inputs are not used).
    CDlgSetInputAttribute(QStringList names, QList<int> ports, int port);
    // Only the base dialog; builds no widgets.
    explicit CDlgSetInputAttribute(QWidget* parent);
    ~CDlgSetInputAttribute() override;

public slots:
    void sl_resolutionComboboxChanged(const QString& text) override;
    void sl_applyBtnClicked() override;
    void sl_videoModeChanged(int index);
    void sl_topButtonClicked();
    void sl_downButtonClicked();
    void sl_leftButtonClicked();
    void sl_rightButtonClicked();
    void sl_SetLight();
    void sl_SetContrast();
    void sl_SetSaturation();
    void sl_SetPhase();
    void sl_SetClockLow();
    void sl_SetClockHigh();
    void sl_SetHorizontalLeft();
    void sl_SetHorizontalRight();
    void sl_SetVerticalUp();
    void sl_SetVerticalDown();

private:
    // Sends entry i's value (from its spin box) when the operator changed it
    // since it was last sent (typed, even the same digits, or stepped to
    // another value), unless it is empty or out of range.
    void sendAdjustment(int i);

    // Per entry: the value the device was last given from here (the start
    // value until then), and whether the operator typed in it since.
    int m_sentValues[kAdjustments] = {};
    bool m_typed[kAdjustments] = {};
    void pressOsdKey(int i);
    void showCard(int cardType) override;
    // Nothing to set: resolution and video mode disabled, boxes hidden.
    void disableSettings();
};

#endif
