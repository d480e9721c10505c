/*
 * Lets the user pick an opaque colour, with three spin boxes holding the value and three sliders
 * kept level with them. Each box and its slider set each other, and a change of either repaints
 * the preview through sl_changeColor. color() reads the boxes alone, so it still gives the choice
 * after done() has closed the window.
 */
#include "wall/CDlgSetColor.h"

#include "viewbase/CDialogKeys.h"
#include "project/globals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

CDlgSetColor::CDlgSetColor(QWidget* parent) : QDialog(parent)
{
    m_pRedLabel = new QLabel(QStringLiteral("R:"));
    m_pGreenLabel = new QLabel(QStringLiteral("G:"));
    m_pBlueLabel = new QLabel(QStringLiteral("B:"));
    QSpinBox** spins[] = {&m_pRedSpinBox, &m_pGreenSpinBox, &m_pBlueSpinBox};
    QSlider** sliders[] = {&m_pRedSlider, &m_pGreenSlider, &m_pBlueSlider};
    for (int i = 0; i < 3; ++i) {
        *spins[i] = new QSpinBox;
        (*spins[i])->setRange(0, 255);
        *sliders[i] = new QSlider(Qt::Horizontal);
        (*sliders[i])->setRange(0, 255);
    }
    m_pPreview = new QTextEdit;
    m_pPreview->setReadOnly(true);
    m_pPreview->setFixedSize(100, 100);
    m_pSureButton = new QPushButton(uiText(QStringLiteral("/sure_input")));
    m_pCancelButton = new QPushButton(uiText(QStringLiteral("/cancel_input")));

    // The two-way link comes to rest because setValue emits nothing for an unchanged value: a box
    // going from 50 to 80 moves the slider to 80, whose signal sets the box to 80 again and stops
    // there.
    for (int i = 0; i < 3; ++i) {
        connect(*spins[i], QOverload<int>::of(&QSpinBox::valueChanged), *sliders[i], &QSlider::setValue);
        connect(*sliders[i], &QSlider::valueChanged, *spins[i], &QSpinBox::setValue);
    }
    // Slots run in the order they were connected, so this loop has to follow the one above: when a
    // slider moves, its box has the new value before color() reads it.
    for (int i = 0; i < 3; ++i) {
        connect(*spins[i], QOverload<int>::of(&QSpinBox::valueChanged), this, &CDlgSetColor::sl_changeColor);
        connect(*sliders[i], &QSlider::valueChanged, this, &CDlgSetColor::sl_changeColor);
    }
    connect(m_pSureButton, &QPushButton::clicked, this, &CDlgSetColor::sl_sure);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CDlgSetColor::sl_cancel);

    setColor(50, 50, 50);
    // 50 moves nothing when a part starts there: paint the preview once.
    sl_changeColor();

    auto* column = new QVBoxLayout;
    QLabel* labels[] = {m_pRedLabel, m_pGreenLabel, m_pBlueLabel};
    for (int i = 0; i < 3; ++i) {
        auto* line = new QHBoxLayout;
        line->addWidget(labels[i]);
        line->addWidget(*spins[i]);
        line->addWidget(*sliders[i]);
        column->addLayout(line);
    }
    auto* top = new QHBoxLayout;
    top->addWidget(m_pPreview);
    top->addLayout(column);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pSureButton);
    buttons->addWidget(m_pCancelButton);
    auto* layout = new QVBoxLayout;
    layout->addLayout(top);
    layout->addLayout(buttons);
    setLayout(layout);
    setFixedSize(300, 150);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    // OK is the default; a focused Cancel takes Return itself.
    CDialogKeys::set(this, m_pSureButton, {m_pCancelButton});
}

CDlgSetColor::~CDlgSetColor() = default;

// Setting the boxes is enough: their signals carry the values on to the sliders and the preview.
void CDlgSetColor::setColor(int r, int g, int b)
{
    m_pRedSpinBox->setValue(r);
    m_pGreenSpinBox->setValue(g);
    m_pBlueSpinBox->setValue(b);
}

QColor CDlgSetColor::color() const
{
    // The shown text is parsed, so a prefix or suffix on a box would turn its part into 0, as does
    // a box emptied while typing.
    return QColor(m_pRedSpinBox->text().toInt(), m_pGreenSpinBox->text().toInt(), m_pBlueSpinBox->text().toInt(),
                  255);
}

void CDlgSetColor::sl_changeColor()
{
    m_pPreview->setAutoFillBackground(true);
    QPalette palette = m_pPreview->palette();
    // Base is the role a text edit paints its background with; setting Window instead would not
    // colour the preview.
    palette.setBrush(QPalette::Base, QBrush(color(), Qt::SolidPattern));
    m_pPreview->setPalette(palette);
}

void CDlgSetColor::sl_sure()
{
    done(1);
}

void CDlgSetColor::sl_cancel()
{
    done(0);
}
