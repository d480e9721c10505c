#include "panels/CDlgCorrespondenceTable.h"

#include "viewbase/CDialogKeys.h"
#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "project/COutPutMgr.h"
#include "project/globals.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

CDlgCorrespondenceTable::CDlgCorrespondenceTable(QWidget* parent)
    : QDialog(parent)
{
    m_pTableView = new QTableView;
    // Kept for the dialog's whole life; parented so that it goes with the dialog.
    m_pModel = new QStandardItemModel(this);
    m_pModel->setHorizontalHeaderItem(0, new QStandardItem(uiText(QStringLiteral("/input_number_correspondence"))));
    m_pModel->setHorizontalHeaderItem(1, new QStandardItem(uiText(QStringLiteral("/output_number_correspondence"))));
    m_pTableView->setModel(m_pModel);
    m_pTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableView->setColumnWidth(0, 215);
    m_pTableView->setColumnWidth(1, 160);
    // The output column takes the rest of the window, narrower than 160
    // where the window is: no column is cut.
    m_pTableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_pTableView->verticalHeader()->hide();
    m_pTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* layout = new QHBoxLayout;
    layout->addWidget(m_pTableView);
    setLayout(layout);
    setFixedSize(400, 300);
    CDialogKeys::set(this, nullptr, {});
}

CDlgCorrespondenceTable::~CDlgCorrespondenceTable() = default;

void CDlgCorrespondenceTable::fillTable()
{
    if (g_nPorts <= 0)
        return;
    for (int output = 1; output <= g_nPorts; ++output) {
        const int input = g_outPutMgr->inputOfOutputAudio(output);
        const QString prefix = uiText(QStringLiteral("/input_number_correspondence"));
        // The input's name as the input tree has it; the number where it has none.
        const CInputPort* record = input != 0 ? g_inputMgr->inputPort(input) : nullptr;
        const QString text = record && !record->m_strName.isEmpty() ? record->m_strName
                                                                     : prefix + QString::number(input);
        m_pModel->setItem(output - 1, 0, new QStandardItem(text));
        m_pModel->setItem(output - 1, 1, new QStandardItem(QString::number(output)));
    }
}
