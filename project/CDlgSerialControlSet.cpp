#include "CDlgSerialControlSet.h"

#include "CDlgNetControlSet.h"
#include "CMainWindow.h"
#include "CModalSeam.h"
#include "CSerialClient.h"
#include "CSerialClientMgr.h"
#include "CSerialPort.h"
#include "CSerialPortLister.h"
#include "CConnectFields.h"
#include "globals.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char kProbe[] = "/*Type;";
const int kProbeLen = 7;

CSerialClient* newProbeClient()
{
    return g_mainWindow ? g_mainWindow->createSerialClient() : new CSerialClient;
}

} // namespace

void CDlgSerialControlSet::releaseSharedPort()
{
    if (!g_serialPort)
        return;
    CSerialPort* port = g_serialPort;
    g_serialPort = nullptr;
    if (port->isOpen())
        port->close();
    delete port;
}

void CDlgSerialControlSet::reconnectListedClients()
{
    for (CSerialClient* listed : qAsConst(g_serialClientMgr->m_clients))
        listed->connectReadyRead();
}

void CDlgSerialControlSet::giveBackPort()
{
    if (g_serialPort)
        disconnect(g_serialPort, &QIODevice::readyRead, this, &CDlgSerialControlSet::sl_recvMessage);
    if (g_serialClientMgr->m_clients.isEmpty()) {
        // Whatever port this dialog opened is closed, deleted and forgotten.
        releaseSharedPort();
        m_bPortLent = false;
        return;
    }
    if (m_bPortLent && g_serialPort) {
        const CSerialClient* newest = g_serialClientMgr->m_clients.first();
        if (g_serialPort->isOpen())
            g_serialPort->close();
        g_serialPort->setPortName(newest->m_strPortName);
        g_serialPort->setBaudRateValue(CSerialClient::baudRateOf(newest->m_strBaudRate));
        if (!g_serialPort->open(QIODevice::ReadWrite))
            qDebug() << "serial port not reopened for the listed clients:" << g_serialPort->errorString();
    }
    m_bPortLent = false;
    reconnectListedClients();
}

CDlgSerialControlSet::CDlgSerialControlSet(QWidget* parent) : QDialog(parent)
{
    // Captions in pixels, like the fixed geometry they have to fit.
    QFont captions = font();
    captions.setPixelSize(12);
    setFont(captions);
    // Without a listed client the next test makes a new port object, and the
    // old one is not left behind open; a listed client keeps its port.
    if (g_serialClientMgr->m_clients.isEmpty())
        releaseSharedPort();

    m_baudRates = QStringList{"9600",  "110",   "300",   "600",    "1200",   "2400",   "4800",  "14400",
                              "19200", "38400", "56000", "57600", "115200", "128000", "256000"};

    m_pPortLabel = new QLabel(uiText(QStringLiteral("/serial_number2")), this);
    m_pPortLabel->setFixedWidth(75);
    m_pPortCombo = new QComboBox(this);
    m_pPortCombo->setFixedWidth(100);
    m_pPortLabel->setBuddy(m_pPortCombo);

    m_pBaudLabel = new QLabel(uiText(QStringLiteral("/baud")), this);
    m_pBaudLabel->setFixedWidth(75);
    m_pBaudCombo = new QComboBox(this);
    m_pBaudCombo->setFixedWidth(100);
    m_pBaudCombo->addItems(m_baudRates);
    m_pBaudLabel->setBuddy(m_pBaudCombo);

    const CConnectFields fields = CConnectFields::build(this);
    m_pModelLabel = fields.modelLabel;
    m_pModelEdit = fields.modelEdit;
    m_pProjectLabel = fields.projectLabel;
    m_pProjectEdit = fields.projectEdit;
    m_pImportButton = fields.importButton;
    m_pTestButton = fields.testButton;
    m_pOkButton = fields.okButton;
    m_pCancelButton = fields.cancelButton;
    m_pModelLayout = fields.modelLayout;
    m_pProjectLayout = fields.projectLayout;
    m_pButtonLayout = fields.buttonLayout;

    for (QLabel* label : {m_pPortLabel, m_pBaudLabel})
        label->setTextFormat(Qt::PlainText);

    const QStringList ports = CSerialPortLister::current()->availablePorts();
    if (ports.isEmpty())
        CModalSeam::critical(nullptr, uiText(QStringLiteral("/available_serial")),
                             uiText(QStringLiteral("/available_serial_text")), QMessageBox::Ok);
    m_pPortCombo->addItems(ports);

    m_pPortLayout = CConnectFields::row(m_pPortLabel, m_pPortCombo);
    m_pBaudLayout = CConnectFields::row(m_pBaudLabel, m_pBaudCombo);

    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->addLayout(m_pPortLayout);
    m_pMainLayout->addLayout(m_pBaudLayout);
    m_pMainLayout->addLayout(m_pModelLayout);
    m_pMainLayout->addLayout(m_pProjectLayout);
    m_pMainLayout->addLayout(m_pButtonLayout);
    setFixedSize(325, 150);

    m_pOkButton->setEnabled(false);

    m_pProbeTimer = new QTimer(this);
    m_pProbeTimer->setSingleShot(true);
    connect(m_pProbeTimer, &QTimer::timeout, this, &CDlgSerialControlSet::sl_probeTimeout);

    connect(m_pTestButton, SIGNAL(clicked()), this, SLOT(sl_autoCheck()));
    connect(m_pOkButton, SIGNAL(clicked()), this, SLOT(sl_sure()));
    connect(m_pCancelButton, SIGNAL(clicked()), this, SLOT(sl_close()));
    connect(m_pImportButton, SIGNAL(clicked()), this, SLOT(sl_selectDBFile()));
    connect(m_pPortCombo, SIGNAL(currentTextChanged(QString)), this, SLOT(sl_getHostCom()));
    connect(m_pBaudCombo, SIGNAL(currentTextChanged(QString)), this, SLOT(sl_getHostBaudRate()));
    connect(m_pModelEdit, SIGNAL(textChanged(QString)), this, SLOT(sl_setModel()));
}

CDlgSerialControlSet::~CDlgSerialControlSet()
{
    // Ended without OK or cancel: as a cancel.
    if (!m_bEnded) {
        delete m_pProbeClient.data();
        giveBackPort();
        g_serialClientMgr->m_bAddOk = false;
    }
}

ECodeReturnType CDlgSerialControlSet::checkKorvaNex08(unsigned char* ring, unsigned int& r, unsigned int w,
                                                      QString& name, EDeviceType& type)
{
    const ECodeReturnType result = CDlgNetControlSet::checkModelName(ring, r, w, "KORVA-NEX0808", name, type);
    if (result == CodeMatched)
        qDebug() << "strVal::::" << name;
    return result;
}

ECodeReturnType CDlgSerialControlSet::checkKorvaNex16(unsigned char* ring, unsigned int& r, unsigned int w,
                                                      QString& name, EDeviceType& type)
{
    const ECodeReturnType result = CDlgNetControlSet::checkModelName(ring, r, w, "KORVA-NEX1616", name, type);
    if (result == CodeMatched)
        qDebug() << "CDlgSerialControlSet::553:::strVal::::" << name;
    return result;
}

ECodeReturnType CDlgSerialControlSet::checkKorvaNex32(unsigned char* ring, unsigned int& r, unsigned int w,
                                                      QString& name, EDeviceType& type)
{
    const ECodeReturnType result = CDlgNetControlSet::checkModelName(ring, r, w, "KORVA-NEX3232", name, type);
    if (result == CodeMatched)
        qDebug() << "strVal:::" << name;
    return result;
}

ECodeReturnType CDlgSerialControlSet::checkKorvaNex72(unsigned char* ring, unsigned int& r, unsigned int w,
                                                      QString& name, EDeviceType& type)
{
    const ECodeReturnType result = CDlgNetControlSet::checkModelName(ring, r, w, "KORVA-NEX7272", name, type);
    if (result == CodeMatched)
        qDebug() << "strVal::::" << name;
    return result;
}

ECodeReturnType CDlgSerialControlSet::checkKorvaNex144(unsigned char* ring, unsigned int& r, unsigned int w,
                                                       QString& name, EDeviceType& type)
{
    const ECodeReturnType result = CDlgNetControlSet::checkModelName(ring, r, w, "KORVA-NEX144144", name, type);
    if (result == CodeMatched)
        qDebug() << "strVal::::" << name;
    return result;
}

ECodeReturnType CDlgSerialControlSet::checkKorvaNex288(unsigned char* ring, unsigned int& r, unsigned int w,
                                                       QString& name, EDeviceType& type)
{
    const ECodeReturnType result = CDlgNetControlSet::checkModelName(ring, r, w, "KORVA-NEX288288", name, type);
    if (result == CodeMatched)
        qDebug() << "strVal::::" << name;
    return result;
}

unsigned int CDlgSerialControlSet::appendToRing(const char* data, unsigned int len)
{
    return m_ring.appendToRing(data, len);
}

void CDlgSerialControlSet::parseModelReplies()
{
    using namespace std::placeholders;
    const QVector<CDlgNetControlSet::ModelCheck> checks = {
        std::bind(&CDlgSerialControlSet::checkKorvaNex08, this, _1, _2, _3, _4, _5),
        std::bind(&CDlgSerialControlSet::checkKorvaNex16, this, _1, _2, _3, _4, _5),
        std::bind(&CDlgSerialControlSet::checkKorvaNex32, this, _1, _2, _3, _4, _5),
        std::bind(&CDlgSerialControlSet::checkKorvaNex72, this, _1, _2, _3, _4, _5),
        std::bind(&CDlgSerialControlSet::checkKorvaNex144, this, _1, _2, _3, _4, _5),
        std::bind(&CDlgSerialControlSet::checkKorvaNex288, this, _1, _2, _3, _4, _5),
    };
    QVector<CDlgNetControlSet::Recognition> recognised;
    CDlgNetControlSet::runModelChecks(m_ring, checks, recognised, m_refusedModels);
    for (const CDlgNetControlSet::Recognition& recognition : qAsConst(recognised))
        applyRecognition(recognition.model, recognition.type);

    if (m_refusedModels.isEmpty())
        return;
    const QStringList refused = m_refusedModels;
    m_refusedModels.clear();
    if (m_bRefusedThisProbe) {
        qDebug() << "model refused again in this test:" << refused;
        return;
    }
    // Set before the box, whose event loop may bring more receptions.
    m_bRefusedThisProbe = true;
    m_pProbeTimer->stop();
    CDlgNetControlSet::reportRefusedModels(this, refused);
}

void CDlgSerialControlSet::applyRecognition(const QString& model, EDeviceType type)
{
    const QString name = CDlgNetControlSet::cutModelName(model);
    m_strProbedModel = name;
    m_pModelEdit->setText(name);
    m_pProjectEdit->setText(name);
    m_eDeviceType = type;
    m_pTestButton->setEnabled(false);
    m_pProbeTimer->stop();
    sl_setModel();
}

CSerialClient* CDlgSerialControlSet::takenClient() const
{
    return m_pTakenClient.data();
}

QString CDlgSerialControlSet::importedFile() const
{
    if (m_strImportBase.isEmpty() || m_pProjectEdit->text() != m_strImportBase)
        return QString();
    return m_strImportFile;
}

void CDlgSerialControlSet::sl_autoCheck()
{
    if (!m_pProbeClient)
        m_pProbeClient = newProbeClient();
    m_pProbeClient->m_strPortName = sl_getHostCom();
    m_pProbeClient->m_strBaudRate = sl_getHostBaudRate();

    // An open port keeps its device: close it so the chosen name is opened.
    if (g_serialPort && g_serialPort->isOpen())
        g_serialPort->close();
    // The listed clients' port is borrowed: until the dialog ends, what
    // arrives on it is the probe's answer and reaches only this dialog.
    if (!g_serialClientMgr->m_clients.isEmpty())
        m_bPortLent = true;

    const bool opened = m_pProbeClient->openPort();
    if (g_serialPort) {
        for (CSerialClient* listed : qAsConst(g_serialClientMgr->m_clients))
            disconnect(g_serialPort, SIGNAL(readyRead()), listed, SLOT(sl_recvMessage()));
    }
    if (opened) {
        g_serialPort->write(kProbe, kProbeLen);
        g_serialPort->flush();
        connect(g_serialPort, &QIODevice::readyRead, this, &CDlgSerialControlSet::sl_recvMessage,
                Qt::UniqueConnection);
        m_bRefusedThisProbe = false;
        m_pProbeTimer->start(m_nProbeTimeoutMs);
    } else {
        CModalSeam::warning(this, uiText(QStringLiteral("/serial_open_fail")),
                            uiText(QStringLiteral("/serial_open_fail_text")), QMessageBox::Ok);
    }
}

void CDlgSerialControlSet::sl_probeTimeout()
{
    if (!m_strProbedModel.isEmpty() || m_bRefusedThisProbe || !m_pProbeClient)
        return;
    CDlgNetControlSet::reportNoModel(this,
                                     tr("the serial port %1 at %2 baud")
                                         .arg(m_pProbeClient->m_strPortName, m_pProbeClient->m_strBaudRate),
                                     m_nProbeTimeoutMs);
}

void CDlgSerialControlSet::sl_recvMessage()
{
    m_ring.readFrom(g_serialPort, 5000, [this](const char* data, unsigned int len) {
        appendToRing(data, len);
        parseModelReplies();
        return true;
    });
}

void CDlgSerialControlSet::sl_selectDBFile()
{
    CDlgNetControlSet::ImportedProject project;
    if (!CDlgNetControlSet::pickProjectFile(this, &project))
        return;
    m_strImportFile = project.path;
    m_strImportDir = project.folder;
    m_strImportBase = project.baseName;
    m_pProjectEdit->setText(project.baseName);
    if (project.recorded)
        m_pModelEdit->setText(project.model);
}

QString CDlgSerialControlSet::sl_setModel()
{
    m_pOkButton->setEnabled(true);
    m_strModel = m_pModelEdit->text();
    if (!m_strModel.isEmpty()) {
        g_serialClientMgr->m_bAddOk = true;
        return m_strModel;
    }
    g_serialClientMgr->m_bAddOk = false;
    return QString();
}

QString CDlgSerialControlSet::sl_getHostCom()
{
    return m_pPortCombo->currentText();
}

QString CDlgSerialControlSet::sl_getHostBaudRate()
{
    return m_pBaudCombo->currentText();
}

QString CDlgSerialControlSet::sl_getProjectName()
{
    return m_pProjectEdit->text();
}

void CDlgSerialControlSet::sl_sure()
{
    if (!m_strProbedModel.isEmpty() && m_strProbedModel != m_pModelEdit->text()) {
        CModalSeam::notice(CModalSeam::Information, this, uiText(QStringLiteral("/project_file_win_title")),
                           uiText(QStringLiteral("/project_file_win_text")),
                           uiText(QStringLiteral("/project_file_win_sure_button")));
        return;
    }
    const QString projectName = m_pProjectEdit->text();
    if (!CDlgNetControlSet::confirmProjectName(this, projectName,
                                               CDlgNetControlSet::modelFolder(m_pModelEdit->text())))
        return;
    m_pProbeTimer->stop();
    m_bEnded = true;

    g_projectName = projectName;
    // Set exactly when the project is the imported file, so that file is opened.
    g_importDir = importedFile().isEmpty() ? QString() : m_strImportDir;

    CSerialClient* client = m_pProbeClient;
    m_pProbeClient = nullptr;
    if (g_serialPort)
        disconnect(g_serialPort, &QIODevice::readyRead, this, &CDlgSerialControlSet::sl_recvMessage);
    if (client) {
        // A refused client is deleted by the manager: it is not touched again.
        const QString portName = client->m_strPortName;
        g_serialClientMgr->addSerial(client);
        if (g_serialClientMgr->m_clients.contains(client)) {
            m_pTakenClient = client;
            // The port stays on the new connection's device.
            m_bPortLent = false;
            reconnectListedClients();
        } else {
            giveBackPort();
            CModalSeam::warning(this, tr("Connection Already Listed"),
                                tr("A connection on the serial port %1 is already listed. This one was not added.")
                                    .arg(portName));
        }
    } else {
        // No device was probed: there is no connection to list.
        g_serialClientMgr->m_bAddOk = false;
    }
    done(1);
}

void CDlgSerialControlSet::sl_close()
{
    m_pProbeTimer->stop();
    m_bEnded = true;
    if (m_pProbeClient) {
        g_serialClientMgr->m_bAddOk = false;
        delete m_pProbeClient.data();
        m_pProbeClient = nullptr;
    }
    giveBackPort();
    g_serialClientMgr->m_bAddOk = false;
    done(0);
}

void CDlgSerialControlSet::reject()
{
    sl_close();
}

void CDlgSerialControlSet::closeEvent(QCloseEvent* event)
{
    event->accept();
    sl_close();
}
