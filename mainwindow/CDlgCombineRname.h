#ifndef CDLGCOMBINERNAME_H
#define CDLGCOMBINERNAME_H

#include "mainwindow/CNamingDialog.h"

// Asks for a mode name: OK is enabled only for a non-empty name that no mode
// item bears (case-sensitive). The caller reads m_strName after exec().
class CDlgCombineRname : public CNamingDialog
{
    Q_OBJECT

public:
    explicit CDlgCombineRname(QWidget* parent = nullptr);
    ~CDlgCombineRname() override;

public slots:
    void sl_setName();
    void sl_cancel();

protected:
    const QList<QTreeWidgetItem*>& namedItems() const override;
};

#endif
