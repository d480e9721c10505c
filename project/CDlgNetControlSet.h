#ifndef CDLGNETCONTROLSET_H
#define CDLGNETCONTROLSET_H

#include "CReceiveRing.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class CTcpClient;
class MyIpAddrEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

// Adds one network connection: probes the device at the entered address with
// "/*Type;", recognises its model in the answer, or imports a project file.
// OK hands the probe client to g_tcpClientMgr and sets g_projectName and
// g_importDir. Nothing connects before the test button is pressed.
//
// The model probe (checks, parse pass, project-file import and project-name
// rules) is shared with the serial connection dialog through the static
// members below.
class CDlgNetControlSet : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgNetControlSet(QWidget* parent = nullptr);
    ~CDlgNetControlSet() override;

    // --- the model probe, shared with the serial dialog ---

    // The six models the program knows, 8 to 288 ports.
    static const QStringList& knownModels();
    static bool isKnownModel(const QString& model);

    // One model check on a ring: CodeMatched moves r past the name and sets
    // name (as received) and type; CodeIncomplete while the bytes agree so far.
    static ECodeReturnType checkModelName(unsigned char* ring, unsigned int& r, unsigned int w, const char* model,
                                          QString& name, EDeviceType& type);
    // "KORVA-NEX" and four to six digits that name none of the six models.
    static ECodeReturnType checkUnknownModel(unsigned char* ring, unsigned int& r, unsigned int w, QString& name);
    // The first nine characters and the digits that follow them.
    static QString cutModelName(const QString& name);

    using ModelCheck = std::function<ECodeReturnType(unsigned char*, unsigned int&, unsigned int, QString&,
                                                     EDeviceType&)>;
    struct Recognition
    {
        QString model;
        EDeviceType type;
    };
    // Runs the checks in order over the unread bytes until the ring is empty
    // or a name is unfinished; unknown bytes are skipped one at a time.
    static void runModelChecks(CReceiveRing& ring, const QVector<ModelCheck>& checks,
                               QVector<Recognition>& recognised, QStringList& refused);
    // Tells the operator which model texts were refused, each as received.
    static void reportRefusedModels(QWidget* parent, const QStringList& refused);
    // Tells the operator that no known model came from where the test asked.
    static void reportNoModel(QWidget* parent, const QString& where, int timeoutMs);

    // The longest file name, in bytes, that the file system of folder (or of
    // its nearest existing parent) takes; 255 when it cannot be asked.
    static int fileNameLimit(const QString& folder);
    // Why a project name cannot be one file-name component of a "<name>.db"
    // file in folder (the project root when empty); empty when it can.
    static QString projectNameProblem(const QString& name, const QString& folder = QString());
    // Shows the problem of an unusable project name; true when the name is usable.
    static bool confirmProjectName(QWidget* parent, const QString& name, const QString& folder = QString());
    // The folder a project of the model lives in, without making it.
    static QString modelFolder(const QString& model);

    // Reads the model a project file records, opening it read-only on a
    // connection of its own. False, with the reason, when the file is no
    // readable project file. A file without a model row gives an empty model;
    // one whose model table cannot be read gives *recorded false.
    static bool readProjectModel(const QString& path, QString* model, QString* problem, bool* recorded = nullptr);

    struct ImportedProject
    {
        QString path;      // the picked file
        QString folder;    // its folder with "/" at the end
        QString baseName;  // the project name
        QString model;     // one of the six, or empty when the file records none
        bool recorded = true;  // false: the file has no readable model table
    };
    // Asks for a project file and checks it; false when cancelled or refused
    // (the operator has been told why).
    static bool pickProjectFile(QWidget* parent, ImportedProject* project);

    // --- this dialog ---

    ECodeReturnType checkKorvaNex08(unsigned char* ring, unsigned int& r, unsigned int w, QString& name,
                                    EDeviceType& type);
    ECodeReturnType checkKorvaNex16(unsigned char* ring, unsigned int& r, unsigned int w, QString& name,
                                    EDeviceType& type);
    ECodeReturnType checkKorvaNex32(unsigned char* ring, unsigned int& r, unsigned int w, QString& name,
                                    EDeviceType& type);
    ECodeReturnType checkKorvaNex72(unsigned char* ring, unsigned int& r, unsigned int w, QString& name,
                                    EDeviceType& type);
    ECodeReturnType checkKorvaNex144(unsigned char* ring, unsigned int& r, unsigned int w, QString& name,
                                     EDeviceType& type);
    ECodeReturnType checkKorvaNex288(unsigned char* ring, unsigned int& r, unsigned int w, QString& name,
                                     EDeviceType& type);

    // Appends what fits without overwriting unread bytes; returns how much.
    unsigned int appendToRing(const char* data, unsigned int len);
    void parseModelReplies();

    EDeviceType deviceType() const { return m_eDeviceType; }

    // The client g_tcpClientMgr adopted at OK; null when none was handed over
    // or the manager refused it (a refused client is gone).
    CTcpClient* takenClient() const;
    // The imported project file while the project field still names it.
    QString importedFile() const;

    QString m_strModel;
    QString m_strProbedModel;

    QLabel* m_pIpLabel = nullptr;
    QLabel* m_pPortLabel = nullptr;
    QLabel* m_pModelLabel = nullptr;
    QLabel* m_pProjectLabel = nullptr;
    MyIpAddrEdit* m_pIpEdit = nullptr;
    QLineEdit* m_pPortEdit = nullptr;
    QLineEdit* m_pModelEdit = nullptr;
    QLineEdit* m_pProjectEdit = nullptr;
    QPushButton* m_pImportButton = nullptr;
    QPushButton* m_pTestButton = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;
    QHBoxLayout* m_pIpLayout = nullptr;
    QHBoxLayout* m_pPortLayout = nullptr;
    QHBoxLayout* m_pModelLayout = nullptr;
    QHBoxLayout* m_pProjectLayout = nullptr;
    QHBoxLayout* m_pButtonLayout = nullptr;

    CReceiveRing m_ring;
    EDeviceType m_eDeviceType = DeviceUnknown;
    QPointer<CTcpClient> m_pProbeClient;
    int m_nPort = 0;
    QString m_strIp;
    QTimer* m_pProbeTimer = nullptr;
    // How long a test waits for a known model before it says that none came.
    int m_nProbeTimeoutMs = 3000;

public slots:
    void sl_autoCheck();
    void sl_sure();
    void sl_close();
    void sl_recvMessage();
    void sl_selectDBFile();
    QString sl_setModel();
    QString sl_getIp();
    QString sl_getProjectName();
    int sl_getPort();

    // Escape cancels like the cancel button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void sl_probeTimeout();

private:
    void applyRecognition(const Recognition& recognition);

    QPointer<CTcpClient> m_pTakenClient;
    QString m_strImportFile;
    QString m_strImportDir;
    QString m_strImportBase;
    QStringList m_refusedModels;
    // One refusal per test, however often the device repeats the name.
    bool m_bRefusedThisProbe = false;
};

#endif
