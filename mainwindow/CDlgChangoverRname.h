#ifndef CDLGCHANGOVERRNAME_H
#define CDLGCHANGOVERRNAME_H

#include "mainwindow/CNamingDialog.h"

// Asks the name of a changeover: OK only for a name that is not empty and
// that no changeover item bears (case-sensitive). Made on the stack of the
// tree's slot that runs it.
class CDlgChangoverRname : public CNamingDialog
{
    Q_OBJECT

public:
    explicit CDlgChangoverRname(QWidget* parent = nullptr);
    ~CDlgChangoverRname() override;

public slots:
    // Closes the dialog; the modal run returns rejected.
    void sl_cancel();
    // OK enabled, and m_strName taken, only for a free name.
    void sl_textchange();

protected:
    const QList<QTreeWidgetItem*>& namedItems() const override;
};

#endif
