#ifndef CDLGSETCOLOR_H
#define CDLGSETCOLOR_H

#include <QColor>
#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTextEdit;

// A colour by its red, green and blue parts, each with a spin box and a
// slider, and a preview. The caller presets it with setColor and reads
// color() after exec() returned 1.
class CDlgSetColor : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgSetColor(QWidget* parent = nullptr);
    ~CDlgSetColor() override;

    // Parts outside 0 to 255 are clamped.
    void setColor(int r, int g, int b);
    QColor color() const;

    QLabel* m_pRedLabel = nullptr;
    QLabel* m_pGreenLabel = nullptr;
    QLabel* m_pBlueLabel = nullptr;
    QSpinBox* m_pRedSpinBox = nullptr;
    QSpinBox* m_pGreenSpinBox = nullptr;
    QSpinBox* m_pBlueSpinBox = nullptr;
    QSlider* m_pRedSlider = nullptr;
    QSlider* m_pGreenSlider = nullptr;
    QSlider* m_pBlueSlider = nullptr;
    QTextEdit* m_pPreview = nullptr;
    QPushButton* m_pSureButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;

public slots:
    void sl_changeColor();
    void sl_sure();
    void sl_cancel();
};

#endif
