#include "CDlgNetControlSet.h"

#include "CMainWindow.h"
#include "CModalSeam.h"
#include "CTcpClient.h"
#include "CTcpClientMgr.h"
#include "MyIpAddrEdit.h"
#include "CConnectFields.h"
#include "globals.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const char kProbe[] = "/*Type;";
const int kProbeLen = 7;
const char kModelPrefix[] = "KORVA-NEX";
const unsigned int kPrefixLen = 9;
const char kImportConnection[] = "VelmoraImportConnection";

CTcpClient* newProbeClient()
{
    // The main window owns the clients it makes; without one the client has no parent.
    return g_mainWindow ? g_mainWindow->createTcpClient() : new CTcpClient;
}

// A model text from a device or a file, quoted as received; message boxes
// show plain text.
QString quotedModel(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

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

// --- the model probe ---

const QStringList& CDlgNetControlSet::knownModels()
{
    static const QStringList models = {"KORVA-NEX0808", "KORVA-NEX1616", "KORVA-NEX3232",
                                       "KORVA-NEX7272", "KORVA-NEX144144", "KORVA-NEX288288"};
    return models;
}

bool CDlgNetControlSet::isKnownModel(const QString& model)
{
    return knownModels().contains(model);
}

ECodeReturnType CDlgNetControlSet::checkModelName(unsigned char* ring, unsigned int& r, unsigned int w,
                                                  const char* model, QString& name, EDeviceType& type)
{
    if (!ring || !model)
        return CodeNoMatch;
    if (r == w)
        return CodeIncomplete;
    if (ring[r] != static_cast<unsigned char>(model[0]))
        return CodeNoMatch;
    const unsigned int len = unsigned(qstrlen(model));
    for (unsigned int i = 1; i < len; ++i) {
        const unsigned int pos = (r + i) % kRingSize;
        if (pos == w)
            return CodeIncomplete;
        if (ring[pos] != static_cast<unsigned char>(model[i]))
            return CodeNoMatch;
    }
    QString received = QString::fromLatin1(kModelPrefix);
    for (unsigned int i = kPrefixLen; i < len; ++i)
        received += QLatin1Char(char(ring[(r + i) % kRingSize]));
    name = received;
    type = DeviceKorvaNex;
    r = (r + len) % kRingSize;
    return CodeMatched;
}

ECodeReturnType CDlgNetControlSet::checkUnknownModel(unsigned char* ring, unsigned int& r, unsigned int w,
                                                     QString& name)
{
    if (!ring)
        return CodeNoMatch;
    for (unsigned int i = 0; i < kPrefixLen; ++i) {
        const unsigned int pos = (r + i) % kRingSize;
        if (pos == w)
            return CodeIncomplete;
        if (ring[pos] != static_cast<unsigned char>(kModelPrefix[i]))
            return CodeNoMatch;
    }
    // Names are 13 or 15 characters: four digits at the end of the data are
    // taken as a whole name, fewer are waited for.
    QString digits;
    for (unsigned int k = 0; k < 6; ++k) {
        const unsigned int pos = (r + kPrefixLen + k) % kRingSize;
        const bool more = pos != w && ring[pos] >= '0' && ring[pos] <= '9';
        if (!more) {
            if (digits.size() >= 4)
                break;
            return pos == w ? CodeIncomplete : CodeNoMatch;
        }
        digits += QLatin1Char(char(ring[pos]));
    }
    name = QString::fromLatin1(kModelPrefix) + digits;
    r = (r + kPrefixLen + unsigned(digits.size())) % kRingSize;
    return CodeMatched;
}

QString CDlgNetControlSet::cutModelName(const QString& name)
{
    int digits = 0;
    for (int i = 9; i < name.size(); ++i)
        if (name.at(i).isDigit())
            ++digits;
    return name.left(9 + digits);
}

void CDlgNetControlSet::runModelChecks(CReceiveRing& ring, const QVector<ModelCheck>& checks,
                                       QVector<Recognition>& recognised, QStringList& refused)
{
    while (ring.m_readPos != ring.m_writePos) {
        bool matched = false;
        for (const ModelCheck& check : checks) {
            QString name;
            EDeviceType type = DeviceUnknown;
            const ECodeReturnType result = check(ring.m_ring, ring.m_readPos, ring.m_writePos, name, type);
            if (result == CodeIncomplete)
                return;
            if (result == CodeMatched) {
                recognised.append({name, type});
                matched = true;
                break;
            }
        }
        if (matched)
            continue;

        QString unknown;
        const ECodeReturnType result = checkUnknownModel(ring.m_ring, ring.m_readPos, ring.m_writePos, unknown);
        if (result == CodeIncomplete)
            return;
        if (result == CodeMatched) {
            refused << unknown;
            continue;
        }
        ring.m_readPos = (ring.m_readPos + 1) % kRingSize;
    }
}

void CDlgNetControlSet::reportRefusedModels(QWidget* parent, const QStringList& refused)
{
    if (refused.isEmpty())
        return;
    QStringList names = refused;
    names.removeDuplicates();
    QStringList quoted;
    for (const QString& model : qAsConst(names))
        quoted << quotedModel(model);
    CModalSeam::warning(parent, tr("Unknown Model"),
                        tr("The device reported the model %1, which this program does not support. "
                           "Supported models: %2.")
                            .arg(quoted.join(QStringLiteral(", ")), knownModels().join(QStringLiteral(", "))));
}

void CDlgNetControlSet::reportNoModel(QWidget* parent, const QString& where, int timeoutMs)
{
    CModalSeam::warning(parent, uiText(QStringLiteral("/connect_test")),
                        tr("No recognised model arrived from %1 within %2 seconds.")
                            .arg(where, QString::number(timeoutMs / 1000.0, 'g', 3)));
}

int CDlgNetControlSet::fileNameLimit(const QString& folder)
{
    int limit = 255;
#ifdef Q_OS_UNIX
    // The folder may not exist yet: ask the nearest one that does.
    QString path = QDir::cleanPath(QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath());
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    const long max = ::pathconf(QFile::encodeName(path).constData(), _PC_NAME_MAX);
    if (max > 0 && max < 4096)
        limit = int(max);
#else
    Q_UNUSED(folder)
#endif
    return limit;
}

QString CDlgNetControlSet::modelFolder(const QString& model)
{
    return isKnownModel(model) ? QDir(g_projectDir).filePath(model) : g_projectDir;
}

QString CDlgNetControlSet::projectNameProblem(const QString& name, const QString& folder)
{
    if (name.isEmpty())
        return tr("the name is empty");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return tr("it contains a path separator");
    if (name == QLatin1String(".."))
        return tr("it is \"..\"");
    if (name.contains(QLatin1Char(':')))
        return tr("it contains \":\"");
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return tr("it contains a control character");
    }
    const QChar first = name.front();
    const QChar last = name.back();
    if (first == QLatin1Char('.') || first == QLatin1Char(' ') || last == QLatin1Char('.') ||
        last == QLatin1Char(' '))
        return tr("it begins or ends with a dot or a space");
    const int limit = fileNameLimit(folder.isEmpty() ? g_projectDir : folder);
    const int bytes = (name + QStringLiteral(".db")).toUtf8().size();
    if (bytes > limit)
        return tr("it is too long: with \".db\" it takes %1 bytes, and the file system allows %2").arg(bytes).arg(limit);
    return QString();
}

bool CDlgNetControlSet::confirmProjectName(QWidget* parent, const QString& name, const QString& folder)
{
    const QString problem = projectNameProblem(name, folder);
    if (problem.isEmpty())
        return true;
    CModalSeam::warning(parent, tr("Project Name"),
                        tr("The project name cannot be used as a file name: %1. Please enter another name.")
                            .arg(problem));
    return false;
}

bool CDlgNetControlSet::readProjectModel(const QString& path, QString* model, QString* problem, bool* recorded)
{
    bool ok = false;
    bool readable = true;
    QString found;
    QString why;
    if (!QFileInfo(path).isFile()) {
        why = tr("the file does not exist");
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kImportConnection));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        if (!db.open()) {
            qDebug() << "import: cannot open" << path << db.lastError().text();
            why = tr("it cannot be opened as a database");
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                qDebug() << "import: not a database" << path << query.lastError().text();
                why = tr("it cannot be read as a database");
            } else if (!query.exec(QStringLiteral("SELECT cmt_MachineType FROM CMachineType"))) {
                // No model table: the model stays as the dialog had it.
                qDebug() << "import: no model table in" << path << query.lastError().text();
                readable = false;
                ok = true;
            } else {
                while (query.next())
                    found = query.value(0).toString();
                if (!found.isEmpty() && !isKnownModel(found))
                    why = tr("it is for the model %1, which this program does not support").arg(quotedModel(found));
                else
                    ok = true;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kImportConnection));
    if (model)
        *model = ok ? found : QString();
    if (problem)
        *problem = why;
    if (recorded)
        *recorded = ok && readable;
    return ok;
}

bool CDlgNetControlSet::pickProjectFile(QWidget* parent, ImportedProject* project)
{
    const QString path = CModalSeam::getOpenFileName(parent, uiText(QStringLiteral("/open_database")),
                                                     QStringLiteral("."),
                                                     uiText(QStringLiteral("/database_file")) + QStringLiteral("(*.db)"));
    if (path.isEmpty())
        return false;

    const QFileInfo info(path);
    const QString baseName = info.completeBaseName();
    const QString nameProblem = projectNameProblem(baseName);
    if (!nameProblem.isEmpty()) {
        CModalSeam::warning(parent, tr("Import Project"),
                            tr("The file's name cannot be used as a project name: %1. Nothing was imported.")
                                .arg(nameProblem));
        return false;
    }

    QString model;
    QString problem;
    bool recorded = true;
    if (!readProjectModel(path, &model, &problem, &recorded)) {
        CModalSeam::warning(parent, tr("Import Project"),
                            tr("The file cannot be imported as a project: %1. Nothing was imported.").arg(problem));
        return false;
    }

    if (project) {
        project->path = info.absoluteFilePath();
        project->folder = info.absolutePath() + QLatin1Char('/');
        project->baseName = baseName;
        project->model = model;
        project->recorded = recorded;
    }
    return true;
}

// --- the dialog ---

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

    m_pProbeTimer = new QTimer(this);
    m_pProbeTimer->setSingleShot(true);
    connect(m_pProbeTimer, &QTimer::timeout, this, &CDlgNetControlSet::sl_probeTimeout);

    connect(m_pTestButton, SIGNAL(clicked()), this, SLOT(sl_autoCheck()));
    connect(m_pIpEdit, SIGNAL(textchanged(QString)), this, SLOT(sl_getIp()));
    connect(m_pPortEdit, SIGNAL(textChanged(QString)), this, SLOT(sl_getPort()));
    connect(m_pModelEdit, SIGNAL(textChanged(QString)), this, SLOT(sl_setModel()));
    connect(m_pOkButton, SIGNAL(clicked()), this, SLOT(sl_sure()));
    connect(m_pCancelButton, SIGNAL(clicked()), this, SLOT(sl_close()));
    connect(m_pImportButton, SIGNAL(clicked()), this, SLOT(sl_selectDBFile()));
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
    return checkModelName(ring, r, w, "KORVA-NEX0808", name, type);
}

ECodeReturnType CDlgNetControlSet::checkKorvaNex16(unsigned char* ring, unsigned int& r, unsigned int w,
                                                   QString& name, EDeviceType& type)
{
    const ECodeReturnType result = checkModelName(ring, r, w, "KORVA-NEX1616", name, type);
    if (result == CodeMatched)
        qDebug() << "strVal::::" << name;
    return result;
}

ECodeReturnType CDlgNetControlSet::checkKorvaNex32(unsigned char* ring, unsigned int& r, unsigned int w,
                                                   QString& name, EDeviceType& type)
{
    const ECodeReturnType result = checkModelName(ring, r, w, "KORVA-NEX3232", name, type);
    if (result == CodeMatched)
        qDebug() << "strVal:::" << name;
    return result;
}

ECodeReturnType CDlgNetControlSet::checkKorvaNex72(unsigned char* ring, unsigned int& r, unsigned int w,
                                                   QString& name, EDeviceType& type)
{
    const ECodeReturnType result = checkModelName(ring, r, w, "KORVA-NEX7272", name, type);
    if (result == CodeMatched)
        qDebug() << "strVal::::" << name;
    return result;
}

ECodeReturnType CDlgNetControlSet::checkKorvaNex144(unsigned char* ring, unsigned int& r, unsigned int w,
                                                    QString& name, EDeviceType& type)
{
    const ECodeReturnType result = checkModelName(ring, r, w, "KORVA-NEX144144", name, type);
    if (result == CodeMatched)
        qDebug() << "strVal::::" << name;
    return result;
}

ECodeReturnType CDlgNetControlSet::checkKorvaNex288(unsigned char* ring, unsigned int& r, unsigned int w,
                                                    QString& name, EDeviceType& type)
{
    const ECodeReturnType result = checkModelName(ring, r, w, "KORVA-NEX288288", name, type);
    if (result == CodeMatched)
        qDebug() << "strVal::::" << name;
    return result;
}

unsigned int CDlgNetControlSet::appendToRing(const char* data, unsigned int len)
{
    return m_ring.appendToRing(data, len);
}

void CDlgNetControlSet::parseModelReplies()
{
    using namespace std::placeholders;
    const QVector<ModelCheck> checks = {
        std::bind(&CDlgNetControlSet::checkKorvaNex08, this, _1, _2, _3, _4, _5),
        std::bind(&CDlgNetControlSet::checkKorvaNex16, this, _1, _2, _3, _4, _5),
        std::bind(&CDlgNetControlSet::checkKorvaNex32, this, _1, _2, _3, _4, _5),
        std::bind(&CDlgNetControlSet::checkKorvaNex72, this, _1, _2, _3, _4, _5),
        std::bind(&CDlgNetControlSet::checkKorvaNex144, this, _1, _2, _3, _4, _5),
        std::bind(&CDlgNetControlSet::checkKorvaNex288, this, _1, _2, _3, _4, _5),
    };
    QVector<Recognition> recognised;
    runModelChecks(m_ring, checks, recognised, m_refusedModels);
    for (const Recognition& recognition : qAsConst(recognised))
        applyRecognition(recognition);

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
    reportRefusedModels(this, refused);
}

void CDlgNetControlSet::applyRecognition(const Recognition& recognition)
{
    const QString name = cutModelName(recognition.model);
    m_strProbedModel = name;
    m_pModelEdit->setText(name);
    m_pProjectEdit->setText(name);
    m_eDeviceType = recognition.type;
    m_pTestButton->setEnabled(false);
    m_pProbeTimer->stop();
    sl_setModel();
}

CTcpClient* CDlgNetControlSet::takenClient() const
{
    return m_pTakenClient.data();
}

QString CDlgNetControlSet::importedFile() const
{
    if (m_strImportBase.isEmpty() || m_pProjectEdit->text() != m_strImportBase)
        return QString();
    return m_strImportFile;
}

void CDlgNetControlSet::sl_autoCheck()
{
    if (!m_pProbeClient) {
        m_pProbeClient = newProbeClient();
        m_pProbeClient->setReadBufferSize(5000);
        connect(m_pProbeClient.data(), SIGNAL(readyRead()), this, SLOT(sl_recvMessage()));
    }
    m_nPort = sl_getPort();
    m_strIp = m_pIpEdit->text();

    m_pProbeClient->abort();
    const QString host = hostOf(m_strIp);
    // An incomplete address or port 0 connects nowhere (and looks nothing up).
    if (host.isEmpty() || m_nPort <= 0)
        return;
    m_pProbeClient->m_strHost = host;
    m_pProbeClient->m_nPort = m_nPort;
    m_pProbeClient->reconnect();
    // The socket keeps the probe until the connection stands.
    m_pProbeClient->write(kProbe, kProbeLen);
    m_bRefusedThisProbe = false;
    m_pProbeTimer->start(m_nProbeTimeoutMs);
}

void CDlgNetControlSet::sl_probeTimeout()
{
    if (!m_strProbedModel.isEmpty() || m_bRefusedThisProbe)
        return;
    reportNoModel(this, tr("%1 port %2").arg(hostOf(m_strIp)).arg(m_nPort), m_nProbeTimeoutMs);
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
    ImportedProject project;
    if (!pickProjectFile(this, &project))
        return;
    m_strImportFile = project.path;
    m_strImportDir = project.folder;
    m_strImportBase = project.baseName;
    m_pProjectEdit->setText(project.baseName);
    if (project.recorded)
        m_pModelEdit->setText(project.model);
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
    if (!m_strProbedModel.isEmpty() && m_strProbedModel != m_pModelEdit->text()) {
        CModalSeam::notice(CModalSeam::Information, this, uiText(QStringLiteral("/project_file_win_title")),
                           uiText(QStringLiteral("/project_file_win_text")),
                           uiText(QStringLiteral("/project_file_win_sure_button")));
        return;
    }
    const QString projectName = m_pProjectEdit->text();
    if (!confirmProjectName(this, projectName, modelFolder(m_pModelEdit->text())))
        return;
    m_pProbeTimer->stop();

    g_projectName = projectName;
    // Set exactly when the project is the imported file, so that file is opened.
    g_importDir = importedFile().isEmpty() ? QString() : m_strImportDir;

    CTcpClient* client = m_pProbeClient;
    m_pProbeClient = nullptr;
    if (client) {
        disconnect(client, SIGNAL(readyRead()), this, SLOT(sl_recvMessage()));
        // A refused client is deleted by the manager: it is not touched again.
        const QString host = client->m_strHost;
        const int port = client->m_nPort;
        g_tcpClientMgr->addClient(client);
        if (g_tcpClientMgr->m_clients.contains(client))
            m_pTakenClient = client;
        else
            CModalSeam::warning(this, tr("Connection Already Listed"),
                                tr("A connection to %1, port %2 is already listed. This one was not added.")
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
    m_pProbeTimer->stop();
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
