/*
 * Shows the device model and the program version as two plain text lines in a titled group box, in
 * a window of fixed size.
 */
#include "mainwindow/CDlgAbout.h"

#include "viewbase/CDialogKeys.h"
#include "project/globals.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Set before the text, so a model name with markup characters is shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

CDlgAbout::CDlgAbout(QWidget* parent)
    : QDialog(parent)
{
    setFixedSize(260, 160);

    m_pGroupBox = new QGroupBox(uiText(QStringLiteral("/about_dialog")), this);
    auto* lines = new QVBoxLayout(m_pGroupBox);
    lines->addWidget(plainLabel(g_machineType, m_pGroupBox));
    lines->addWidget(plainLabel(QStringLiteral("V2.6.627"), m_pGroupBox));

    m_pHLayout = new QHBoxLayout(this);
    m_pHLayout->addWidget(m_pGroupBox);

    setWindowFlags(Qt::WindowCloseButtonHint);
    CDialogKeys::set(this, nullptr, {});
}

CDlgAbout::~CDlgAbout()
{
    // Deleting a layout leaves its widgets alone; the group box goes later with the dialog's other
    // children.
    delete m_pHLayout;
    m_pHLayout = nullptr;
}
