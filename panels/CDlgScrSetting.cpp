/*
 * Builds a fixed-size dialog whose two lists send a display resolution or a video mode to the
 * devices as soon as the operator changes them. The constructor creates and lays out the widgets
 * first and connects the signals last. From then on a list change runs its slot, which turns the
 * row position into a code, asks CCardDialogs::maySend and hands the code to both links. The
 * dialog keeps no state beyond its widgets and reads nothing back from a device. OK and Exit
 * differ only in the result they return.
 */
#include "panels/CDlgScrSetting.h"

#include "link/CLinks.h"
#include "panels/CCardCodes.h"
#include "viewbase/CDialogKeys.h"
#include "panels/CCardDialogs.h"
#include "panels/CWheelGuard.h"
#include "project/COutPutMgr.h"
#include "project/globals.h"

#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // QLabel guesses by default whether a text is rich text. The group and port names shown
    // through here are data, so one that happens to contain markup must still appear exactly as
    // written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Narrow margins and spacing inside a group box.
void tighten(QBoxLayout* layout)
{
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(2);
}

void logChoice(int code, int index, const QString& text)
{
    qDebug() << "index::::" << code << "nIndex:::" << index << "str::" << text;
}

} // namespace

CDlgScrSetting::CDlgScrSetting(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);

    // The order of these texts becomes the index order of m_sliders and m_spins. The layout
    // further down takes indexes 0 to 6 for the upper block and 7 for the bottom row, so adding or
    // moving a text means changing those numbers too.
    const char* const rowTexts[] = {"  亮  度:", "  对比度:", "  饱和度:", "  相  位:",
                                    "  时  钟:", "水平位置:", "垂直位置:", "  音  量:"};
    QList<QHBoxLayout*> rows;
    for (const char* text : rowTexts) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setFixedWidth(150);
        slider->setRange(0, 100);
        slider->setValue(50);
        auto* spin = new QSpinBox(this);
        spin->setRange(0, 100);
        spin->setValue(50);
        // Eight rows of these fit the window's height only as short as the
        // digits allow.
        spin->setFixedHeight(spin->fontMetrics().height() + 6);
        // The two connections feed each other but do not loop, because setValue emits nothing when
        // the value stays the same. Moving the slider to 70 sets the spin box to 70, which sets
        // the slider to 70 again, and there it ends. Both ranges must stay equal, or one side
        // would clamp the other's value.
        connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), slider, &QSlider::setValue);
        m_sliders << slider;
        m_spins << spin;
        auto* row = new QHBoxLayout;
        row->addWidget(plainLabel(QString::fromUtf8(text), this));
        row->addWidget(spin);
        row->addWidget(slider);
        row->addStretch();
        rows << row;
    }

    m_pResolutionBox = new QComboBox(this);
    m_pResolutionBox->setFixedWidth(130);
    // Filling an empty list selects its first entry and emits currentIndexChanged. The slots are
    // connected at the end of the constructor, so opening the dialog sends nothing, and the entry
    // first shown is simply the top of the list, not a value reported by a device.
    m_pResolutionBox->addItems(CCardCodes::displayResolutions());
    m_pModelBox = new QComboBox(this);
    m_pModelBox->setFixedWidth(130);
    m_pModelBox->insertItems(0, CCardCodes::displayModes());
    CWheelGuard::guard({m_pResolutionBox, m_pModelBox});  // both send as they change
    CCardDialogs::fitWidth(m_pResolutionBox, CCardCodes::displayResolutions());
    CCardDialogs::fitWidth(m_pModelBox, CCardCodes::displayModes());

    auto* settingBox = new QGroupBox(QStringLiteral("设置"), this);
    auto* settingLayout = new QVBoxLayout(settingBox);
    tighten(settingLayout);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(plainLabel(QStringLiteral("名 称:"), this));
    // Read once, while the dialog is built: a later change of the name does not show here. Without
    // an output manager the label stays empty.
    nameRow->addWidget(plainLabel(g_outPutMgr ? g_outPutMgr->m_strGroupName : QString(), this));
    nameRow->addStretch();
    nameRow->addWidget(plainLabel(QStringLiteral("分 辨 率:"), this));
    // 350 is a stretch factor, not a width in pixels.
    nameRow->addWidget(m_pResolutionBox, 350);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(plainLabel(QStringLiteral("端 口:"), this));
    portRow->addWidget(plainLabel(g_outPutMgr ? g_outPutMgr->m_strPortText : QString(), this));
    portRow->addStretch();
    portRow->addWidget(plainLabel(QStringLiteral("  模  式:"), this));
    portRow->addWidget(m_pModelBox, 350);
    settingLayout->addLayout(nameRow);
    settingLayout->addLayout(portRow);

    m_pAdjustBox = new QGroupBox(QStringLiteral("微调设置"), this);
    auto* adjustLayout = new QVBoxLayout(m_pAdjustBox);
    tighten(adjustLayout);
    // Has to follow tighten(), which sets the spacing to 2.
    adjustLayout->setSpacing(0);
    // The row widgets were created as children of the dialog. Adding a row to the box's layout
    // makes them children of the box, which is why disabling m_pAdjustBox below disables the
    // sliders and spin boxes as well.
    for (int i = 0; i < 7; ++i)
        adjustLayout->addLayout(rows[i]);
    adjustLayout->addStretch();
    adjustLayout->addLayout(rows[7]);

    m_pMenuBox = new QGroupBox(QStringLiteral("菜单选择"), this);
    auto* menuLayout = new QHBoxLayout(m_pMenuBox);
    tighten(menuLayout);
    auto* menuButton = new QPushButton(QStringLiteral("menu"), m_pMenuBox);
    auto* leftButton = new QPushButton(QStringLiteral("<"), m_pMenuBox);
    auto* rightButton = new QPushButton(QStringLiteral(">"), m_pMenuBox);
    auto* enterButton = new QPushButton(QStringLiteral("Enter"), m_pMenuBox);
    for (QPushButton* b : {menuButton, leftButton, rightButton, enterButton})
        menuLayout->addWidget(b);
    menuLayout->addStretch();
    // Neither the fine adjustments nor the menu keys have a device command.
    m_pAdjustBox->setEnabled(false);
    m_pMenuBox->setEnabled(false);

    auto* okButton = new QPushButton(QStringLiteral("确  认"), this);
    auto* exitButton = new QPushButton(QStringLiteral("退  出"), this);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(exitButton);
    buttonRow->addStretch();

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(settingBox);
    column->addWidget(m_pAdjustBox);
    column->addWidget(m_pMenuBox);
    column->addLayout(buttonRow);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(column);
    // 480 x 400 unless the rows need more in the font at hand (they would be
    // squashed and their texts cut); the margins above keep that for the
    // usual 9-point font.
    setFixedSize(QSize(480, 400).expandedTo(layout->minimumSize()));
    // No key is the default, so Return in a field or a list presses
    // nothing; a focused OK or Exit (both only close) takes Return itself.
    CDialogKeys::set(this, nullptr, {okButton, exitButton});

    connect(menuButton, &QPushButton::clicked, this, &CDlgScrSetting::sl_EnterMenuBtn);
    connect(leftButton, &QPushButton::clicked, this, &CDlgScrSetting::sl_LeftMenuBtn);
    connect(rightButton, &QPushButton::clicked, this, &CDlgScrSetting::sl_RightMenuBtn);
    connect(enterButton, &QPushButton::clicked, this, &CDlgScrSetting::sl_ExitMenuBtn);
    connect(m_pResolutionBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgScrSetting::sl_ResolutionBox);
    connect(m_pModelBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CDlgScrSetting::sl_ModelBox);
    connect(okButton, &QPushButton::clicked, this, &CDlgScrSetting::sl_SureOkBtn);
    connect(exitButton, &QPushButton::clicked, this, &CDlgScrSetting::sl_ExitBtn);
}

CDlgScrSetting::~CDlgScrSetting() = default;

// These slots do nothing, and no click reaches them while m_pMenuBox is disabled. The Enter button
// is the one connected to sl_ExitMenuBtn.
void CDlgScrSetting::sl_EnterMenuBtn() {}
void CDlgScrSetting::sl_LeftMenuBtn() {}
void CDlgScrSetting::sl_RightMenuBtn() {}
void CDlgScrSetting::sl_ExitMenuBtn() {}

void CDlgScrSetting::sl_ResolutionBox()
{
    // The slot takes no argument, so the index carried by the signal is dropped and the position
    // is read from the list.
    const int index = m_pResolutionBox->currentIndex();
    const int code = CCardCodes::displayResolutionCode(index);
    logChoice(code, index, m_pResolutionBox->currentText());
    // Code 0 means there is nothing to send. It is tested first, so maySend is not asked in that
    // case. The lambda is generic because it has to accept the manager of either link.
    if (code != 0 && CCardDialogs::maySend(this))
        CLinks::bothLinks([&](auto& mgr) { mgr.sendMenuC08(unsigned(code)); });
}

void CDlgScrSetting::sl_ModelBox()
{
    const int index = m_pModelBox->currentIndex();
    const int code = CCardCodes::displayModeCode(index);
    if (code != 0 && CCardDialogs::maySend(this))
        CLinks::bothLinks([&](auto& mgr) { mgr.sendMenuC02(unsigned(code)); });
    // Written whether or not the mode was sent, so this line in the log is no proof of a
    // transmission.
    logChoice(code, index, m_pModelBox->currentText());
}

void CDlgScrSetting::sl_SureOkBtn()
{
    // 1 is QDialog::Accepted and 0, used by sl_ExitBtn, is QDialog::Rejected. A caller can tell
    // the two apart, but choices already sent stay in force either way.
    done(1);
}

void CDlgScrSetting::sl_ExitBtn()
{
    done(0);
}
