#include "project/CDlgNetControlSet.h"

#include "link/CDeviceModels.h"
#include "link/CLinkClientFactory.h"
#include "project/CModalSeam.h"
#include "project/CModelProbe.h"
#include "link/CTcpClient.h"
#include "link/CTcpClientMgr.h"
#include "project/MyIpAddrEdit.h"
#include "project/CConnectFields.h"
#include "project/globals.h"

#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kProbe[] = "/*Type;";
const int kProbeLen = 7;

// The address as the socket gets it: four decimal octets without leading
// zeros; empty when the entry holds no complete address.
QString hostOf(const QString& dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return QString();
    QStringList octets;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        if (!ok || value < 0 || value > 255)
            return QString();
        octets << QString::number(value);
    }
    return octets.join(QLatin1Char('.'));
}

} // namespace

CDlgNetControlSet::CDlgNetControlSet(QWidget* parent) : QDialog(parent)
{
    // Captions in pixels, like the fixed geometry they have to fit.
    QFont captions = font();
    captions.setPixelSize(12);
    setFont(captions);
    m_pIpLabel = new QLabel(uiText(QStringLiteral("/ip_address")), this);
    m_pIpLabel->setFixedSize(75, 20);
    m_pIpEdit = new MyIpAddrEdit(this);
    m_pIpEdit->setFixedSize(200, 20);
    m_pIpLabel->setBuddy(m_pIpEdit);

    m_pPortLabel = new QLabel(uiText(QStringLiteral("/port_number")), this);
    m_pPortLabel->setFixedSize(75, 20);
    m_pPortEdit = new QLineEdit(this);
    m_pPortEdit->setFixedWidth(48);
    m_pPortLabel->setBuddy(m_pPortEdit);

    const CConnectFields fields = CConnectFields::build(this);
    fields.assignTo(this);

    for (QLabel* label : {m_pIpLabel, m_pPortLabel})
        label->setTextFormat(Qt::PlainText);

    m_pIpLayout = CConnectFields::row(m_pIpLabel, m_pIpEdit);
    m_pPortLayout = CConnectFields::row(m_pPortLabel, m_pPortEdit);

    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->addLayout(m_pIpLayout);
    m_pMainLayout->addLayout(m_pPortLayout);
    m_pMainLayout->addLayout(m_pModelLayout);
    m_pMainLayout->addLayout(m_pProjectLayout);
    m_pMainLayout->addLayout(m_pButtonLayout);
    setFixedSize(325, 150);

    // Only shown here: the address is used once the operator tests.
    m_pIpEdit->settext(QStringLiteral("192.168.0.2"));
    m_pPortEdit->setText(QStringLiteral("5000"));
    m_pOkButton->setEnabled(false);

    m_pModelProbe = std::make_unique<CModelProbe>(
        this, m_ring, m_strProbedModel, m_eDeviceType,
        [this] { return uiText(QStringLiteral("/msg_host_port")).arg(hostOf(m_strIp)).arg(m_nPort); });
    connect(m_pModelProbe.get(), &CModelProbe::modelRecognised, this,
            [this](const QString& name) { CConnectFields::showModel(this, name); });
    // The probe reads the link until the client is handed over: its heartbeat's
    // answer is the client's.
    connect(m_pModelProbe.get(), &CModelProbe::heartbeatAnswered, this, [this] {
        if (m_pProbeClient)
            m_pProbeClient->heartbeatAnswered();
    });

    connect(m_pTestButton, &QAbstractButton::clicked, this, &CDlgNetControlSet::sl_autoCheck);
    connect(m_pIpEdit, &MyIpAddrEdit::textchanged, this, &CDlgNetControlSet::sl_getIp);
    connect(m_pPortEdit, &QLineEdit::textChanged, this, &CDlgNetControlSet::sl_getPort);
    connect(m_pModelEdit, &QLineEdit::textChanged, this, &CDlgNetControlSet::sl_setModel);
    connect(m_pOkButton, &QAbstractButton::clicked, this, &CDlgNetControlSet::sl_sure);
    connect(m_pCancelButton, &QAbstractButton::clicked, this, &CDlgNetControlSet::sl_close);
    connect(m_pImportButton, &QAbstractButton::clicked, this, &CDlgNetControlSet::sl_selectDBFile);
}

CDlgNetControlSet::~CDlgNetControlSet()
{
    qDebug() << "~CDlgNetControlSet()";
    // A client never handed over (the dialog ended some other way) goes with it.
    delete m_pProbeClient.data();
}

ECodeReturnType CDlgNetControlSet::checkKorvaNex08(unsigned char* ring, unsigned int& r, unsigned int w,
                                                   QString& name, EDeviceType& type)
{
    return CDeviceModels::checkModel(ring, r, w, CDeviceModels::KorvaNex08, name, type, CDEVICEMODELS_HERE,
                                     nullptr);
}

ECodeReturnType CDlgNetControlSet::checkKorvaNex16(unsigned char* ring, unsigned int& r, unsigned int w,
                                                   QString& name, EDeviceType& type)
{
    return CDeviceModels::checkModel(ring, r, w, CDeviceModels::KorvaNex16, name, type, CDEVICEMODELS_HERE,
                                     "strVal::::");
}

ECodeReturnType CDlgNetControlSet::checkKorvaNex32(unsigned char* ring, unsigned int& r, unsigned int w,
                                                   QString& name, EDeviceType& type)
{
    return CDeviceModels::checkModel(ring, r, w, CDeviceModels::KorvaNex32, name, type, CDEVICEMODELS_HERE,
                                     "strVal:::");
}

ECodeReturnType CDlgNetControlSet::checkKorvaNex72(unsigned char* ring, unsigned int& r, unsigned int w,
                                                   QString& name, EDeviceType& type)
{
    return CDeviceModels::checkModel(ring, r, w, CDeviceModels::KorvaNex72, name, type, CDEVICEMODELS_HERE,
                                     "strVal::::");
}

ECodeReturnType CDlgNetControlSet::checkKorvaNex144(unsigned char* ring, unsigned int& r, unsigned int w,
                                                    QString& name, EDeviceType& type)
{
    return CDeviceModels::checkModel(ring, r, w, CDeviceModels::KorvaNex144, name, type, CDEVICEMODELS_HERE,
                                     "strVal::::");
}

ECodeReturnType CDlgNetControlSet::checkKorvaNex288(unsigned char* ring, unsigned int& r, unsigned int w,
                                                    QString& name, EDeviceType& type)
{
    return CDeviceModels::checkModel(ring, r, w, CDeviceModels::KorvaNex288, name, type, CDEVICEMODELS_HERE,
                                     "strVal::::");
}

unsigned int CDlgNetControlSet::appendToRing(const char* data, unsigned int len)
{
    return m_ring.appendToRing(data, len);
}

void CDlgNetControlSet::parseModelReplies()
{
    m_pModelProbe->parse(CModelProbe::checksOf(this));
}

CTcpClient* CDlgNetControlSet::takenClient() const
{
    return m_pTakenClient.data();
}

QString CDlgNetControlSet::importedFile() const
{
    return m_import.fileWhileNamed(m_pProjectEdit->text());
}

void CDlgNetControlSet::sl_autoCheck()
{
    if (!m_pProbeClient) {
        m_pProbeClient = CLinkClientFactory::makeTcpClient();
        m_pProbeClient->setReadBufferSize(5000);
        connect(m_pProbeClient.data(), &QIODevice::readyRead, this, &CDlgNetControlSet::sl_recvMessage);
        // The probe time runs once the probe has gone out; a link that lets
        // it go unsent ends the test.
        connect(m_pProbeClient.data(), &QAbstractSocket::connected, m_pModelProbe.get(), &CModelProbe::linkStands);
        connect(m_pProbeClient.data(), &CTcpClient::si_unsentDropped, m_pModelProbe.get(), &CModelProbe::linkGaveUp);
    }
    m_nPort = sl_getPort();
    m_strIp = m_pIpEdit->text();

    // An earlier test's attempts and probe end here: this one asks anew.
    m_pProbeClient->stopConnecting();
    const QString host = hostOf(m_strIp);
    // An incomplete address or port 0 connects nowhere (and looks nothing
    // up); an earlier test's probe time ends with its connection.
    if (host.isEmpty() || m_nPort <= 0) {
        m_pModelProbe->stop();
        return;
    }
    m_pProbeClient->m_strHost = host;
    m_pProbeClient->m_nPort = m_nPort;
    m_pProbeClient->reconnect();
    // The client holds the probe until the connection stands.
    m_pProbeClient->write(kProbe, kProbeLen);
    m_pModelProbe->started(m_nProbeTimeoutMs, m_pProbeClient->state() == QAbstractSocket::ConnectedState);
}

void CDlgNetControlSet::sl_recvMessage()
{
    // The probe may hand the client over, which ends the reading.
    m_ring.readFrom(m_pProbeClient, 5000, [this](const char* data, unsigned int len) {
        appendToRing(data, len);
        parseModelReplies();
        return !m_pProbeClient.isNull();
    });
}

void CDlgNetControlSet::sl_selectDBFile()
{
    if (!CProjectImport::pick(this, m_pModelEdit->text(), &m_import))
        return;
    m_pProjectEdit->setText(m_import.baseName);
    if (m_import.recorded)
        m_pModelEdit->setText(m_import.model);
}

QString CDlgNetControlSet::sl_setModel()
{
    m_pOkButton->setEnabled(true);
    m_strModel = m_pModelEdit->text();
    if (!m_strModel.isEmpty()) {
        g_tcpClientMgr->m_bAddOk = true;
        return m_strModel;
    }
    g_tcpClientMgr->m_bAddOk = false;
    return QString();
}

QString CDlgNetControlSet::sl_getIp()
{
    return m_pIpEdit->text();
}

QString CDlgNetControlSet::sl_getProjectName()
{
    return m_pProjectEdit->text();
}

int CDlgNetControlSet::sl_getPort()
{
    bool ok = false;
    const int port = m_pPortEdit->text().toInt(&ok, 10);
    // A TCP port has 16 bits: anything else would wrap to another port.
    return ok && port >= 0 && port <= 65535 ? port : 0;
}

void CDlgNetControlSet::sl_sure()
{
    if (!m_pModelProbe->acceptAtOk(m_pModelEdit->text(), m_pProjectEdit->text()))
        return;

    g_projectName = m_pProjectEdit->text();
    // Set exactly when the project is the imported file, so that file is opened.
    g_importDir = importedFile().isEmpty() ? QString() : m_import.folder;

    CTcpClient* client = m_pProbeClient;
    m_pProbeClient = nullptr;
    if (client) {
        disconnect(client, &QIODevice::readyRead, this, &CDlgNetControlSet::sl_recvMessage);
        disconnect(client, nullptr, m_pModelProbe.get(), nullptr);
        // A refused client is deleted by the manager: it is not touched again.
        const QString host = client->m_strHost;
        const int port = client->m_nPort;
        g_tcpClientMgr->addClient(client);
        if (g_tcpClientMgr->m_clients.contains(client))
            m_pTakenClient = client;
        else
            CModalSeam::warning(this, uiText(QStringLiteral("/msg_connection_already_listed")),
                                uiText(QStringLiteral("/msg_network_connection_listed"))
                                    .arg(host)
                                    .arg(port));
    } else {
        // No device was probed: there is no connection to list.
        g_tcpClientMgr->m_bAddOk = false;
    }
    done(1);
}

void CDlgNetControlSet::sl_close()
{
    m_pModelProbe->stop();
    if (m_pProbeClient) {
        g_tcpClientMgr->m_bAddOk = false;
        delete m_pProbeClient.data();
        m_pProbeClient = nullptr;
    }
    g_tcpClientMgr->m_bAddOk = false;
    done(0);
}

void CDlgNetControlSet::reject()
{
    sl_close();
}

void CDlgNetControlSet::closeEvent(QCloseEvent* event)
{
    event->accept();
    sl_close();
}
