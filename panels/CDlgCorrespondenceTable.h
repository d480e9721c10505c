#ifndef CDLGCORRESPONDENCETABLE_H
#define CDLGCORRESPONDENCETABLE_H

#include <QDialog>

class QStandardItemModel;
class QTableView;

// Read-only list of the input routed to each output, as the output model
// records it when the list is filled: the input's name, or the prefix and its
// number where the input model has no name for it. Filled when shown, and
// again while shown when an input is renamed or removed.
class CDlgCorrespondenceTable : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgCorrespondenceTable(QWidget* parent = nullptr);
    ~CDlgCorrespondenceTable() override;

    // One row per output 1..g_nPorts; nothing when g_nPorts is 0 or less.
    void fillTable();

    QTableView* m_pTableView = nullptr;
    QStandardItemModel* m_pModel = nullptr;
};

#endif
