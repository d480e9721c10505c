#ifndef CDLGSERIALCONTROLSET_H
#define CDLGSERIALCONTROLSET_H

#include "project/CProjectImport.h"
#include "link/CReceiveRing.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class CModelProbe;
class CSerialClient;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Adds one serial connection: opens the shared port g_serialPort on the chosen
// port and baud rate, probes the device with "/*Type;" and recognises its
// model, or imports a project file. OK hands the probe client to
// g_serialClientMgr and sets g_projectName and g_importDir.
//
// The shared port lives as long as a listed serial client uses it. With no
// serial client listed, construction closes and deletes a port left from
// before and clears g_serialPort, and leaving without a new connection closes
// and deletes the port this dialog opened. With serial clients listed, the
// dialog borrows their port for its test and, when it ends without a new
// connection, gives it back on the newest listed client's port name.
class CDlgSerialControlSet : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgSerialControlSet(QWidget* parent = nullptr);
    ~CDlgSerialControlSet() override;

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

    // The client g_serialClientMgr adopted at OK; null when none was handed
    // over or the manager refused it (a refused client is gone).
    CSerialClient* takenClient() const;
    // The imported project file while the project field still names it.
    QString importedFile() const;

    // Closes and deletes the shared port and clears g_serialPort.
    static void releaseSharedPort();

    QString m_strModel;
    QString m_strProbedModel;
    CReceiveRing m_ring;
    EDeviceType m_eDeviceType = DeviceUnknown;
    QPointer<CSerialClient> m_pProbeClient;
    QStringList m_baudRates;
    // How long a test waits for a known model before it says that none came.
    int m_nProbeTimeoutMs = 3000;

    QLabel* m_pPortLabel = nullptr;
    QLabel* m_pBaudLabel = nullptr;
    QLabel* m_pModelLabel = nullptr;
    QLabel* m_pProjectLabel = nullptr;
    QComboBox* m_pPortCombo = nullptr;
    QComboBox* m_pBaudCombo = nullptr;
    QLineEdit* m_pModelEdit = nullptr;
    QLineEdit* m_pProjectEdit = nullptr;
    QPushButton* m_pImportButton = nullptr;
    QPushButton* m_pTestButton = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;
    QHBoxLayout* m_pPortLayout = nullptr;
    QHBoxLayout* m_pBaudLayout = nullptr;
    QHBoxLayout* m_pModelLayout = nullptr;
    QHBoxLayout* m_pProjectLayout = nullptr;
    QHBoxLayout* m_pButtonLayout = nullptr;

public slots:
    void sl_autoCheck();
    void sl_sure();
    void sl_close();
    void sl_selectDBFile();
    void sl_recvMessage();
    QString sl_setModel();
    QString sl_getHostCom();
    QString sl_getHostBaudRate();
    QString sl_getProjectName();

    // Escape cancels like the cancel button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The dialog ends without a new connection: the shared port goes, or goes
    // back to the listed clients.
    void giveBackPort();
    // Listed clients receive through the shared port again.
    static void reconnectListedClients();

    QPointer<CSerialClient> m_pTakenClient;
    CProjectImport::Imported m_import;
    std::unique_ptr<CModelProbe> m_pModelProbe;
    // A test pointed the listed clients' port at the chosen name.
    bool m_bPortLent = false;
    bool m_bEnded = false;
};

#endif
