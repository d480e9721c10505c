/*
 * Lets the user pick a partition by name and links it to the output ports selected in the monitor
 * view. The constructor fills the list from the saved partitions, so that group must exist before
 * the dialog is made. sl_sure() makes the links, releases the port the partition held before,
 * redraws the scene and closes with 1; sl_cancel() closes with 0 and changes nothing.
 */
#include "wall/CDlgLinkage.h"

#include "viewbase/CDialogKeys.h"
#include "viewbase/wallglobals.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/globals.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenScene.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDlgLinkage::CDlgLinkage(QWidget* parent) : QDialog(parent)
{
    m_pLabel = new QLabel(uiText(QStringLiteral("/Choose_partition")));
    m_pLabel->setTextFormat(Qt::PlainText);
    // The names take the rest of the row; one longer than that ends in an
    // ellipsis on the closed box and shows whole in its list.
    m_pComboBox = new CElidingComboBox;
    m_pComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With the size policy below, the box asks for room for one character instead of its longest
    // name, so a long name can't press against the fixed width of the group.
    m_pComboBox->setMinimumContentsLength(1);
    m_pComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pLabel->setBuddy(m_pComboBox);
    m_pSureButton = new QPushButton(uiText(QStringLiteral("/sure_linkage")));
    m_pSureButton->setFixedHeight(25);
    m_pCancelButton = new QPushButton(uiText(QStringLiteral("/cancel_linkage")));
    m_pCancelButton->setFixedHeight(25);
    m_pGroupBox = new QGroupBox(uiText(QStringLiteral("/Partition_linkage_setup")));
    m_pGroupBox->setFixedWidth(220);

    auto* choice = new QHBoxLayout;
    choice->addWidget(m_pLabel);
    choice->addWidget(m_pComboBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pSureButton);
    buttons->addWidget(m_pCancelButton);
    buttons->addStretch();
    auto* inner = new QVBoxLayout;
    inner->addLayout(choice);
    inner->addLayout(buttons);
    m_pGroupBox->setLayout(inner);
    auto* layout = new QHBoxLayout;
    layout->addWidget(m_pGroupBox);
    setLayout(layout);
    setFixedSize(250, 120);

    for (const CSaveOutputProgramChild* partition : qAsConst(g_saveOutputProgramGroup->m_children))
        if (partition)
            m_pComboBox->addItem(partition->m_strName);
    if (m_pComboBox->count() > 0)
        m_pComboBox->setCurrentIndex(0);

    connect(m_pComboBox, &QComboBox::currentTextChanged, this, &CDlgLinkage::sl_comboBox);
    connect(m_pSureButton, &QPushButton::clicked, this, &CDlgLinkage::sl_sure);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CDlgLinkage::sl_cancel);
    // No key is the default, so Return in the list links nothing; a focused
    // Cancel takes Return itself.
    CDialogKeys::set(this, nullptr, {m_pCancelButton});
}

CDlgLinkage::~CDlgLinkage() = default;

QString CDlgLinkage::sl_comboBox()
{
    return m_pComboBox->currentText();
}

void CDlgLinkage::sl_sure()
{
    const QString name = m_pComboBox->currentText();
    // With no partition to choose, the dialog stays open and nothing is linked.
    if (name.isEmpty())
        return;
    if (g_monitorView) {
        for (const CSaveOutputProgramChild* partition : qAsConst(g_saveOutputProgramGroup->m_children)) {
            // The list holds names only, so the partition is looked up again by name. The loop
            // doesn't stop at a match: partitions sharing the name are each linked.
            if (!partition || partition->m_strName != name)
                continue;
            const QList<int> ports = g_monitorView->selectedPorts();
            for (int port : ports) {
                // A partition shows in one window: the one linked before lets
                // go, unless another partition still names it.
                const int before = g_monitorView->linkageOf(partition);
                // The earlier port has to be read before this call, which may change it. Say the
                // partition was on port 3 and port 5 is selected: before is 3, port 5 is linked,
                // and port 3 is then dealt with below.
                g_monitorView->linkPartition(partition, port);
                // 0 means the partition had no port. If it was already on this port there is
                // nothing to release, and clearing the record would undo the link just made.
                if (before != 0 && before != port) {
                    // The first, in the registry's order, of the others naming it.
                    const CSaveOutputProgramChild* other = nullptr;
                    // The !other test keeps the first match, though the loop runs to the end.
                    for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children))
                        if (!other && p && p != partition && g_monitorMgr->m_linkage.value(p) == before)
                            other = p;
                    if (other) {
                        g_monitorView->linkPartition(other, before);  // shows the other's input again
                    } else if (CMonitorPort* old = g_monitorMgr->portRecord(before)) {
                        // No other partition names the old port, so its record is reset to
                        // unlinked. A port without a record is passed over.
                        old->m_nLinkage = 0;
                        old->m_nLinkageFlag = false;
                    }
                }
                // Set last, after the old port was released, for each selected port that has a
                // record.
                if (CMonitorPort* record = g_monitorMgr->portRecord(port))
                    record->m_nLinkageFlag = true;
            }
            if (g_monitorMgr->m_pScene)
                g_monitorMgr->m_pScene->update();
        }
    }
    // Also reached without a monitor view or a selected port, so a result of 1 means the choice
    // was confirmed, not that a link was made.
    done(1);
}

void CDlgLinkage::sl_cancel()
{
    done(0);
}
