#ifndef CDLGNETCONTROLSET_H
#define CDLGNETCONTROLSET_H

#include "project/CProjectImport.h"
#include "link/CReceiveRing.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class CModelProbe;
class CTcpClient;
class MyIpAddrEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Adds one network connection: probes the device at the entered address with
// "/*Type;", recognises its model in the answer, or imports a project file.
// OK hands the probe client to g_tcpClientMgr and sets g_projectName and
// g_importDir. Nothing connects before the test button is pressed.
class CDlgNetControlSet : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgNetControlSet(QWidget* parent = nullptr);
    ~CDlgNetControlSet() override;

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

private:
    QPointer<CTcpClient> m_pTakenClient;
    CProjectImport::Imported m_import;
    std::unique_ptr<CModelProbe> m_pModelProbe;
};

#endif
