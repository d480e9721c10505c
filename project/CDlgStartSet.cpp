#include "project/CDlgStartSet.h"

#include "project/CDataBaseProject.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CDlgAbout.h"
#include "mainwindow/CDlgChangePassword.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgDebugTool.h"
#include "mainwindow/CDlgFeedBack.h"
#include "link/CDeviceModels.h"
#include "panels/CDlgKeyboard.h"
#include "project/CDlgNetControlSet.h"
#include "project/CDlgSerialControlSet.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CDialogKeys.h"
#include "mainwindow/CMainWindow.h"
#include "project/CModalSeam.h"
#include "project/CProjectFile.h"
#include "link/CLinks.h"
#include "project/CUnlockPassword.h"
#include "link/CSerialClientMgr.h"
#include "link/CTcpClientMgr.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The model and project name of a start without a chosen connection.
QString defaultModel()
{
    return QString::fromLatin1(CDeviceModels::name(CDeviceModels::KorvaNex32));
}

// The status and card queries to the listed client that a row stands for;
// nothing when it is no longer listed (the row's pointer is only compared).
template <class Mgr>
void queryClient(Mgr& mgr, const QObject* rowClient)
{
    for (auto* client : qAsConst(mgr.m_clients)) {
        if (static_cast<const QObject*>(client) != rowClient)
            continue;
        mgr.sendGetStatusTo(client);
        mgr.sendSearchBoardTypeTo(client);
        return;
    }
}

void setUpTree(QTreeWidget* tree, const char* firstKey)
{
    tree->setColumnCount(3);
    tree->setHeaderLabels({uiText(QString::fromLatin1(firstKey)), uiText(QStringLiteral("/device_type")),
                           uiText(QStringLiteral("/program_name"))});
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
    setLayout(layout);

    connect(m_pOkButton, SIGNAL(clicked()), this, SLOT(sl_accept()));
    connect(m_pExitButton, SIGNAL(clicked()), this, SLOT(sl_close()));
    connect(m_pSerialRadio, SIGNAL(clicked()), this, SLOT(sl_changeComGroupBox()));
    connect(m_pNetworkRadio, SIGNAL(clicked()), this, SLOT(sl_changeNETGroupBox()));
    // The add and delete buttons act on the list that is shown.
    connect(m_pAddButton, &QPushButton::clicked, this, &CDlgStartSet::sl_add);
    connect(m_pDeleteButton, &QPushButton::clicked, this, &CDlgStartSet::sl_remove);
    connect(m_pNetTree, SIGNAL(itemSelectionChanged()), this, SLOT(sl_setEnabled()));
    connect(m_pComTree, SIGNAL(itemSelectionChanged()), this, SLOT(sl_setEnabled()));

    setFixedSize(600, 300);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    // OK stays the default when Add or Delete has the focus; a focused Exit
    // takes Return itself and ends the dialog without opening anything.
    CDialogKeys::set(this, m_pOkButton, {m_pExitButton});
    m_pDeleteButton->setEnabled(false);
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
    if (!CDeviceModels::isKnown(model))
        return QString();
    QString folder = CProjectFile::modelFolder(model);
    if (!folder.endsWith(QDir::separator()) && !folder.endsWith(QLatin1Char('/')))
        folder += QDir::separator();
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    return folder;
}

QString CDlgStartSet::dbPath()
{
    return CProjectFile::filePath(g_projectDir, g_projectName);
}

void CDlgStartSet::sl_close()
{
    done(0);
}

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

QTreeWidgetItem* CDlgStartSet::insertRow(QTreeWidget* tree, const QString& where, const QString& model,
                                         const QString& project, QObject* client, const QString& imported)
{
    auto* item = new QTreeWidgetItem(QStringList{where, model, project});
    item->setData(0, ClientRole, QVariant::fromValue(client));
    item->setData(0, ImportRole, imported);
    tree->insertTopLevelItem(0, item);
    // An address with its port is not cut short; the column never narrows.
    const int width = tree->columnWidth(0);
    tree->resizeColumnToContents(0);
    if (tree->columnWidth(0) < width)
        tree->setColumnWidth(0, width);
    tree->setCurrentItem(item);
    item->setSelected(true);
    m_pOkButton->setEnabled(true);
    return item;
}

void CDlgStartSet::sl_addNetConnect()
{
    CDlgNetControlSet dlg(this);
    dlg.exec();
    // Listed only when the manager took the dialog's client; the row keeps it.
    CTcpClient* client = dlg.takenClient();
    if (g_tcpClientMgr->m_bAddOk && client) {
        // Where the client connects, not what the fields hold since the test;
        // with the port, as one host may have several devices.
        m_strNetAddress = client->m_strHost + QLatin1Char(':') + QString::number(client->m_nPort);
        m_strNetModel = dlg.sl_setModel();
        m_strProjectName = dlg.sl_getProjectName();
        insertRow(m_pNetTree, m_strNetAddress, m_strNetModel, m_strProjectName, client, dlg.importedFile());
    } else if (dlg.result() == QDialog::Accepted && !dlg.importedFile().isEmpty()) {
        m_strImportedFile = dlg.importedFile();
        m_strImportedModel = dlg.sl_setModel();
    }
}

void CDlgStartSet::sl_addComConnect()
{
    CDlgSerialControlSet dlg(this);
    dlg.exec();
    CSerialClient* client = dlg.takenClient();
    if (g_serialClientMgr->m_bAddOk && client) {
        m_strComName = client->m_strPortName;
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
        auto* client = qobject_cast<CTcpClient*>(item->data(0, ClientRole).value<QObject*>());
        delete item;
        const int index = g_tcpClientMgr->indexOfClient(client);
        if (index >= 0)
            g_tcpClientMgr->eraseClient(index);
    }
    if (m_pNetTree->topLevelItemCount() == 0)
        m_pDeleteButton->setEnabled(false);
}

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

void CDlgStartSet::sl_setEnabled()
{
    // A selected row can be removed; removing the last one disables the key.
    m_pDeleteButton->setEnabled(true);
}

bool CDlgStartSet::chooseProjectFile(const QString& model, const QString& project, const QString& imported,
                                     QString* folder, QString* path)
{
    if (!imported.isEmpty()) {
        // The imported file itself is the project.
        const QFileInfo file(imported);
        *folder = file.absolutePath() + QLatin1Char('/');
        *path = file.absoluteFilePath();
        return true;
    }
    *folder = projectFolder(model);
    const QString problem = CProjectFile::nameProblem(project, *folder);
    if (folder->isEmpty() || !problem.isEmpty()) {
        CModalSeam::warning(this, windowTitle(),
                            problem.isEmpty() ? uiText(QStringLiteral("/msg_no_project_folder")).arg(model)
                                              : uiText(QStringLiteral("/msg_project_name_unusable")).arg(problem));
        return false;
    }
    *path = CProjectFile::filePath(*folder, project);
    if (!CProjectFile::staysInside(*path, *folder)) {
        CModalSeam::warning(this, windowTitle(), uiText(QStringLiteral("/msg_project_name_outside")));
        return false;
    }
    return true;
}

void CDlgStartSet::queryChosenDevice(QTreeWidgetItem* row)
{
    const QObject* client = row->data(0, ClientRole).value<QObject*>();
    if (m_bSerialShown)
        queryClient(*g_serialClientMgr, client);
    else
        queryClient(*g_tcpClientMgr, client);
}

void CDlgStartSet::sl_accept()
{
    // The connection of the list shown, with its own model and project. Its
    // model was recognised when it was added, so it is used whatever the
    // status query's write gave; the link reconnects on its own.
    QTreeWidget* tree = m_bSerialShown ? m_pComTree : m_pNetTree;
    QTreeWidgetItem* row = tree->currentItem();
    QString model;
    QString project;
    QString imported;
    if (row) {
        model = row->text(1);
        project = row->text(2);
        imported = row->data(0, ImportRole).toString();
        if (!CDeviceModels::isKnown(model)) {
            CModalSeam::warning(this, windowTitle(), uiText(QStringLiteral("/msg_model_not_supported")).arg(model));
            return;
        }
    } else if (!m_strImportedFile.isEmpty() && CDeviceModels::isKnown(m_strImportedModel)) {
        // An imported project without a device.
        model = m_strImportedModel;
        imported = m_strImportedFile;
        project = QFileInfo(imported).completeBaseName();
    } else {
        model = defaultModel();
        project = defaultModel();
    }

    // The project file. A refused OK changes nothing, so the next one starts
    // from the same project root; nothing falls back to the working folder,
    // and nothing opens over a file that is damaged or held by another program.
    QString folder;
    QString path;
    if (!chooseProjectFile(model, project, imported, &folder, &path))
        return;
    // One copy of the program at a time on a project; the claim lasts as
    // long as the program.
    QString detail;
    const CDataBaseProject::FileState state = CDataBaseProject::claimProjectFile(path)
        ? CDataBaseProject::probe(path, &detail)
        : CDataBaseProject::OpenElsewhere;
    if (state != CDataBaseProject::Usable) {
        CDataBaseProject::releaseProjectFile();
        qWarning("Project file %s not opened: %s", qUtf8Printable(path), qUtf8Printable(detail));
        CModalSeam::warning(this, windowTitle(),
                            CDataBaseProject::stateText(state, path) + QLatin1Char('\n') + uiText(QStringLiteral("/msg_no_project_opened")));
        g_dbPath.clear();
        return;
    }

    // Status and card queries: to the chosen connection's device, whose
    // routing and cards the wall is to show; without a row, through the
    // link every one-link command takes.
    if (row)
        queryChosenDevice(row);
    else
        CLinks::oneLink([](auto& mgr) {
            mgr.sendGetStatus();
            mgr.sendSearchBoardType();
        });

    // The model, the port count and the project of the chosen connection.
    setMachineType(model);
    g_projectName = project;
    if (row) {
        if (m_bSerialShown)
            g_serialClientMgr->sendText57(QStringLiteral("/^Version;"));
        else
            g_tcpClientMgr->sendText57(QStringLiteral("/^Version;"));
    }

    // The folder and file chosen above; the dialog ends, and the rest runs
    // before the event loop starts.
    g_projectDir = folder;
    g_dbPath = path;
    done(1);

    // The project database and its model. From here on the file is the
    // project: gone, emptied or replaced, it is never made anew.
    const bool storable = CProjectFile::canCreateIn(QFileInfo(g_dbPath).absolutePath());
    CDataBaseProject db(g_dbPath);
    CDataBaseProject::keepOpenedFile(g_dbPath);
    if (db.getMachineType().isEmpty())
        db.recordMachineType(model);

    // The input tree (the modes load last, below).
    const bool haveInputs = db.loadInputTreeFromDb(db.m_pQuery);

    // The partition tree, with an instance of its own: this one runs no
    // statement after it.
    db.loadPartitionTreeFromDb();
    // The unlock password as opened, for a lock after the file is gone.
    QString password;
    CUnlockPassword::readProjectPassword(&password);

    // The application-wide dialogs, which read the model and port count.
    g_dlgAbout = new CDlgAbout;
    g_dlgKeyboard = new CDlgKeyboard;
    g_dlgDebugTool = new CDlgDebugTool;
    g_dlgChangePassword = new CDlgChangePassword;
    g_dlgCorrespondenceTable = new CDlgCorrespondenceTable;
    g_dlgFeedBack = new CDlgFeedBack;

    // The central area and the window.
    if (g_mainWindow) {
        g_mainWindow->showMainWindow();
        if (g_nPorts > 31)
            g_mainWindow->showMaximized();
    }

    // A new project gets the default input tree.
    if (!haveInputs && g_inputTree)
        g_inputTree->f_initTree();

    // The modes.
    if (g_combineTree)
        g_combineTree->loadModes();

    if (!storable)
        CModalSeam::warning(g_mainWindow, windowTitle(),
                            uiText(QStringLiteral("/msg_folder_not_writable"))
                                .arg(QDir::toNativeSeparators(QFileInfo(g_dbPath).absolutePath()), g_projectName));
}
