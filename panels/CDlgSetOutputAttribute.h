#ifndef CDLGSETOUTPUTATTRIBUTE_H
#define CDLGSETOUTPUTATTRIBUTE_H

#include "panels/CCardPortDialog.h"

// Sets up the card behind one output: the operator picks the output by name
// or number, the dialog selects it on the device ("<port>SETOUT.") and sends
// a resolution, video mode or CV colour standard the moment one is chosen,
// as far as the output's card type offers them. Nothing is stored. The
// picture and menu boxes (entries 0 and 1 of the adjustments) have no output
// command: shown for SDI cards, always disabled.
class CDlgSetOutputAttribute : public CCardPortDialog
{
    Q_OBJECT

public:
    // Opens on port (the first listed output when it is not listed).
    explicit CDlgSetOutputAttribute(int port);
    // Only the base dialog; builds no widgets.
    explicit CDlgSetOutputAttribute(QWidget* parent);
    ~CDlgSetOutputAttribute() override;

    QComboBox* m_pCvStandardCombo = nullptr;

public slots:
    void sl_resolutionComboboxChanged(const QString& text) override;
    void sl_applyBtnClicked() override;
    void sl_videoModeChanged(int index);
    void sl_cvVideoModeChanged(int index);

private:
    void showCard(int cardType) override;
};

#endif
