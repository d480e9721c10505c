/*
 * Offers a port and a baud rate, sends a type query over the shared g_serialPort and shows the
 * model that is recognised in the answer. Bytes that arrive pass from sl_recvMessage into m_ring
 * and are parsed by m_pModelProbe, whose signals lead back to the dialog's fields and to the probe
 * client. While a test runs, listed clients are cut off from the port, so each ending has to
 * settle two things: who owns the probe client and where the port goes. sl_sure, sl_close and the
 * destructor do this, and m_bEnded keeps the destructor from repeating it.
 */
#include "project/CDlgSerialControlSet.h"

#include "link/CDeviceModels.h"
#include "link/CLinkClientFactory.h"
#include "project/CModalSeam.h"
#include "project/CModelProbe.h"
#include "link/CSerialClient.h"
#include "link/CSerialClientMgr.h"
#include "link/CSerialPort.h"
#include "project/CSerialPortLister.h"
#include "project/CConnectFields.h"
#include "project/globals.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kProbe[] = "/*Type;";
// Counts the seven characters without the terminating zero byte; sizeof(kProbe) is 8 and would
// send that byte too. It has to change together with the text.
const int kProbeLen = 7;

} // namespace

// Does nothing without a port, so repeated calls are harmless. Both callers first make sure that
// no client is listed, because listed clients receive through this very object.
void CDlgSerialControlSet::releaseSharedPort()
{
    if (!g_serialPort)
        return;
    CSerialPort* port = g_serialPort;
    // The global is cleared before closing, so a slot that runs while the port closes finds null
    // and not an object about to be deleted.
    g_serialPort = nullptr;
    if (port->isOpen())
        port->close();
    delete port;
}

// Counterpart of the disconnect loop in sl_autoCheck. giveBackPort also calls it when no test was
// made, so connectReadyRead can meet a client whose connection still stands.
void CDlgSerialControlSet::reconnectListedClients()
{
    for (CSerialClient* listed : qAsConst(g_serialClientMgr->m_clients))
        listed->connectReadyRead();
}

void CDlgSerialControlSet::giveBackPort()
{
    // The port may outlive the dialog when clients are listed, so the dialog stops listening
    // before anything else happens to it.
    if (g_serialPort)
        disconnect(g_serialPort, &QIODevice::readyRead, this, &CDlgSerialControlSet::sl_recvMessage);
    if (g_serialClientMgr->m_clients.isEmpty()) {
        // Whatever port this dialog opened is closed, deleted and forgotten.
        releaseSharedPort();
        m_bPortLent = false;
        return;
    }
    // Without a test the port still has its old name and rate and is left as it is; just a lent
    // port is closed, renamed and opened again.
    if (m_bPortLent && g_serialPort) {
        // The list is not empty here, as that case returned above, so first() has an element to
        // give.
        const CSerialClient* newest = g_serialClientMgr->m_clients.first();
        if (g_serialPort->isOpen())
            g_serialPort->close();
        g_serialPort->setPortName(newest->m_strPortName);
        g_serialPort->setBaudRateValue(CSerialClient::baudRateOf(newest->m_strBaudRate));
        // A failed reopen is logged without a message box, and the steps below still run: the loan
        // ends and the clients are connected to the port object again.
        if (!g_serialPort->open(QIODevice::ReadWrite))
            qDebug() << "serial port not reopened for the listed clients:" << g_serialPort->errorString();
    }
    m_bPortLent = false;
    reconnectListedClients();
}

// Builds the widgets first and connects the signals at the end, so filling the combo boxes and
// fields here does not yet run the slots, and OK stays disabled.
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

    // The combo box selects the first entry it is given, so 9600 stands at the front as the preset
    // and the other rates follow in rising order.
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

    // The model, project and button widgets and their three layouts are null until assignTo has
    // run; the layout code and the connections below depend on it.
    const CConnectFields fields = CConnectFields::build(this);
    fields.assignTo(this);

    // Plain text keeps a translated caption with markup characters from being shown as rich text.
    for (QLabel* label : {m_pPortLabel, m_pBaudLabel})
        label->setTextFormat(Qt::PlainText);

    // An empty list is reported but does not end the dialog: the port box stays empty and a
    // project file can still be imported.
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

    // The first change of the model field enables OK, through sl_setModel.
    m_pOkButton->setEnabled(false);

    // The lambda looks at m_pProbeClient when it is called, not now: the client is still null here
    // and is made by the first test. Without a client the text is empty.
    m_pModelProbe = std::make_unique<CModelProbe>(
        this, m_ring, m_strProbedModel, m_eDeviceType,
        [this] {
            // Both values are filled in by one call, so with COM3 and 9600 the lower placeholder
            // becomes COM3 and the next one 9600, and a percent sign in the port name is not taken
            // for a placeholder.
            return m_pProbeClient ? uiText(QStringLiteral("/msg_serial_port_baud"))
                                        .arg(m_pProbeClient->m_strPortName, m_pProbeClient->m_strBaudRate)
                                  : QString();
        });
    connect(m_pModelProbe.get(), &CModelProbe::modelRecognised, this,
            [this](const QString& name) { CConnectFields::showModel(this, name); });
    // The probe reads the link until the client is handed over: its heartbeat's
    // answer is the client's.
    connect(m_pModelProbe.get(), &CModelProbe::heartbeatAnswered, this, [this] {
        if (m_pProbeClient)
            m_pProbeClient->heartbeatAnswered();
    });

    connect(m_pTestButton, &QAbstractButton::clicked, this, &CDlgSerialControlSet::sl_autoCheck);
    connect(m_pOkButton, &QAbstractButton::clicked, this, &CDlgSerialControlSet::sl_sure);
    connect(m_pCancelButton, &QAbstractButton::clicked, this, &CDlgSerialControlSet::sl_close);
    connect(m_pImportButton, &QAbstractButton::clicked, this, &CDlgSerialControlSet::sl_selectDBFile);
    connect(m_pPortCombo, &QComboBox::currentTextChanged, this, &CDlgSerialControlSet::sl_getHostCom);
    connect(m_pBaudCombo, &QComboBox::currentTextChanged, this, &CDlgSerialControlSet::sl_getHostBaudRate);
    // textChanged also fires for setText, so a model taken from an imported file reaches
    // sl_setModel just like a typed one.
    connect(m_pModelEdit, &QLineEdit::textChanged, this, &CDlgSerialControlSet::sl_setModel);
}

CDlgSerialControlSet::~CDlgSerialControlSet()
{
    // Ended without OK or cancel: as a cancel.
    if (!m_bEnded) {
        // The QPointer yields null if the client is already gone, and deleting null does nothing.
        // The client goes before giveBackPort, which may delete the port.
        delete m_pProbeClient.data();
        giveBackPort();
        g_serialClientMgr->m_bAddOk = false;
    }
}

// The six check functions differ in the model entry and the last string they pass on. r is a
// reference, so a check can move the read position on, while w is a copy and the caller's write
// position cannot change.
ECodeReturnType CDlgSerialControlSet::checkKorvaNex08(unsigned char* ring, unsigned int& r, unsigned int w,
                                                      QString& name, EDeviceType& type)
{
    return CDeviceModels::checkModel(ring, r, w, CDeviceModels::KorvaNex08, name, type, CDEVICEMODELS_HERE,
                                     "strVal::::");
}

ECodeReturnType CDlgSerialControlSet::checkKorvaNex16(unsigned char* ring, unsigned int& r, unsigned int w,
                                                      QString& name, EDeviceType& type)
{
    return CDeviceModels::checkModel(ring, r, w, CDeviceModels::KorvaNex16, name, type, CDEVICEMODELS_HERE,
                                     "CDlgSerialControlSet::553:::strVal::::");
}

ECodeReturnType CDlgSerialControlSet::checkKorvaNex32(unsigned char* ring, unsigned int& r, unsigned int w,
                                                      QString& name, EDeviceType& type)
{
    return CDeviceModels::checkModel(ring, r, w, CDeviceModels::KorvaNex32, name, type, CDEVICEMODELS_HERE,
                                     "strVal:::");
}

ECodeReturnType CDlgSerialControlSet::checkKorvaNex72(unsigned char* ring, unsigned int& r, unsigned int w,
                                                      QString& name, EDeviceType& type)
{
    return CDeviceModels::checkModel(ring, r, w, CDeviceModels::KorvaNex72, name, type, CDEVICEMODELS_HERE,
                                     "strVal::::");
}

ECodeReturnType CDlgSerialControlSet::checkKorvaNex144(unsigned char* ring, unsigned int& r, unsigned int w,
                                                       QString& name, EDeviceType& type)
{
    return CDeviceModels::checkModel(ring, r, w, CDeviceModels::KorvaNex144, name, type, CDEVICEMODELS_HERE,
                                     "strVal::::");
}

ECodeReturnType CDlgSerialControlSet::checkKorvaNex288(unsigned char* ring, unsigned int& r, unsigned int w,
                                                       QString& name, EDeviceType& type)
{
    return CDeviceModels::checkModel(ring, r, w, CDeviceModels::KorvaNex288, name, type, CDEVICEMODELS_HERE,
                                     "strVal::::");
}

unsigned int CDlgSerialControlSet::appendToRing(const char* data, unsigned int len)
{
    return m_ring.appendToRing(data, len);
}

// The checks are gathered from this dialog anew at each call. Results do not come back as a return
// value but through the probe's signals connected in the constructor.
void CDlgSerialControlSet::parseModelReplies()
{
    m_pModelProbe->parse(CModelProbe::checksOf(this));
}

// Behind it is a QPointer, so the result also turns null once an adopted client has been
// destroyed.
CSerialClient* CDlgSerialControlSet::takenClient() const
{
    return m_pTakenClient.data();
}

QString CDlgSerialControlSet::importedFile() const
{
    return m_import.fileWhileNamed(m_pProjectEdit->text());
}

// Each test reuses the same probe client and overwrites its port name and rate with what the boxes
// show now. The order matters: close the port, mark it as lent, open it under the new name, cut
// off the listed clients, then ask.
void CDlgSerialControlSet::sl_autoCheck()
{
    if (!m_pProbeClient)
        m_pProbeClient = CLinkClientFactory::makeSerialClient();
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
    // The listed clients are cut off even when opening failed; they are connected again when the
    // dialog ends. The port can still be null at this point.
    if (g_serialPort) {
        for (CSerialClient* listed : qAsConst(g_serialClientMgr->m_clients))
            disconnect(g_serialPort, &QIODevice::readyRead, listed, &CSerialClient::sl_recvMessage);
    }
    if (opened) {
        g_serialPort->write(kProbe, kProbeLen);
        // Pushes the query out at once instead of leaving it in the write buffer until the event
        // loop runs.
        g_serialPort->flush();
        // A second test can meet the same port object; without the unique connection each
        // readyRead would then call sl_recvMessage twice.
        connect(g_serialPort, &QIODevice::readyRead, this, &CDlgSerialControlSet::sl_recvMessage,
                Qt::UniqueConnection);
        m_pModelProbe->started(m_nProbeTimeoutMs);
    } else {
        // Nothing was asked: an earlier test's probe time ends here.
        m_pModelProbe->stop();
        CModalSeam::warning(this, uiText(QStringLiteral("/serial_open_fail")),
                            uiText(QStringLiteral("/serial_open_fail_text")), QMessageBox::Ok);
    }
}

// Each chunk is parsed before the next one is appended. The ring takes just what fits, so
// appending a long answer in one go could lose its end.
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
    if (!CProjectImport::pick(this, m_pModelEdit->text(), &m_import))
        return;
    m_pProjectEdit->setText(m_import.baseName);
    // Without a recorded model the user's entry stays. With one, setText runs sl_setModel if the
    // text differs, which also enables OK.
    if (m_import.recorded)
        m_pModelEdit->setText(m_import.model);
}

// Serves as slot and as getter: CDlgStartSet calls it after the dialog has ended to read the
// model, and that call sets m_bAddOk again. Emptying the field clears m_bAddOk but leaves OK
// enabled, so acceptAtOk has to judge the empty text.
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

// As a slot its result is dropped. A new choice therefore reaches the probe client at the next
// test, not when the box changes.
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

// A refusal by acceptAtOk returns before any global or client is touched, so the dialog stays open
// and can be used further.
void CDlgSerialControlSet::sl_sure()
{
    if (!m_pModelProbe->acceptAtOk(m_pModelEdit->text(), m_pProjectEdit->text()))
        return;
    m_bEnded = true;

    g_projectName = m_pProjectEdit->text();
    // Set exactly when the project is the imported file, so that file is opened.
    g_importDir = importedFile().isEmpty() ? QString() : m_import.folder;

    // Ownership moves to the local pointer. With the member null, heartbeat answers are no longer
    // forwarded from the probe.
    CSerialClient* client = m_pProbeClient;
    m_pProbeClient = nullptr;
    if (g_serialPort)
        disconnect(g_serialPort, &QIODevice::readyRead, this, &CDlgSerialControlSet::sl_recvMessage);
    if (client) {
        // A refused client is deleted by the manager: it is not touched again.
        const QString portName = client->m_strPortName;
        g_serialClientMgr->addSerial(client);
        // Compares pointer values without following them, so the test is allowed even after the
        // manager has deleted the client.
        if (g_serialClientMgr->m_clients.contains(client)) {
            m_pTakenClient = client;
            // The port stays on the new connection's device.
            m_bPortLent = false;
            // The new client is in the list by now, so this connects it along with the older ones.
            reconnectListedClients();
        } else {
            giveBackPort();
            CModalSeam::warning(this, uiText(QStringLiteral("/msg_connection_already_listed")),
                                uiText(QStringLiteral("/msg_serial_connection_listed"))
                                    .arg(portName));
        }
    } else {
        // No device was probed: there is no connection to list.
        g_serialClientMgr->m_bAddOk = false;
    }
    // Ends as accepted even when the client was refused or no device was tested, so callers must
    // ask takenClient and importedFile what came of it.
    done(1);
}

void CDlgSerialControlSet::sl_close()
{
    // Ends the probe time first, so that no late report about a missing model appears for a
    // cancelled dialog.
    m_pModelProbe->stop();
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

// QDialog calls this for Escape; the base version would hide the dialog and leave the port lent
// until destruction.
void CDlgSerialControlSet::reject()
{
    sl_close();
}

// The base version, which would go through reject, is not called, so the cleanup in sl_close is
// started from here once.
void CDlgSerialControlSet::closeEvent(QCloseEvent* event)
{
    event->accept();
    sl_close();
}
