#ifndef CDLGABOUT_H
#define CDLGABOUT_H

#include <QDialog>

class QGroupBox;
class QHBoxLayout;

// The about box: the device model on the first line, the program version on
// the second. Made once the model is known.
class CDlgAbout : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgAbout(QWidget* parent = nullptr);
    ~CDlgAbout() override;

    QGroupBox* m_pGroupBox = nullptr;
    QHBoxLayout* m_pHLayout = nullptr;
};

#endif
