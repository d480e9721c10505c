#ifndef CDLGSTARTSET_H
#define CDLGSTARTSET_H

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// The first window: the network and serial connections, and the project to
// open; OK hands the choice to CProjectOpener and shows its refusal.
class CDlgStartSet : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgStartSet(QWidget* parent = nullptr);
    ~CDlgStartSet() override;

    // Sets g_machineType and g_nPorts from one of the six model names;
    // any other text is refused (false) and changes nothing.
    static bool setMachineType(const QString& model);
    // CProjectOpener::projectFolder.
    static QString projectFolder(const QString& model);
    static QString dbPath();

    // Row data: the client the row stands for and an imported project file.
    enum { ClientRole = Qt::UserRole + 1, ImportRole };

    QGroupBox* m_pConnectWayBox = nullptr;
    QRadioButton* m_pNetworkRadio = nullptr;
    QRadioButton* m_pSerialRadio = nullptr;
    QGroupBox* m_pSelectDeviceBox = nullptr;
    QTreeWidget* m_pNetTree = nullptr;
    QTreeWidget* m_pComTree = nullptr;
    QPushButton* m_pAddButton = nullptr;
    QPushButton* m_pDeleteButton = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pExitButton = nullptr;
    QString m_strNetAddress;
    QString m_strComName;
    QString m_strNetModel;
    QString m_strComModel;
    QString m_strProjectName;
    // An imported project picked without a device: opened when no row is chosen.
    QString m_strImportedFile;
    QString m_strImportedModel;

private slots:
    void sl_accept();
    void sl_close();
    void sl_changeComGroupBox();
    void sl_changeNETGroupBox();
    void sl_addNetConnect();
    void sl_addComConnect();
    void sl_removeComConnect();
    void sl_removeNetConnect();
    void sl_setEnabled();

private:
    void sl_add();
    void sl_remove();
    QTreeWidgetItem* insertRow(QTreeWidget* tree, const QString& where, const QString& model,
                               const QString& project, QObject* client, const QString& imported);
    bool m_bSerialShown = false;
};

#endif
