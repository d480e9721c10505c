#ifndef CDLGSCRTOOLBOX_H
#define CDLGSCRTOOLBOX_H

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// The small dialog for the wall's rows and columns (mode 2), a name for the
// selected monitor windows (mode 1) or a new window number (mode 3). The mode
// is read from COutPutMgr::m_nToolBoxMode, which the caller sets first. The
// caller reads m_nRows, m_nColumns or m_strName after exec() returned 1.
class CDlgScrToolBox : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgScrToolBox(QWidget* parent = nullptr);
    ~CDlgScrToolBox() override;

    QLineEdit* m_pRowEdit = nullptr;
    QLineEdit* m_pColumnEdit = nullptr;
    QLineEdit* m_pNameEdit = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    int m_nRows = 0;
    int m_nColumns = 0;
    QString m_strName;

public slots:
    void sl_Ok();
    void sl_CanCel();
    void sl_RowEdit();
    void sl_ColumnEdit();
    void sl_ReNameEdit();

private:
    void refusePort(const char* textKey);
};

#endif
