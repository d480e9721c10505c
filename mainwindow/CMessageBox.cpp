/*
 * Collects a name, and for an input also a port number, and lets the dialog end with 1 only when
 * the model in g_inputMgr raises no objection. The constructor builds the widgets of both kinds
 * and leaves out of the layout what the kind does not need. setMode() then fills the fields and,
 * for a rename, leaves the starting values in m_strName and m_nPort. sl_ok() compares the fields
 * with those values and the model, and only after that overwrites them with what result() hands
 * out.
 */
#include "mainwindow/CMessageBox.h"

#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "viewbase/CDialogKeys.h"
#include "mainwindow/CInputWidgetTree.h"
#include "project/CModalSeam.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// The group of this name is left out when the group chooser is filled.
const QString kShutInput = QStringLiteral("shutInput");

} // namespace

// A kind other than KindInput is taken as KindGroup, so the later tests of m_nKind have just two
// cases to tell apart.
CMessageBox::CMessageBox(int kind, QWidget* parent)
    : QDialog(parent)
    , m_nKind(kind == KindInput ? KindInput : KindGroup)
{
    m_btnOk = new QPushButton(uiText(QStringLiteral("/sure_input")), this);
    m_btnCancel = new QPushButton(uiText(QStringLiteral("/cancel_input")), this);
    m_editName = new QLineEdit(this);
    m_editPort = new QLineEdit(this);
    // Stops letters, signs and numbers above 1000 while typing. An empty field still passes the
    // validator as unfinished text, which is why sl_setEnable() tests for it.
    m_editPort->setValidator(new QIntValidator(0, 1000, m_editPort));
    m_comboGroup = new QComboBox(this);
    m_comboGroup->setFixedWidth(150);
    m_labelName = new QLabel(uiText(QStringLiteral("/input_name")), this);
    m_labelPort = new QLabel(uiText(QStringLiteral("/input_port")), this);
    m_labelGroup = new QLabel(uiText(QStringLiteral("/select_group")), this);
    // Plain text, so that a caption containing markup characters is shown as it is written.
    for (QLabel* label : {m_labelName, m_labelPort, m_labelGroup})
        label->setTextFormat(Qt::PlainText);
    m_labelName->setBuddy(m_editName);
    m_labelPort->setBuddy(m_editPort);
    m_labelGroup->setBuddy(m_comboGroup);

    buildLayout();
    setWindowTitle(uiText(QStringLiteral("/wintitle_input")));
    setFixedWidth(300);
    // The fields are still empty here; from now on sl_setEnable() decides.
    m_btnOk->setEnabled(false);

    // textChanged also fires for setText(), so the pre-filling in setMode() updates OK in the same
    // way as typing does.
    connect(m_editName, &QLineEdit::textChanged, this, &CMessageBox::sl_setEnable);
    connect(m_editPort, &QLineEdit::textChanged, this, &CMessageBox::sl_setEnable);
    connect(m_btnOk, &QPushButton::clicked, this, &CMessageBox::sl_ok);
    connect(m_btnCancel, &QPushButton::clicked, this, &CMessageBox::sl_close);

    fillGroups();
    CDialogKeys::set(this, m_btnOk, {m_btnCancel});
    // Typing starts in the name field.
    m_editName->setFocus();
}

CMessageBox::~CMessageBox()
{
    // The group row belongs to no layout of the dialog.
    delete m_layoutGroup;
}

// Rows are built for both kinds and then placed by kind. The widgets are children of the dialog,
// not of their rows, so a row can be dropped while its widgets live on.
void CMessageBox::buildLayout()
{
    m_layoutName = new QHBoxLayout;
    m_layoutName->addWidget(m_labelName);
    m_layoutName->addWidget(m_editName);

    m_layoutPort = new QHBoxLayout;
    m_layoutPort->addWidget(m_labelPort);
    m_layoutPort->addWidget(m_editPort);

    m_layoutGroup = new QHBoxLayout;
    m_layoutGroup->addWidget(m_labelGroup);
    m_layoutGroup->addWidget(m_comboGroup);
    m_layoutGroup->addStretch();
    m_labelGroup->hide();
    m_comboGroup->hide();

    m_layoutButtons = new QHBoxLayout;
    m_layoutButtons->addStretch();
    m_layoutButtons->addWidget(m_btnOk);
    m_layoutButtons->addWidget(m_btnCancel);

    m_layoutMain = new QVBoxLayout(this);
    m_layoutMain->addLayout(m_layoutName);
    if (m_nKind == KindInput) {
        m_layoutMain->addLayout(m_layoutPort);
    } else {
        m_labelPort->hide();
        m_editPort->hide();
        // Deletes the row only. The hidden port field stays, and enteredPort() reads it as 0 for a
        // group.
        delete m_layoutPort;
        m_layoutPort = nullptr;
    }
    m_layoutMain->addLayout(m_layoutButtons);
}

void CMessageBox::fillGroups()
{
    m_comboGroup->clear();
    if (!g_inputMgr)
        return;
    for (const QString& name : g_inputMgr->groupNames()) {
        if (name != kShutInput)
            m_comboGroup->addItem(name);
    }
}

// A mode other than ModeRename counts as ModeNew. In a rename the values read here are also the
// ones checkRename() compares with, so this has to run before exec().
void CMessageBox::setMode(int mode)
{
    m_nMode = mode == ModeRename ? ModeRename : ModeNew;

    if (m_nMode == ModeNew) {
        if (m_nKind == KindGroup) {
            m_editName->setText(uiText(QStringLiteral("/new_group")));
        } else {
            // Finds the lowest free number from 1 up: with ports 1, 2 and 4 taken, n stops at 3,
            // and the name offered is the port caption followed by 3. Without a model the offer is
            // 1.
            int n = 1;
            while (g_inputMgr && g_inputMgr->findPortByNumber(n))
                ++n;
            m_editName->setText(uiText(QStringLiteral("/input_port")) + QString::number(n));
            m_editPort->setText(QString::number(n));
        }
    } else {
        // The parent is preferred; a dialog opened from another widget falls back to the global
        // tree, which may also be null.
        auto* tree = qobject_cast<CInputWidgetTree*>(parentWidget());
        if (!tree)
            tree = g_inputTree;
        if (m_nKind == KindInput) {
            // Writes straight into the members. Without a tree they keep their initial values, an
            // empty name and port 0.
            if (tree)
                tree->currentInput(&m_strName, &m_nPort);
            m_editName->setText(m_strName);
            m_editPort->setText(QString::number(m_nPort));
        } else {
            // A group rename starts from the group's own name.
            QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
            m_strName = item ? item->text(0) : QString();
            // Matches the 0 that the empty port field yields, so a group rename always takes the
            // same-port branch of checkRename().
            m_nPort = 0;
            m_editName->setText(m_strName);
        }
    }

    setWindowTitle(uiText(m_nKind == KindInput && m_nMode == ModeNew ? QStringLiteral("/wintitle_new_input")
                                                                       : QStringLiteral("/wintitle_input")));
    // Selects at most the first ten characters, so typing replaces them; of a name of twelve the
    // last two would remain.
    m_editName->setSelection(0, 10);
    // Called directly because setText() with an unchanged text emits no signal, as when the name
    // to rename is empty.
    sl_setEnable();
}

void CMessageBox::result(QString* name, int* port) const
{
    if (name)
        *name = m_strName;
    if (port)
        *port = m_nPort;
}

void CMessageBox::sl_setEnable()
{
    bool enable = !m_editName->text().isEmpty();
    if (m_nKind == KindInput)
        enable = enable && !m_editPort->text().isEmpty();
    m_btnOk->setEnabled(enable);
}

// The members are overwritten only after the check, since checkRename() still needs the starting
// values in them. A refusal returns early and keeps the dialog open with the entered text.
void CMessageBox::sl_ok()
{
    const bool refused = m_nMode == ModeRename ? checkRename() : checkNew();
    if (refused)
        return;
    m_strName = m_editName->text();
    m_nPort = enteredPort();
    done(1);
}

void CMessageBox::sl_close()
{
    done(0);
}

QString CMessageBox::sl_setModel()
{
    return m_comboGroup->currentText();
}

int CMessageBox::enteredPort() const
{
    return m_editPort->text().toInt();  // 0 when empty
}

// Returns true so that a check can show its warning and refuse in a single return statement.
bool CMessageBox::warn(const QString& titleKey, const QString& textKey)
{
    // The one answer is Yes, which is also what closing the box means.
    CModalSeam::warning(this, uiText(titleKey), uiText(textKey), QMessageBox::Yes);
    return true;
}

// The number is tested before the name, so an input that clashes in both gets one warning, the one
// about the number. Without a model nothing is refused.
bool CMessageBox::checkNew()
{
    const QString name = m_editName->text();
    if (!g_inputMgr)
        return false;
    if (m_nKind == KindInput) {
        if (g_inputMgr->findPortByNumber(enteredPort()))
            return warn(QStringLiteral("/input_new_input"), QStringLiteral("/input_new_input_text"));
        if (g_inputMgr->findPortByName(name))
            return warn(QStringLiteral("/input_rename_input"), QStringLiteral("/input_rename_input_text"));
        return false;
    }
    // A group has no port number, so only its name is tested.
    if (g_inputMgr->hasGroup(name))
        return warn(QStringLiteral("/input_new_input_group"), QStringLiteral("/input_new_input_group_text"));
    return false;
}

bool CMessageBox::checkRename()
{
    const QString name = m_editName->text();
    if (!g_inputMgr)
        return false;
    const int port = enteredPort();
    // The port is unchanged, so its number is not looked up: the search would find the input being
    // renamed. For input "Cam" on port 5, pressing OK at once passes, while "Door" on port 5 is
    // refused if another input is called "Door".
    if (port == m_nPort) {
        if (name == m_strName)
            return false;
        if (m_nKind == KindInput) {
            if (g_inputMgr->findPortByName(name))
                return warn(QStringLiteral("/input_rename_input"), QStringLiteral("/input_rename_input_text"));
        } else if (g_inputMgr->hasGroup(name)) {
            return warn(QStringLiteral("/input_new_input_group"), QStringLiteral("/input_new_input_group_text"));
        }
        return false;
    }
    if (g_inputMgr->findPortByNumber(port))
        return warn(QStringLiteral("/input_new_input"), QStringLiteral("/input_new_input_text"));
    return false;
}
