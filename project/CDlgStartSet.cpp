/*
 * Keeps one list of network and one of serial connections, shows one of them at a time and opens a
 * project for the row chosen. Adding runs a modal settings dialog and, if the manager took its
 * client, stores that client and any imported file in the new row's data. The managers keep the
 * clients; a row just refers to one, so removing a row also has to erase the client there.
 * m_bSerialShown must match the visible tree, because add, remove and OK use it to pick the list.
 * At OK the row, a remembered import or the default becomes one Choice for CProjectOpener.
 */
#include "project/CDlgStartSet.h"

#include "link/CDeviceModels.h"
#include "project/CDlgNetControlSet.h"
#include "project/CDlgSerialControlSet.h"
#include "viewbase/CDialogKeys.h"
#include "project/CModalSeam.h"
#include "project/CProjectFile.h"
#include "project/CProjectOpener.h"
#include "link/CSerialClientMgr.h"
#include "link/CTcpClientMgr.h"
#include "project/globals.h"

#include <QDebug>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both trees share this column order, and sl_accept relies on it: it reads the model from column 1
// and the project from column 2.
void setUpTree(QTreeWidget* tree, const char* firstKey)
{
    tree->setColumnCount(3);
    tree->setHeaderLabels({uiText(QString::fromLatin1(firstKey)), uiText(QStringLiteral("/device_type")),
                           uiText(QStringLiteral("/program_name"))});
    // A starting width, which insertRow treats as the minimum. The third column gets no width,
    // since the header stretches its last section over the space that remains.
    tree->setColumnWidth(0, 120);
    tree->setColumnWidth(1, 150);
}

} // namespace

CDlgStartSet::CDlgStartSet(QWidget* parent) : QDialog(parent)
{
    // Captions in pixels, like the fixed geometry they have to fit.
    QFont captions = font();
    captions.setPixelSize(12);
    setFont(captions);
    m_pConnectWayBox = new QGroupBox(uiText(QStringLiteral("/connect_way")));
    m_pConnectWayBox->setFixedWidth(100);
    m_pNetworkRadio = new QRadioButton(uiText(QStringLiteral("/network")));
    m_pSerialRadio = new QRadioButton(uiText(QStringLiteral("/serialport")));
    auto* wayLayout = new QVBoxLayout;
    wayLayout->addWidget(m_pNetworkRadio);
    wayLayout->addWidget(m_pSerialRadio);
    wayLayout->addStretch();
    m_pConnectWayBox->setLayout(wayLayout);

    m_pSelectDeviceBox = new QGroupBox(uiText(QStringLiteral("/select_device")));
    m_pNetTree = new QTreeWidget;
    m_pComTree = new QTreeWidget;
    m_pAddButton = new QPushButton(uiText(QStringLiteral("/add_button")));
    m_pDeleteButton = new QPushButton(uiText(QStringLiteral("/delete_button")));
    m_pAddButton->setFixedWidth(80);
    m_pDeleteButton->setFixedWidth(80);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pAddButton);
    buttons->addWidget(m_pDeleteButton);
    auto* deviceLayout = new QVBoxLayout;
    deviceLayout->setContentsMargins(0, 0, 0, 0);
    deviceLayout->addWidget(m_pNetTree);
    deviceLayout->addWidget(m_pComTree);
    deviceLayout->addLayout(buttons);
    m_pSelectDeviceBox->setLayout(deviceLayout);

    auto* top = new QHBoxLayout;
    top->addWidget(m_pConnectWayBox);
    top->addWidget(m_pSelectDeviceBox);
    m_pOkButton = new QPushButton(uiText(QStringLiteral("/sure_button")));
    m_pExitButton = new QPushButton(uiText(QStringLiteral("/exit_button")));
    m_pOkButton->setFixedWidth(100);
    m_pExitButton->setFixedWidth(100);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_pOkButton);
    bottom->addWidget(m_pExitButton);
    auto* layout = new QVBoxLayout;
    layout->addLayout(top);
    layout->addLayout(bottom);
    // The widgets were made without a parent; installing the layouts gives them one, and from then
    // on they are deleted with the dialog.
    setLayout(layout);

    connect(m_pOkButton, &QAbstractButton::clicked, this, &CDlgStartSet::sl_accept);
    connect(m_pExitButton, &QAbstractButton::clicked, this, &CDlgStartSet::sl_close);
    connect(m_pSerialRadio, &QAbstractButton::clicked, this, &CDlgStartSet::sl_changeComGroupBox);
    connect(m_pNetworkRadio, &QAbstractButton::clicked, this, &CDlgStartSet::sl_changeNETGroupBox);
    // The add and delete buttons act on the list that is shown.
    connect(m_pAddButton, &QPushButton::clicked, this, &CDlgStartSet::sl_add);
    connect(m_pDeleteButton, &QPushButton::clicked, this, &CDlgStartSet::sl_remove);
    // Both trees report to the same slot, as there is one delete button for the two lists.
    connect(m_pNetTree, &QTreeWidget::itemSelectionChanged, this, &CDlgStartSet::sl_setEnabled);
    connect(m_pComTree, &QTreeWidget::itemSelectionChanged, this, &CDlgStartSet::sl_setEnabled);

    setFixedSize(600, 300);
    // This replaces the whole set of window flags, so each button the title bar should have is
    // named. It is done before the window is shown, because changing the flags hides a visible
    // window.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    // OK stays the default when Add or Delete has the focus; a focused Exit
    // takes Return itself and ends the dialog without opening anything.
    CDialogKeys::set(this, m_pOkButton, {m_pExitButton});
    m_pDeleteButton->setEnabled(false);
    // The radio buttons are connected by clicked, which setChecked does not emit. The serial tree
    // is therefore hidden by hand below, in line with m_bSerialShown starting as false.
    m_pNetworkRadio->setChecked(true);
    m_pComTree->hide();
    setUpTree(m_pNetTree, "/network_address");
    setUpTree(m_pComTree, "/comnumber");
}

CDlgStartSet::~CDlgStartSet()
{
    qDebug() << "~CDlgStartSet()";
}

bool CDlgStartSet::setMachineType(const QString& model)
{
    return CDeviceModels::setMachineType(model, g_machineType);
}

QString CDlgStartSet::projectFolder(const QString& model)
{
    return CProjectOpener::projectFolder(model);
}

// Reads the globals at each call. The serial dialog changes g_projectName at its own OK, so the
// path can change before a project is opened here.
QString CDlgStartSet::dbPath()
{
    return CProjectFile::filePath(g_projectDir, g_projectName);
}

// Ends as rejected and opens nothing; clients that were added stay listed in their managers.
void CDlgStartSet::sl_close()
{
    done(0);
}

// The hidden tree keeps its rows and its current item, so going back finds the earlier choice. The
// flag changes with the view, as sl_add, sl_remove and sl_accept read the flag and not the
// visibility.
void CDlgStartSet::sl_changeComGroupBox()
{
    m_pNetTree->hide();
    m_pComTree->show();
    m_bSerialShown = true;
}

void CDlgStartSet::sl_changeNETGroupBox()
{
    m_pComTree->hide();
    m_pNetTree->show();
    m_bSerialShown = false;
}

void CDlgStartSet::sl_add()
{
    if (m_bSerialShown)
        sl_addComConnect();
    else
        sl_addNetConnect();
}

void CDlgStartSet::sl_remove()
{
    if (m_bSerialShown)
        sl_removeComConnect();
    else
        sl_removeNetConnect();
}

// Takes the client as a QObject so that one data role serves both kinds; the remove methods cast
// it back to the kind their tree holds. New rows go to the top.
QTreeWidgetItem* CDlgStartSet::insertRow(QTreeWidget* tree, const QString& where, const QString& model,
                                         const QString& project, QObject* client, const QString& imported)
{
    // The item belongs to nobody until insertTopLevelItem hands it to the tree.
    auto* item = new QTreeWidgetItem(QStringList{where, model, project});
    item->setData(0, ClientRole, QVariant::fromValue(client));
    item->setData(0, ImportRole, imported);
    tree->insertTopLevelItem(0, item);
    // An address with its port is not cut short; the column never narrows.
    const int width = tree->columnWidth(0);
    // Fitting can also shrink the column, so the old width is put back if it was larger: from 120,
    // contents of 95 end at 120 and contents of 160 stay at 160.
    tree->resizeColumnToContents(0);
    if (tree->columnWidth(0) < width)
        tree->setColumnWidth(0, width);
    // The current item is what sl_accept and the remove methods look at, so OK straight after
    // adding opens the new connection. Selecting it also enables the delete button through
    // sl_setEnabled.
    tree->setCurrentItem(item);
    item->setSelected(true);
    m_pOkButton->setEnabled(true);
    return item;
}

// Has three outcomes: a new row for an adopted client, a remembered import when OK came without
// one, or no change at all.
void CDlgStartSet::sl_addNetConnect()
{
    CDlgNetControlSet dlg(this);
    dlg.exec();
    // Listed only when the manager took the dialog's client; the row keeps it.
    CTcpClient* client = dlg.takenClient();
    // Both tests are needed: m_bAddOk belongs to the manager and is not tied to this dialog, while
    // the pointer shows that this dialog's client was adopted.
    if (g_tcpClientMgr->m_bAddOk && client) {
        // Where the client connects, not what the fields hold since the test;
        // with the port, as one host may have several devices.
        m_strNetAddress = client->m_strHost + QLatin1Char(':') + QString::number(client->m_nPort);
        m_strNetModel = dlg.sl_setModel();
        m_strProjectName = dlg.sl_getProjectName();
        insertRow(m_pNetTree, m_strNetAddress, m_strNetModel, m_strProjectName, client, dlg.importedFile());
    } else if (dlg.result() == QDialog::Accepted && !dlg.importedFile().isEmpty()) {
        // Gets no row, since there is no connection to show. A later import replaces it, and
        // sl_accept turns to it when the shown list has no current row.
        m_strImportedFile = dlg.importedFile();
        m_strImportedModel = dlg.sl_setModel();
    }
}

// The dialog lives until the end of this method, so its fields can still be read after exec. The
// adopted client outlives it, being in the manager's list.
void CDlgStartSet::sl_addComConnect()
{
    CDlgSerialControlSet dlg(this);
    dlg.exec();
    CSerialClient* client = dlg.takenClient();
    if (g_serialClientMgr->m_bAddOk && client) {
        // Taken from the client because the port box may have been changed since the test.
        m_strComName = client->m_strPortName;
        // Read after m_bAddOk was checked, because sl_setModel writes that flag itself.
        m_strComModel = dlg.sl_setModel();
        m_strProjectName = dlg.sl_getProjectName();
        insertRow(m_pComTree, m_strComName, m_strComModel, m_strProjectName, client, dlg.importedFile());
    } else if (dlg.result() == QDialog::Accepted && !dlg.importedFile().isEmpty()) {
        m_strImportedFile = dlg.importedFile();
        m_strImportedModel = dlg.sl_setModel();
    }
}

void CDlgStartSet::sl_removeNetConnect()
{
    if (QTreeWidgetItem* item = m_pNetTree->currentItem()) {
        // The client is fetched before the item is deleted, as the item's data goes with it.
        auto* client = qobject_cast<CTcpClient*>(item->data(0, ClientRole).value<QObject*>());
        delete item;
        // The index is looked up anew, since row order and manager order need not agree. A
        // negative index means that the manager does not list the client, and then just the row
        // goes.
        const int index = g_tcpClientMgr->indexOfClient(client);
        if (index >= 0)
            g_tcpClientMgr->eraseClient(index);
    }
    // Comes last because deleting a row can change the selection, which runs sl_setEnabled and
    // enables the button again.
    if (m_pNetTree->topLevelItemCount() == 0)
        m_pDeleteButton->setEnabled(false);
}

// Works as sl_removeNetConnect does, on the serial tree and the serial manager.
void CDlgStartSet::sl_removeComConnect()
{
    if (QTreeWidgetItem* item = m_pComTree->currentItem()) {
        auto* client = qobject_cast<CSerialClient*>(item->data(0, ClientRole).value<QObject*>());
        delete item;
        const int index = g_serialClientMgr->indexOfClient(client);
        if (index >= 0)
            g_serialClientMgr->eraseSerial(index);
    }
    if (m_pComTree->topLevelItemCount() == 0)
        m_pDeleteButton->setEnabled(false);
}

// Runs for a cleared selection too and does not look at what is selected; the remove methods
// correct the button once their tree is empty.
void CDlgStartSet::sl_setEnabled()
{
    // A selected row can be removed; removing the last one disables the key.
    m_pDeleteButton->setEnabled(true);
}

void CDlgStartSet::sl_accept()
{
    // The connection of the list shown, with its own model and project; an
    // imported project without a device; or the default project.
    QTreeWidgetItem* row = (m_bSerialShown ? m_pComTree : m_pNetTree)->currentItem();
    CProjectOpener::Choice choice;
    // Takes precedence over a remembered import. A current row in the hidden tree does not count.
    if (row) {
        choice.model = row->text(1);
        choice.project = row->text(2);
        choice.imported = row->data(0, ImportRole).toString();
        choice.row = true;
        choice.serial = m_bSerialShown;
        choice.client = row->data(0, ClientRole).value<QObject*>();
    } else if (!m_strImportedFile.isEmpty() && CDeviceModels::isKnown(m_strImportedModel)) {
        choice.model = m_strImportedModel;
        choice.imported = m_strImportedFile;
        // Cuts off just the last suffix, so a file named plant.v2.db gives the project name
        // plant.v2.
        choice.project = QFileInfo(choice.imported).completeBaseName();
    } else {
        // Also reached when a file was imported but its model is not a known one.
        choice = CProjectOpener::defaultChoice();
    }

    // A refused OK keeps the dialog, its rows and the globals as they were.
    const CProjectOpener::Result result = CProjectOpener::open(choice, [this] { done(1); });
    // On success the callback handed to open ends the dialog with 1, so a refusal is all that is
    // left to handle; its text comes from the opener.
    if (!result.opened)
        CModalSeam::warning(this, windowTitle(), result.refusal);
}
