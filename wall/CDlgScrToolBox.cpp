/*
 * Asks for a grid size, a name or a window number in one small window, showing just the fields the
 * mode needs. The constructor builds all three fields, prefills them and only then connects their
 * signals, so OK stays off until the user edits something. Each edit slot checks its field,
 * switches OK and stores an accepted value in a member; a refused entry leaves the last accepted
 * value there. sl_Ok reads the mode from the shared COutPutMgr again, so it must not change while
 * the dialog is open. A window number gets its range and duplicate tests there; the other modes
 * close at once.
 */
#include "wall/CDlgScrToolBox.h"

#include "viewbase/CDialogKeys.h"
#include "viewbase/wallglobals.h"
#include "project/CModalSeam.h"
#include "project/COutPutMgr.h"
#include "project/globals.h"
#include "wall/CMonitorItem.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The values are compared with COutPutMgr::m_nToolBoxMode, so they can't be renumbered here alone.
enum Mode { ModeName = 1, ModeRowsColumns = 2, ModePort = 3 };

// The plain text format keeps markup characters in a looked-up text from being read as rich text.
QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QHBoxLayout* row(QWidget* first, QWidget* second)
{
    auto* layout = new QHBoxLayout;
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addStretch();
    return layout;
}

} // namespace

CDlgScrToolBox::CDlgScrToolBox(QWidget* parent) : QDialog(parent)
{
    const int mode = g_outPutMgr->m_nToolBoxMode;

    auto* group = new QGroupBox(uiText(QStringLiteral("/configure_output_image_outputimage")));
    group->setFixedWidth(200);
    auto* groupLayout = new QVBoxLayout;

    QLabel* rowsLabel = plainLabel(uiText(QStringLiteral("/video_rows_outputimage")));
    QLabel* columnsLabel = plainLabel(uiText(QStringLiteral("/video_cols_outputimage")));
    QLabel* nameLabel = plainLabel(QStringLiteral("分組名称:"));
    if (mode == ModeName)
        nameLabel->setText(uiText(QStringLiteral("/video_name")));
    else if (mode == ModePort)
        nameLabel->setText(uiText(QStringLiteral("/video_port")));

    m_pRowEdit = new QLineEdit;
    m_pRowEdit->setFixedWidth(120);
    m_pRowEdit->setMaxLength(3);
    m_pColumnEdit = new QLineEdit;
    m_pColumnEdit->setFixedWidth(120);
    m_pColumnEdit->setMaxLength(3);
    m_pColumnEdit->setValidator(new QIntValidator(1, 1000, m_pColumnEdit));
    m_pNameEdit = new QLineEdit;
    m_pNameEdit->setFixedWidth(120);
    m_pNameEdit->setMaxLength(20);
    // The validator only stops impossible typing: a short number such as 12 counts as unfinished,
    // still reaches sl_ReNameEdit and enables OK, so the range is tested in sl_Ok.
    if (mode == ModePort)
        m_pNameEdit->setValidator(new QIntValidator(100, 999, m_pNameEdit));

    m_pOkButton = new QPushButton(uiText(QStringLiteral("/sure_outputimage")));
    m_pOkButton->setFixedSize(70, 25);
    m_pOkButton->setEnabled(false);
    m_pCancelButton = new QPushButton(uiText(QStringLiteral("/cancel_outputimage")));
    m_pCancelButton->setFixedSize(70, 25);

    QHBoxLayout* buttons = row(m_pOkButton, m_pCancelButton);
    if (mode == ModeRowsColumns) {
        groupLayout->addLayout(row(rowsLabel, m_pRowEdit));
        groupLayout->addLayout(row(columnsLabel, m_pColumnEdit));
        groupLayout->addLayout(buttons);
        group->setFixedHeight(120);
        setFixedHeight(150);
        // The name field is not shown in this mode.
        nameLabel->setParent(this);
        m_pNameEdit->setParent(this);
        nameLabel->hide();
        m_pNameEdit->hide();
    } else {
        groupLayout->addLayout(row(nameLabel, m_pNameEdit));
        groupLayout->addLayout(buttons);
        group->setFixedHeight(80);
        setFixedHeight(100);
        // Fields outside the layout get the dialog as parent, so that they are freed with it, and
        // are hidden, or they would show in its top left corner. They must exist in every mode, as
        // the code below fills and connects them.
        for (QWidget* w : {static_cast<QWidget*>(rowsLabel), static_cast<QWidget*>(m_pRowEdit),
                           static_cast<QWidget*>(columnsLabel), static_cast<QWidget*>(m_pColumnEdit)}) {
            w->setParent(this);
            w->hide();
        }
    }
    group->setLayout(groupLayout);
    auto* layout = new QHBoxLayout;
    layout->addWidget(group);
    setLayout(layout);
    setFixedWidth(240);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);

    if (g_screenView) {
        m_pRowEdit->setText(QString::number(g_screenView->m_nRows));
        m_pColumnEdit->setText(QString::number(g_screenView->m_nColumns));
    }
    m_pNameEdit->setText(mode == ModePort ? g_outPutMgr->m_strPortText : g_outPutMgr->m_strGroupName);

    // Connected after the prefill, so the preset texts run no slot. That is why the counts are
    // copied by hand below, while m_strName stays empty until the name is edited.
    connect(m_pOkButton, &QPushButton::clicked, this, &CDlgScrToolBox::sl_Ok);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CDlgScrToolBox::sl_CanCel);
    connect(m_pRowEdit, &QLineEdit::textChanged, this, &CDlgScrToolBox::sl_RowEdit);
    connect(m_pColumnEdit, &QLineEdit::textChanged, this, &CDlgScrToolBox::sl_ColumnEdit);
    connect(m_pNameEdit, &QLineEdit::textChanged, this, &CDlgScrToolBox::sl_ReNameEdit);

    m_nRows = m_pRowEdit->text().toInt();
    m_nColumns = m_pColumnEdit->text().toInt();
    m_pOkButton->setEnabled(false);
    // No key is the default, so Return in a field takes nothing; a focused
    // Cancel takes Return itself.
    CDialogKeys::set(this, nullptr, {m_pCancelButton});
}

CDlgScrToolBox::~CDlgScrToolBox() = default;

void CDlgScrToolBox::sl_RowEdit()
{
    const int n = m_pRowEdit->text().toInt();
    // A grid has at least one row: zero, negatives and non-numbers are refused.
    if (n < 1) {
        m_pOkButton->setEnabled(false);
        return;
    }
    if (!m_pRowEdit->text().isEmpty() && !m_pColumnEdit->text().isEmpty())
        m_pOkButton->setEnabled(true);
    m_nRows = n;
}

void CDlgScrToolBox::sl_ColumnEdit()
{
    const int n = m_pColumnEdit->text().toInt();
    // The product is taken with the rows last accepted: with 4 rows, 249 columns (996) pass and
    // 250 (1000) are refused.
    if (n != 0 && n * m_nRows <= 999) {
        if (!m_pRowEdit->text().isEmpty() && !m_pColumnEdit->text().isEmpty())
            m_pOkButton->setEnabled(true);
        m_nColumns = n;
        return;
    }
    m_pOkButton->setEnabled(false);
}

void CDlgScrToolBox::sl_ReNameEdit()
{
    const QString text = m_pNameEdit->text();
    m_pOkButton->setEnabled(!text.isEmpty());
    if (!text.isEmpty())
        m_strName = text;
}

void CDlgScrToolBox::refusePort(const char* textKey)
{
    CModalSeam::notice(CModalSeam::Information, this, uiText(QStringLiteral("/port_set_dialog_title")),
                       uiText(QLatin1String(textKey)), uiText(QStringLiteral("/port_set_dialog_sure_button")));
}

void CDlgScrToolBox::sl_Ok()
{
    if (g_outPutMgr->m_nToolBoxMode != ModePort) {
        done(1);
        return;
    }
    const int port = m_strName.toInt();
    // 500 is the highest number taken; 0, which toInt also gives for a non-number, is refused.
    if (port < 1 || port > 500) {
        refusePort("/port_set_dialog_text1");
        return;
    }
    // Numbers up to g_nPorts count as taken: with g_nPorts at 16, 16 is refused and 17 goes on to
    // the search below.
    if (port <= g_nPorts) {
        refusePort("/port_set_dialog_text2");
        return;
    }
    if (g_monitorView && g_monitorView->m_pScene) {
        const QList<QGraphicsItem*> items = g_monitorView->m_pScene->items();
        for (QGraphicsItem* item : items) {
            // For an item of another kind the cast gives null, and the item is passed over.
            const auto* window = dynamic_cast<const CMonitorItem*>(item);
            if (window && window->m_nPort == port) {
                refusePort("/port_set_dialog_text2");
                return;
            }
        }
    }
    done(1);
}

void CDlgScrToolBox::sl_CanCel()
{
    // Closing by the title bar does not pass here and leaves the counts as they are, so a caller
    // must go by the result.
    m_nRows = 0;
    m_nColumns = 0;
    done(0);
}
