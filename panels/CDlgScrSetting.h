#ifndef CDLGSCRSETTING_H
#define CDLGSCRSETTING_H

#include <QDialog>
#include <QList>

class QComboBox;
class QGroupBox;
class QSlider;
class QSpinBox;

// The display-setting dialog: a resolution and a video mode that go to every
// device of both links at once (serial first), by the position of the chosen
// entry. Its fine-adjustment and menu controls have no device command and
// stay disabled.
class CDlgScrSetting : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgScrSetting(QWidget* parent = nullptr);
    ~CDlgScrSetting() override;

    QComboBox* m_pModelBox = nullptr;       // video modes
    QComboBox* m_pResolutionBox = nullptr;  // resolutions
    // The fine-adjustment pairs, in row order, and the two boxes without commands.
    QList<QSlider*> m_sliders;
    QList<QSpinBox*> m_spins;
    QGroupBox* m_pAdjustBox = nullptr;
    QGroupBox* m_pMenuBox = nullptr;

public slots:
    void sl_EnterMenuBtn();
    void sl_LeftMenuBtn();
    void sl_RightMenuBtn();
    void sl_ExitMenuBtn();
    void sl_ResolutionBox();
    void sl_ModelBox();
    void sl_SureOkBtn();
    void sl_ExitBtn();
};

#endif
