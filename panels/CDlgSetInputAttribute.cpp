/*
 * Lets the operator change one input of the device, sending a command for each accepted choice.
 * The constructor builds the widgets on top of CCardPortDialog, connects them and finally fills
 * the port lists; showCard then fits the controls to a card type. Slots look up a code, check
 * canSend and pass the code to CLinks together with a menu number. No port goes with those
 * commands, so they depend on the right input having been selected on the device beforehand. The
 * spin boxes, their slots and the picture adjustment table share one index order.
 */
#include "panels/CDlgSetInputAttribute.h"

#include "link/CLinks.h"
#include "panels/CCardCodes.h"
#include "panels/CCardDialogs.h"
#include "project/globals.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CDlgSetInputAttribute::CDlgSetInputAttribute(QStringList /*names*/, QList<int> /*ports*/, int port)
    : CCardPortDialog(InputSide, nullptr)
{
    auto* videoLabel = new QLabel(uiText(QStringLiteral("/video_mode")), this);
    videoLabel->setTextFormat(Qt::PlainText);
    m_pVideoModeCombo = new QComboBox(this);
    // Filled before its signal is connected, so this sends nothing. The text shown is also the key
    // by which sl_videoModeChanged finds the code, so the two must keep agreeing.
    for (const QString& mode : CCardCodes::inputVideoModes())
        m_pVideoModeCombo->addItem(tr(mode.toUtf8().constData()));
    auto* videoRow = new QHBoxLayout;
    videoRow->addWidget(videoLabel);
    videoRow->addWidget(m_pVideoModeCombo);
    QList<AdjustRow> adjustments;
    for (const CCardCodes::Adjustment& a : CCardCodes::pictureAdjustments())
        adjustments << AdjustRow{a.labelKey, a.maximum, 0};
    // Creates the spin boxes, key buttons and boxes used from here on, so nothing above this call
    // may touch them.
    buildWindow(videoRow, adjustments);
    m_pAdjustBox->hide();
    m_pOsdBox->hide();

    connectPortLists();
    connect(m_pVideoModeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgSetInputAttribute::sl_videoModeChanged);
    using Slot = void (CDlgSetInputAttribute::*)();
    // Same order as CCardCodes::osdKeys(), since the slots pass their position to pressOsdKey. The
    // loop below runs over the buttons, so there must not be more of them than entries here.
    const Slot keySlots[] = {&CDlgSetInputAttribute::sl_topButtonClicked, &CDlgSetInputAttribute::sl_downButtonClicked,
                             &CDlgSetInputAttribute::sl_leftButtonClicked,
                             &CDlgSetInputAttribute::sl_rightButtonClicked};
    for (int i = 0; i < m_osdButtons.size(); ++i)
        connect(m_osdButtons[i], &QPushButton::clicked, this, keySlots[i]);
    const Slot adjustSlots[kAdjustments] = {
        &CDlgSetInputAttribute::sl_SetLight,          &CDlgSetInputAttribute::sl_SetContrast,
        &CDlgSetInputAttribute::sl_SetSaturation,     &CDlgSetInputAttribute::sl_SetPhase,
        &CDlgSetInputAttribute::sl_SetClockLow,       &CDlgSetInputAttribute::sl_SetClockHigh,
        &CDlgSetInputAttribute::sl_SetHorizontalLeft, &CDlgSetInputAttribute::sl_SetHorizontalRight,
        &CDlgSetInputAttribute::sl_SetVerticalUp,     &CDlgSetInputAttribute::sl_SetVerticalDown,
    };
    for (int i = 0; i < kAdjustments; ++i) {
        // Starting from the value shown means that merely tabbing through an untouched spin box
        // sends nothing.
        m_sentValues[i] = m_adjustSpins[i]->value();
        // What the operator types counts as a change, the same digits too.
        if (auto* edit = m_adjustSpins[i]->findChild<QLineEdit*>())
            connect(edit, &QLineEdit::textEdited, this, [this, i] { m_typed[i] = true; });
        // editingFinished waits for Return or the loss of focus. With valueChanged, typing 57
        // could send 5 first and then 57.
        connect(m_adjustSpins[i], &QSpinBox::editingFinished, this, adjustSlots[i]);
    }

    // Comes last because choosing a port may call back into this class, which needs the widgets
    // and connections in place. Called from this constructor's body, virtual functions already
    // resolve to the overrides here.
    fillPortLists(port);
}

// Makes no connections and fills no lists either, so slots that use the widgets must not be called
// on such an object.
CDlgSetInputAttribute::CDlgSetInputAttribute(QWidget* parent) : CCardPortDialog(InputSide, parent)
{
}

CDlgSetInputAttribute::~CDlgSetInputAttribute()
{
    // Hiding a shown dialog takes the focus from its spin box, which then
    // reports an edit finished: that must not reach a half-destroyed dialog,
    // nor the device.
    for (QSpinBox* spin : m_adjustSpins) {
        // An object made by the other constructor has no spin boxes.
        if (spin)
            disconnect(spin, nullptr, this, nullptr);
    }
}

void CDlgSetInputAttribute::disableSettings()
{
    // The resolution list needs no clearing here, as showCard has emptied it before calling.
    m_pResolutionCombo->setEnabled(false);
    m_pVideoModeCombo->setEnabled(false);
    m_pApplyButton->setEnabled(false);
    m_pAdjustBox->hide();
    m_pOsdBox->hide();
}

void CDlgSetInputAttribute::showCard(int cardType)
{
    m_pResolutionCombo->clear();
    const QStringList resolutions = CCardCodes::inputResolutions(cardType);
    // Type 3 gets the resolution list, the video modes and both boxes. Type 6 gets the resolution
    // list and the Apply button, with video modes disabled and the boxes hidden.
    switch (cardType) {
    case 3:
        m_pResolutionCombo->setEnabled(true);
        m_pResolutionCombo->addItems(resolutions);
        m_pVideoModeCombo->setEnabled(true);
        m_pAdjustBox->show();
        m_pOsdBox->show();
        m_bApplyAtOnce = true;
        break;
    case 6:
        m_pResolutionCombo->setEnabled(true);
        m_pResolutionCombo->addItems(resolutions);
        m_pApplyButton->setEnabled(true);
        m_pVideoModeCombo->setEnabled(false);
        m_pAdjustBox->hide();
        m_pOsdBox->hide();
        m_bApplyAtOnce = true;
        break;
    default:
        // Types 1, 2, 7 and 8 have nothing to set here; neither has a card
        // that a later report named absent.
        disableSettings();
        break;
    }
}

void CDlgSetInputAttribute::sl_resolutionComboboxChanged(const QString& text)
{
    m_strResolution = text;
    if (m_bApplyAtOnce)
        sl_applyBtnClicked();
}

void CDlgSetInputAttribute::sl_applyBtnClicked()
{
    // A code of 0, for a text without an input resolution code, ends the call before canSend is
    // asked. The column matters because codes are looked up separately for inputs and outputs.
    const int code = CCardCodes::resolutionCode(m_strResolution, CCardCodes::InputColumn);
    if (code == 0 || !canSend())
        return;
    CLinks::sendCardMenu(code, CCardCodes::kMenuResolution);
}

void CDlgSetInputAttribute::sl_videoModeChanged(int index)
{
    // A combo box reports index -1 when it has no current entry.
    if (index < 0 || !canSend())
        return;
    const int code = CCardCodes::inputVideoModeCode(m_pVideoModeCombo->itemText(index));
    CLinks::sendCardMenu(code, CCardCodes::kMenuVideoMode);
}

void CDlgSetInputAttribute::pressOsdKey(int i)
{
    if (canSend())
        CLinks::sendOsdKeyPress(CCardCodes::osdKeys().at(i).code);
}

void CDlgSetInputAttribute::sl_topButtonClicked() { pressOsdKey(0); }
void CDlgSetInputAttribute::sl_downButtonClicked() { pressOsdKey(1); }
void CDlgSetInputAttribute::sl_leftButtonClicked() { pressOsdKey(2); }
void CDlgSetInputAttribute::sl_rightButtonClicked() { pressOsdKey(3); }

void CDlgSetInputAttribute::sendAdjustment(int i)
{
    // editingFinished comes with every Return and every focus change: only
    // a change of the operator's goes to the device, once.
    const QString text = m_adjustSpins[i]->text();
    // An emptied field would otherwise convert to 0 and be sent as a real value.
    if (text.isEmpty())
        return;
    const int value = text.toInt();
    // With 20 sent last, Return on an untouched 20 stops here. Typing 20 again sets m_typed and
    // goes through, and stepping to 21 goes through because the value differs.
    if (!m_typed[i] && value == m_sentValues[i])
        return;
    // Copied, so it stays valid even if the list is a temporary.
    const CCardCodes::Adjustment adjustment = CCardCodes::pictureAdjustments().at(i);
    if (!CCardDialogs::checkValue(this, value, adjustment.maximum) || !canSend())
        return;
    CLinks::sendCardMenu(value, adjustment.menu);
    // Updated only after sending. If the range check or canSend refuses, the edit still counts as
    // pending and the next editingFinished tries it again.
    m_sentValues[i] = value;
    m_typed[i] = false;
}

// editingFinished carries no argument, so each spin box has its own slot that supplies its index.
// These numbers must match adjustSlots and CCardCodes::pictureAdjustments().
void CDlgSetInputAttribute::sl_SetLight() { sendAdjustment(0); }
void CDlgSetInputAttribute::sl_SetContrast() { sendAdjustment(1); }
void CDlgSetInputAttribute::sl_SetSaturation() { sendAdjustment(2); }
void CDlgSetInputAttribute::sl_SetPhase() { sendAdjustment(3); }
void CDlgSetInputAttribute::sl_SetClockLow() { sendAdjustment(4); }
void CDlgSetInputAttribute::sl_SetClockHigh() { sendAdjustment(5); }
void CDlgSetInputAttribute::sl_SetHorizontalLeft() { sendAdjustment(6); }
void CDlgSetInputAttribute::sl_SetHorizontalRight() { sendAdjustment(7); }
void CDlgSetInputAttribute::sl_SetVerticalUp() { sendAdjustment(8); }
void CDlgSetInputAttribute::sl_SetVerticalDown() { sendAdjustment(9); }
