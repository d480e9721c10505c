/*
 * Keeps two lists, port names and port numbers, on the same entry and turns a change of entry into
 * one selection command for the device. A derived dialog calls buildWindow, then connectPortLists,
 * then fillPortLists; without the connections the chosen port would stay 0 and nothing would be
 * sent. The number slot records the port and calls showCard for its card, the name slot sends the
 * selection, and each slot moves the other list.
 */
#include "panels/CCardPortDialog.h"

#include "link/CLinks.h"
#include "panels/CCardCodes.h"
#include "viewbase/CDialogKeys.h"
#include "panels/CCardDialogs.h"
#include "panels/CWheelGuard.h"
#include "project/globals.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CCardPortDialog::CCardPortDialog(ESide side, QWidget* parent) : QDialog(parent), m_eSide(side)
{
}

void CCardPortDialog::buildWindow(QHBoxLayout* videoRow, const QList<AdjustRow>& adjustments)
{
    m_pNameCombo = new QComboBox(this);
    m_pNumberCombo = new QComboBox(this);
    QHBoxLayout* portRow = CCardDialogs::portRow(uiText(QStringLiteral("/port_name")), m_pNameCombo,
                                                 uiText(QStringLiteral("/port_number")), m_pNumberCombo, this);
    CCardDialogs::buildResolutionRow(this, uiText(QStringLiteral("/resolution")),
                                     m_eSide == OutputSide ? CCardCodes::OutputColumn : CCardCodes::InputColumn);
    m_pVideoModeLayout = videoRow;

    m_pAdjustBox = new QGroupBox(uiText(QStringLiteral("/frameset")), this);
    m_pAdjustLayout = new QGridLayout(m_pAdjustBox);
    // Cells fill left to right, then down: index 5 lands in row 5 / 2 = 2, column 5 % 2 = 1.
    // Entries past kAdjustments are dropped, and array slots past the end of a shorter list stay
    // null.
    for (int i = 0; i < adjustments.size() && i < kAdjustments; ++i) {
        m_adjustRows[i] = new QHBoxLayout;
        m_adjustLabels[i] = new QLabel(uiText(QLatin1String(adjustments[i].labelKey)), m_pAdjustBox);
        m_adjustLabels[i]->setTextFormat(Qt::PlainText);
        m_adjustSpins[i] = new QSpinBox(m_pAdjustBox);
        // The range comes before the value: a new QSpinBox stops at 99, so a larger start value
        // would be cut to 99 if it were set first.
        m_adjustSpins[i]->setRange(0, adjustments[i].maximum);
        m_adjustSpins[i]->setValue(adjustments[i].value);
        m_adjustRows[i]->addWidget(m_adjustLabels[i]);
        m_adjustRows[i]->addWidget(m_adjustSpins[i]);
        m_pAdjustLayout->addLayout(m_adjustRows[i], i / 2, i % 2);
    }
    m_pOsdBox = CCardDialogs::osdBox(this, &m_osdButtons);

    m_pApplyButton = new QPushButton(uiText(QStringLiteral("/apply")), this);
    m_pApplyButton->hide();
    m_pOkButton = new QPushButton(uiText(QStringLiteral("/sure_attribute")), this);
    m_pCancelButton = new QPushButton(uiText(QStringLiteral("/cancel_attribute")), this);
    m_pButtonLayout = new QHBoxLayout;
    m_pButtonBox = CCardDialogs::closeButtonBox(this, m_pOkButton, m_pCancelButton, m_pButtonLayout);

    // Every list and spin box here sends as it changes.
    CWheelGuard::guardAll(this);

    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->addLayout(portRow);
    m_pMainLayout->addStretch();
    m_pMainLayout->addLayout(m_pResolutionLayout);
    m_pMainLayout->addStretch();
    m_pMainLayout->addLayout(m_pVideoModeLayout);
    m_pMainLayout->addWidget(m_pAdjustBox);
    m_pMainLayout->addWidget(m_pOsdBox);
    m_pMainLayout->addWidget(m_pButtonBox);
    // No key is the default, so Return in a field or a list presses
    // nothing; a focused OK or Cancel (both only close) takes Return itself.
    CDialogKeys::set(this, nullptr, {m_pOkButton, m_pCancelButton});
}

void CCardPortDialog::connectPortLists()
{
    connect(m_pNameCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCardPortDialog::sl_nameComboboxChanged);
    connect(m_pNumberCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCardPortDialog::sl_numberComboboxChanged);
    connect(m_pApplyButton, &QPushButton::clicked, this, &CCardPortDialog::sl_applyBtnClicked);
}

void CCardPortDialog::setPortLists(QStringList names, QList<int> ports)
{
    m_names = names;
    m_ports = ports;
}

bool CCardPortDialog::canSend()
{
    return m_nPort >= 1 && CCardDialogs::maySend(this);
}

void CCardPortDialog::selectOnDevice()
{
    if (!canSend())
        return;
    if (m_eSide == InputSide)
        CLinks::sendSelectInput(m_nPort);
    else
        CLinks::sendSelectOutput(m_nPort);
}

void CCardPortDialog::fillPortLists(int port)
{
    // Filling chooses entries; the device hears of one port only, at the end.
    m_bOpening = true;
    const bool output = m_eSide == OutputSide;
    const QList<int> ports = output ? CCardDialogs::outputPorts() : CCardDialogs::inputPorts();
    CCardDialogs::fillLists(m_pNameCombo, m_pNumberCombo, ports, output);
    m_bListsFilled = !ports.isEmpty();
    const int index = CCardDialogs::indexOfPort(m_pNumberCombo, port);
    if (index >= 0)
        m_pNumberCombo->setCurrentIndex(index);
    m_bOpening = false;
    // The slots ran while the lists were filled and left m_nPort on the chosen port, but sent
    // nothing; this one call makes the selection.
    if (m_bListsFilled)
        selectOnDevice();
    else
        showCard(0);  // no port on the device: nothing here may be sent
}

void CCardPortDialog::sl_nameComboboxChanged(int index)
{
    // Moving the number list runs its slot at once, so m_nPort already holds the new port when it
    // is sent below. That slot sets this list to the index it already has, which emits nothing,
    // and the mutual calls end there.
    m_pNumberCombo->setCurrentIndex(index);
    if (m_bListsFilled && !m_bOpening && index >= 0)
        selectOnDevice();
}

void CCardPortDialog::sl_numberComboboxChanged(int index)
{
    m_bApplyAtOnce = false;
    // The port is stored before the name list moves, because that move calls the name slot, which
    // sends m_nPort. An index of -1 gives an empty text, which converts to 0, and canSend refuses
    // 0.
    m_nPort = m_pNumberCombo->itemText(index).toInt();
    m_pNameCombo->setCurrentIndex(index);
    m_strResolution.clear();
    const int cardType =
        m_eSide == OutputSide ? CCardDialogs::outputCardType(m_nPort) : CCardDialogs::inputCardType(m_nPort);
    showCard(cardType);
    // Holds the window at its size hint, so it follows rows that are shown or hidden.
    m_pMainLayout->setSizeConstraint(QLayout::SetFixedSize);
}
