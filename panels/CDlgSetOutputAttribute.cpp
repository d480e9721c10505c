/*
 * Adjusts the card behind one output, sending a resolution, video mode or CV standard when it is
 * chosen. The constructor adds the two video lists to the window built by CCardPortDialog and
 * fills the port lists last; showCard then enables what the card type offers. Commands carry a
 * code and a menu number but no port, so they act on the output selected on the device.
 */
#include "panels/CDlgSetOutputAttribute.h"

#include "link/CLinks.h"
#include "panels/CCardCodes.h"
#include "panels/CCardDialogs.h"
#include "project/globals.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CDlgSetOutputAttribute::CDlgSetOutputAttribute(int port) : CCardPortDialog(OutputSide, nullptr)
{
    m_pVideoModeCombo = new QComboBox(this);
    for (const QString& mode : CCardCodes::outputVideoModes())
        m_pVideoModeCombo->addItem(tr(mode.toUtf8().constData()));
    m_pCvStandardCombo = new QComboBox(this);
    for (const QString& standard : CCardCodes::cvStandards())
        m_pCvStandardCombo->addItem(tr(standard.toUtf8().constData()));
    auto* videoRow = new QHBoxLayout;
    // The second character picks the list: 'v' in "/video_mode" gives the video modes, 'c' in
    // "/cv_video_mode" the CV standards.
    for (const char* key : {"/video_mode", "/cv_video_mode"}) {
        auto* label = new QLabel(uiText(QLatin1String(key)), this);
        label->setTextFormat(Qt::PlainText);
        videoRow->addWidget(label);
        videoRow->addWidget(key[1] == 'v' ? m_pVideoModeCombo : m_pCvStandardCombo);
    }
    buildWindow(videoRow, {{"/luminance", 99, 50}, {"/saturability", 99, 50}});
    // Disabled once here; showCard changes just their visibility, so they stay inactive when
    // shown.
    m_pAdjustBox->setEnabled(false);
    m_pOsdBox->setEnabled(false);

    connectPortLists();
    connect(m_pVideoModeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgSetOutputAttribute::sl_videoModeChanged);
    connect(m_pCvStandardCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgSetOutputAttribute::sl_cvVideoModeChanged);
    // Must stay last: a port choice can lead to showCard, which uses the widgets created above.
    fillPortLists(port);
}

CDlgSetOutputAttribute::CDlgSetOutputAttribute(QWidget* parent) : CCardPortDialog(OutputSide, parent)
{
}

CDlgSetOutputAttribute::~CDlgSetOutputAttribute() = default;

void CDlgSetOutputAttribute::showCard(int cardType)
{
    m_pResolutionCombo->clear();
    const QStringList resolutions = CCardCodes::outputResolutions(cardType);
    m_pResolutionCombo->addItems(resolutions);
    m_pResolutionCombo->setEnabled(!resolutions.isEmpty());
    // Type 4 alone has video modes. The CV standards start disabled for every card and open up
    // when sl_videoModeChanged sees "CV".
    m_pVideoModeCombo->setEnabled(cardType == 4);
    m_pCvStandardCombo->setEnabled(false);
    const bool sdi = cardType == 6;
    m_pAdjustBox->setVisible(sdi);
    m_pOsdBox->setVisible(sdi);
    // Set after the list is filled, because sl_resolutionComboboxChanged enables Apply whenever it
    // runs and would otherwise override this.
    m_pApplyButton->setEnabled(cardType == 2 || cardType == 4 || cardType == 5);
    // Every card with a list takes its choice at once (PJ included).
    m_bApplyAtOnce = !resolutions.isEmpty() || cardType == 2;
}

void CDlgSetOutputAttribute::sl_resolutionComboboxChanged(const QString& text)
{
    m_strResolution = text;
    m_pApplyButton->setEnabled(true);
    if (m_bApplyAtOnce)
        sl_applyBtnClicked();
}

void CDlgSetOutputAttribute::sl_applyBtnClicked()
{
    const int code = CCardCodes::resolutionCode(m_strResolution, CCardCodes::OutputColumn);
    // An empty or unknown resolution text has code 0 and sends nothing.
    if (code == 0 || !canSend())
        return;
    CLinks::sendCardMenu(code, CCardCodes::kMenuResolution);
}

void CDlgSetOutputAttribute::sl_videoModeChanged(int index)
{
    if (index < 0)
        return;
    const QString text = m_pVideoModeCombo->itemText(index);
    // Done before canSend is asked, so the CV list follows the chosen mode even when nothing can
    // be sent. The comparison needs the entry to read exactly "CV".
    m_pCvStandardCombo->setEnabled(text == QLatin1String("CV"));
    if (canSend())
        CLinks::sendCardMenu(CCardCodes::outputVideoModeCode(text), CCardCodes::kMenuVideoMode);
}

void CDlgSetOutputAttribute::sl_cvVideoModeChanged(int index)
{
    if (index < 0 || !canSend())
        return;
    // Uses the same menu number as the video modes; the code alone tells the device which of the
    // two was chosen.
    CLinks::sendCardMenu(CCardCodes::cvStandardCode(m_pCvStandardCombo->itemText(index)),
                         CCardCodes::kMenuVideoMode);
}
