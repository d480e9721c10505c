/*
 * Asks for a partition name, or for a port and one of the known names, depending on the dialog
 * mode that the manager holds at construction. The constructor builds the widgets of both layouts,
 * shows one set and hides the other, then connects the slots. These slots take each accepted value
 * into m_strName and m_nPort and switch OK and the tick marks. OK checks the name once more
 * against the existing partitions before it closes with 1; Cancel closes with 0.
 */
#include "mainwindow/CDlgSavePortMessageBox.h"

#include "viewbase/CDialogKeys.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "project/CModalSeam.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// A tick that shows whether the input beside it is accepted. It is disabled so that only the slots
// change it.
QCheckBox* newMark()
{
    auto* mark = new QCheckBox;
    mark->setEnabled(false);
    return mark;
}

QHBoxLayout* row(std::initializer_list<QWidget*> widgets)
{
    auto* layout = new QHBoxLayout;
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return layout;
}

QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CDlgSavePortMessageBox::CDlgSavePortMessageBox(QWidget* parent) : QDialog(parent)
{
    // Must be set before construction, as the layout is chosen once: 3 gives the port and name
    // list, any other value the name field.
    const int mode = g_saveOutputProgramMgr->m_nDialogMode;

    auto* box = new QGroupBox(uiText(QStringLiteral("/save_set")));
    QLabel* nameLabel = plainLabel(uiText(QStringLiteral("/partition_name")));
    QLabel* portLabel = plainLabel(QStringLiteral("分区端口:"));
    m_pNameEdit = new QLineEdit;
    m_pPortEdit = new QLineEdit;
    m_pNameCheck = newMark();
    m_pPortCheck = newMark();
    m_pComboCheck = newMark();
    m_pNameCombo = new QComboBox;
    m_pOkButton = new QPushButton(uiText(QStringLiteral("/sure_partition")));
    m_pCancelButton = new QPushButton(uiText(QStringLiteral("/cancel_partition")));

    auto* boxLayout = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOkButton);
    buttons->addWidget(m_pCancelButton);
    int fixedHeight = 120;
    if (mode == 3) {
        boxLayout->addLayout(row({m_pPortCheck, portLabel, m_pPortEdit}));
        boxLayout->addLayout(row({m_pComboCheck, nameLabel, m_pNameCombo}));
        boxLayout->addStretch();
        boxLayout->addLayout(buttons);
        fixedHeight = 142;
        // Filled before the connections, so neither this nor the preselection runs sl_CurrentText.
        m_pNameCombo->addItems(g_saveOutputProgramMgr->m_names);
        m_pNameCombo->setCurrentText(g_saveOutputProgramMgr->m_strLastName);
        // The name layout's widgets are made but never shown.
        for (QWidget* unused : {static_cast<QWidget*>(m_pNameCheck), static_cast<QWidget*>(m_pNameEdit)})
            unused->setParent(this), unused->hide();
    } else {
        boxLayout->addLayout(row({m_pNameCheck, nameLabel, m_pNameEdit}));
        boxLayout->addStretch();
        boxLayout->addLayout(buttons);
        fixedHeight = 120;
        if (g_saveOutputProgram) {
            QTreeWidgetItem* current = g_saveOutputProgram->currentItem();
            // Only an item below another one can supply a name; with a top-level item or no
            // selection the field starts empty.
            if (current && current->parent())
                if (const CSaveOutputProgramChild* child = g_saveOutputProgramGroup->childOfItem(current)) {
                    m_pNameEdit->setText(child->m_strName);  // before the connections: no edit
                    m_pNameEdit->selectAll();                // typing replaces it
                }
        }
        // These are in no layout that would give them a parent, so the dialog takes them over and
        // deletes them with itself. They must exist in either mode, because the sizes, connections
        // and slots below use them.
        for (QWidget* unused : {static_cast<QWidget*>(m_pPortCheck), static_cast<QWidget*>(portLabel),
                                static_cast<QWidget*>(m_pPortEdit), static_cast<QWidget*>(m_pComboCheck),
                                static_cast<QWidget*>(m_pNameCombo)})
            unused->setParent(this), unused->hide();
    }
    box->setLayout(boxLayout);
    auto* layout = new QHBoxLayout;
    layout->addWidget(box);
    setLayout(layout);

    m_pNameCombo->setFixedSize(120, 20);
    m_pNameEdit->setFixedSize(120, 20);
    m_pPortEdit->setFixedSize(120, 20);
    m_pOkButton->setFixedSize(60, 20);
    m_pCancelButton->setFixedSize(60, 20);
    // The validator still lets unfinished input such as an empty field or 0 through to
    // textChanged, so sl_RePort tests the range itself.
    m_pPortEdit->setValidator(new QIntValidator(1, 1000, m_pPortEdit));
    setFixedSize(250, fixedHeight);

    connect(m_pNameEdit, &QLineEdit::textChanged, this, &CDlgSavePortMessageBox::sl_ReName);
    connect(m_pPortEdit, &QLineEdit::textChanged, this, &CDlgSavePortMessageBox::sl_RePort);
    connect(m_pOkButton, &QAbstractButton::clicked, this, &CDlgSavePortMessageBox::sl_SureOk);
    connect(m_pCancelButton, &QAbstractButton::clicked, this, &CDlgSavePortMessageBox::sl_Close);
    connect(m_pNameCombo, &QComboBox::currentTextChanged, this, &CDlgSavePortMessageBox::sl_CurrentText);

    setWindowTitle(uiText(QStringLiteral("/wintitle_partition")));
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);

    // Typing starts in the name field; Return takes the name once OK is
    // enabled, and closes the dialog on a focused Cancel.
    CDialogKeys::set(this, m_pOkButton, {m_pCancelButton});
    if (mode != 3)
        m_pNameEdit->setFocus();

    m_strName.clear();
    m_nPort = 0;
    // OK waits for an edit, even when a name was filled in above: that text was set before the
    // connections and has not been taken into m_strName.
    m_pOkButton->setEnabled(false);
    m_pNameCheck->setChecked(false);
    m_pPortCheck->setChecked(false);
    m_pComboCheck->setChecked(false);
    // Takes the preselected name in the port layout. In the name layout the list is empty, so
    // m_strName stays empty until sl_ReName accepts a name.
    sl_CurrentText();
}

CDlgSavePortMessageBox::~CDlgSavePortMessageBox() = default;

void CDlgSavePortMessageBox::sl_ReName()
{
    const QString text = m_pNameEdit->text();
    if (text.isEmpty())
        return;  // the last accepted name and OK stay
    // A refused name leaves m_strName at the last accepted one, with OK disabled. With "Hall" in
    // the list, typing "Hal" is accepted, "Hall" is refused while m_strName stays "Hal", and
    // "Hall2" is accepted again.
    if (g_saveOutputProgramMgr->m_names.contains(text)) {
        m_pNameCheck->setChecked(false);
        m_pOkButton->setEnabled(false);
        return;
    }
    m_pNameCheck->setChecked(true);
    m_pOkButton->setEnabled(true);
    m_strName = text;
}

void CDlgSavePortMessageBox::sl_RePort()
{
    // toInt() gives 0 for an empty field, which falls outside the range and disables OK.
    const int port = m_pPortEdit->text().toInt();
    if (port >= 1 && port <= 1000) {
        // Starts true, so an empty item list counts as fully grouped. A single item without a
        // group leaves the chosen name alone.
        bool allGrouped = true;
        for (QTreeWidgetItem* item : qAsConst(g_saveOutputProgramMgr->m_items))
            allGrouped = allGrouped && g_saveOutputProgramMgr->groupOf(item);
        // If this changes the selection, sl_CurrentText runs and m_strName follows.
        if (allGrouped)
            m_pNameCombo->setCurrentText(g_saveOutputProgramMgr->m_strLastName);
        m_pPortCheck->setChecked(true);
        m_pComboCheck->setChecked(true);
        m_pOkButton->setEnabled(true);
        m_nPort = port;
        return;
    }
    // m_nPort keeps the last valid port; the disabled OK keeps it from being confirmed.
    m_pOkButton->setEnabled(false);
    m_pPortCheck->setChecked(false);
    m_pComboCheck->setChecked(false);
}

void CDlgSavePortMessageBox::sl_SureOk()
{
    // Reached in the port layout when the name list is empty: a valid port enables OK, but the
    // click does nothing.
    if (m_strName.isEmpty())
        return;
    // Looks at the partitions themselves, not at m_names as sl_ReName does. Without the partition
    // view, the group is searched instead. A name listed in m_releasedNames passes even while a
    // partition still bears it.
    const bool used = g_saveOutputProgram ? g_saveOutputProgram->isPartitionNameUsed(m_strName)
                                          : g_saveOutputProgramGroup->childNamed(m_strName) != nullptr;
    if (used && !m_releasedNames.contains(m_strName)) {
        CModalSeam::warning(this, QStringLiteral("Velmora"),
                            QStringLiteral("分区名字已经存在。\n你不能再使用这个分区名字"), QMessageBox::Yes);
        return;
    }
    done(1);
}

void CDlgSavePortMessageBox::sl_Close()
{
    // m_strName and m_nPort keep what was taken so far, so only the result 0 tells a cancel from
    // an OK.
    done(0);
}

void CDlgSavePortMessageBox::sl_CurrentText()
{
    m_strName = m_pNameCombo->currentText();
}
