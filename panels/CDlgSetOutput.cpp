/*
 * Sends a resolution to one output when the operator presses Apply. Two lists, by name and by
 * number, are kept on the same row, and the number list's slot loads the resolutions for the card
 * behind that output. The chosen text waits in m_strResolution until sl_applyBtnClicked turns it
 * into a code, selects the output on the device and sends it. OK and Cancel just close the window,
 * so a choice that was not applied is lost.
 */
#include "panels/CDlgSetOutput.h"

#include "link/CLinks.h"
#include "panels/CCardCodes.h"
#include "viewbase/CDialogKeys.h"
#include "panels/CCardDialogs.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDlgSetOutput::CDlgSetOutput() : QDialog(nullptr)
{
    m_pNameCombo = new QComboBox(this);
    m_pNumberCombo = new QComboBox(this);
    QHBoxLayout* portRow = CCardDialogs::portRow(tr("端口名："), m_pNameCombo, tr("端口号："), m_pNumberCombo, this);

    // Has to run before the main layout is put together, which uses the m_pResolutionLayout made
    // here.
    CCardDialogs::buildResolutionRow(this, tr("分辨率："), CCardCodes::OutputColumn);

    m_pOkButton = new QPushButton(tr("确定"), this);
    m_pCancelButton = new QPushButton(tr("取消"), this);
    m_pApplyButton = new QPushButton(tr("应用"), this);
    m_pButtonLayout = new QHBoxLayout;
    m_pButtonLayout->addStretch();
    m_pButtonLayout->addWidget(m_pOkButton);
    m_pButtonLayout->addStretch();
    m_pButtonLayout->addWidget(m_pCancelButton);
    m_pButtonLayout->addStretch();
    m_pButtonLayout->addWidget(m_pApplyButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(portRow);
    layout->addStretch();
    layout->addLayout(m_pResolutionLayout);
    layout->addStretch();
    layout->addLayout(m_pButtonLayout);
    // No key is the default, so Return in a field or a list presses
    // nothing; a focused OK or Cancel (both only close) takes Return itself.
    CDialogKeys::set(this, nullptr, {m_pOkButton, m_pCancelButton});

    connect(m_pNameCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgSetOutput::sl_nameComboboxChanged);
    connect(m_pNumberCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgSetOutput::sl_numberComboboxChanged);
    connect(m_pApplyButton, &QPushButton::clicked, this, &CDlgSetOutput::sl_applyBtnClicked);
    connect(m_pOkButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_pCancelButton, &QPushButton::clicked, this, &QDialog::close);
    // Follows the connections, so an index change made while filling can reach the slots and load
    // the first output's resolutions.
    fillPortLists();
}

CDlgSetOutput::CDlgSetOutput(QWidget* parent) : QDialog(parent)
{
}

CDlgSetOutput::~CDlgSetOutput() = default;

void CDlgSetOutput::fillPortLists()
{
    const QList<int> ports = CCardDialogs::outputPorts();
    CCardDialogs::fillLists(m_pNameCombo, m_pNumberCombo, ports, true);
    // Without a listed output there is nothing to address, so the controls that lead to sending
    // are turned off.
    if (ports.isEmpty()) {
        m_pResolutionCombo->setEnabled(false);
        m_pApplyButton->setEnabled(false);
    }
}

int CDlgSetOutput::currentPort() const
{
    // The list is null in an object made by the widget-free constructor. An empty list gives an
    // empty text, which converts to 0 as well.
    return m_pNumberCombo ? m_pNumberCombo->currentText().toInt() : 0;
}

void CDlgSetOutput::sl_nameComboboxChanged(int index)
{
    // Picking name row 2 moves the number list to row 2, whose slot sets the name list to 2 again.
    // That is no change, so no further signal follows. Both lists must hold the outputs in the
    // same order.
    m_pNumberCombo->setCurrentIndex(index);
}

void CDlgSetOutput::sl_numberComboboxChanged(int index)
{
    m_pNameCombo->setCurrentIndex(index);
    m_pResolutionCombo->clear();
    // Drops the previous card's choice, so Apply cannot send it to the new output. This has to
    // precede addItems, which selects the first new entry.
    m_strResolution.clear();
    // Index -1 yields an empty text and therefore port 0.
    const int port = m_pNumberCombo->itemText(index).toInt();
    const int cardType = CCardDialogs::outputCardType(port);
    // This dialog offers no projector list.
    const QStringList resolutions = cardType == 9 ? QStringList() : CCardCodes::outputResolutions(cardType);
    m_pResolutionCombo->addItems(resolutions);
    m_pResolutionCombo->setEnabled(!resolutions.isEmpty());
    m_pApplyButton->setEnabled(!resolutions.isEmpty());
}

void CDlgSetOutput::sl_resolutionComboboxChanged(const QString& text)
{
    // Sends nothing: the text is just remembered for Apply.
    m_strResolution = text;
}

void CDlgSetOutput::sl_applyBtnClicked()
{
    const int code = CCardCodes::resolutionCode(m_strResolution, CCardCodes::OutputColumn);
    const int port = currentPort();
    qDebug() << "output resolution for" << port << m_strResolution << code;
    // Ports count from 1, so the 0 from currentPort() stops here, as does a text without an output
    // code. The debug line above is written even then.
    if (code == 0 || port < 1 || !CCardDialogs::maySend(this))
        return;
    // The resolution acts on the output the device selected last: select ours.
    CLinks::sendSelectOutput(port);
    CLinks::sendCardMenu(code, CCardCodes::kMenuResolution);
}
