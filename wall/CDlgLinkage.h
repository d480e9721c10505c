#ifndef CDLGLINKAGE_H
#define CDLGLINKAGE_H

#include <QDialog>
#include <QString>

#include "wall/CElidingComboBox.h"

class QGroupBox;
class QLabel;
class QPushButton;

// Links the selected monitor windows to a partition chosen by name; OK
// records the link and marks the window's record, so that routing reports
// for the partition's outputs show in the window.
class CDlgLinkage : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgLinkage(QWidget* parent = nullptr);
    ~CDlgLinkage() override;

    QLabel* m_pLabel = nullptr;
    CElidingComboBox* m_pComboBox = nullptr;
    QPushButton* m_pSureButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    QGroupBox* m_pGroupBox = nullptr;

public slots:
    QString sl_comboBox();
    void sl_sure();
    void sl_cancel();
};

#endif
