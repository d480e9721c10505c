// Start-up: the model and its folder, the accept step end to end against the
// simulator, and the program as a process.
#include "project/CDataBaseProject.h"
#include "CDeviceSimulator.h"
#include "mainwindow/CDlgAbout.h"
#include "mainwindow/CDlgChangePassword.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgCutButton.h"
#include "panels/CDlgDebugTool.h"
#include "panels/CDlgSetInputAttribute.h"
#include "panels/CDlgSetOutput.h"
#include "panels/CDlgSetOutputAttribute.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "link/CMacCode.h"
#include "mainwindow/CDlgFeedBack.h"
#include "project/CDlgNetControlSet.h"
#include "project/CDlgSerialControlSet.h"
#include "project/CDlgStartSet.h"
#include "project/CInputMgr.h"
#include "project/CLogRules.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "project/CModalSeam.h"
#include "project/CProjectFile.h"
#include "project/CProjectLock.h"
#include "project/CProjectOpener.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CSerialPortLister.h"
#include "wall/CScreenScene.h"
#include "link/CTcpClientMgr.h"
#include "project/MyIpAddrEdit.h"
#include "project/MyIpPartLineEdit.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QDirIterator>
#include <QLockFile>
#include <QMenu>
#include <QThread>
#include <QLineEdit>
#include <QProcess>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// The superuser passes permission bits on files (CAP_DAC_OVERRIDE); while
// this lives, the thread is held to them like any user.
class NoPermissionOverride
{
public:
    NoPermissionOverride()
    {
#ifdef Q_OS_LINUX
        if (syscall(SYS_capget, &m_head, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_bLowered = syscall(SYS_capset, &m_head, lowered) == 0;
#endif
    }
    ~NoPermissionOverride()
    {
#ifdef Q_OS_LINUX
        if (m_bLowered)
            syscall(SYS_capset, &m_head, m_saved);
#endif
    }
    NoPermissionOverride(const NoPermissionOverride&) = delete;
    NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

private:
#ifdef Q_OS_LINUX
    __user_cap_header_struct m_head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_bLowered = false;
#endif
};

// The input tree as text: group, then its inputs with their ports.
QStringList treeDump()
{
    QStringList lines;
    if (!g_inputTree)
        return lines;
    for (int g = 0; g < g_inputTree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = g_inputTree->topLevelItem(g);
        if (group == g_inputTree->m_pTopItem)
            continue;
        lines << "group " + group->text(0);
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* input = group->child(i);
            lines << QStringLiteral("  %1 = %2").arg(input->text(0)).arg(g_inputMgr->m_portOfItem.value(input));
        }
    }
    return lines;
}

// A second copy of the program, run by the tests as a child of this one
// (childCopy below): the project root it opens, and what it does there.
const char kCopyRootEnv[] = "VELMORA_STARTUP_COPY_ROOT";
const char kCopyModeEnv[] = "VELMORA_STARTUP_COPY_MODE";

// The default project's file under a project root.
QString defaultProjectFile(const QString& root)
{
    return QDir(root).filePath(QStringLiteral("KORVA-NEX3232/KORVA-NEX3232.db"));
}

// The default project's file under the project root, holding the bytes;
// empty when it cannot be written.
QString writeDefaultProject(const QByteArray& bytes)
{
    const QString path = defaultProjectFile(g_projectDir);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && saveBytes(path, bytes) ? path : QString();
}

// Starts the second copy on the project root and waits until it says what
// it was to reach ("opened", or "midway" inside its unfinished save).
bool startSecondCopy(QProcess& copy, const QString& root, const char* mode, const QByteArray& reached)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCopyRootEnv), root);
    env.insert(QString::fromLatin1(kCopyModeEnv), QString::fromLatin1(mode));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A killed copy leaves its temporary folders: they go with this one's.
    static QTemporaryDir copiesTemp;
    env.insert(QStringLiteral("TMPDIR"), copiesTemp.path());
    copy.setProcessEnvironment(env);
    copy.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!copy.waitForStarted(10000))
        return false;
    QByteArray said;
    (void)QTest::qWaitFor(
        [&] {
            said += copy.readAllStandardOutput();
            return said.contains(reached) || copy.state() == QProcess::NotRunning;
        },
        60000);
    if (!said.contains(reached))
        qWarning("the second copy said %s; its errors: %s", said.constData(),
                 copy.readAllStandardError().right(2000).constData());
    return said.contains(reached);
}

// A sound project of the default model at path, as the program leaves it.
bool saveDefaultProject(const QString& path, const QString& scratch)
{
    const QString made = QDir(scratch).filePath(QStringLiteral("made.db"));
    soundProjectBytes(made);
    {
        CDataBaseProject db(made);
        if (!db.recordMachineType(QStringLiteral("KORVA-NEX3232")))
            return false;
    }
    return QDir().mkpath(QFileInfo(path).absolutePath()) && saveBytes(path, bytesOf(made));
}

// kill -9, and the process reaped.
bool killCopy(QProcess& copy)
{
    copy.kill();
    return copy.waitForFinished(10000) && copy.exitStatus() == QProcess::CrashExit;
}

// Add in the start dialog, then Import in the connection dialog (the file
// picker answered by the test) and OK, or Cancel when the import was
// refused; true when the start dialog took the imported file.
// The connection dialog is the network one, or the serial one while the
// serial radio is checked.
bool importThroughTheConnectionDialog(CDlgStartSet& start)
{
    QTimer::singleShot(0, [] {
        const auto import = [](auto* dlg) {
            QTest::mouseClick(dlg->m_pImportButton, Qt::LeftButton);
            QTest::mouseClick(dlg->importedFile().isEmpty() ? dlg->m_pCancelButton : dlg->m_pOkButton,
                              Qt::LeftButton);
            if (dlg->isVisible())
                dlg->reject();
        };
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* net = qobject_cast<CDlgNetControlSet*>(modal))
            import(net);
        else if (auto* serial = qobject_cast<CDlgSerialControlSet*>(modal))
            import(serial);
        else
            QFAIL("no connection dialog is shown");
    });
    QTest::mouseClick(start.m_pAddButton, Qt::LeftButton);
    return !start.m_strImportedFile.isEmpty();
}

struct FixedLister : CSerialPortLister
{
    QStringList ports;
    QStringList availablePorts() const override { return ports; }
};

// Set for the child process of releaseDebugLines.
const char kLogChild[] = "VELMORA_STARTUP_LOG_CHILD";

// A press of the left button on a row, a key or a radio button, as the operator does.
void clickRow(QTreeWidget* tree, QTreeWidgetItem* row)
{
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(row).center());
}

void clickRadio(QRadioButton* radio)
{
    QStyleOptionButton option;
    option.initFrom(radio);
    const QRect indicator = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

void click(QPushButton* key)
{
    QTest::mouseClick(key, Qt::LeftButton);
}

// Every file picker picks picked, every other question gets no answer; the
// warnings shown are collected.
void pickWith(const QString& picked, QStringList& warnings)
{
    CModalSeam::setHandler([&warnings, picked](const CModalSeam::Request& r) {
        CModalSeam::Answer a;
        if (r.kind == CModalSeam::Warning)
            warnings << r.text;
        if (r.kind == CModalSeam::OpenFile || r.kind == CModalSeam::SaveFile) {
            a.ok = true;
            a.text = picked;
        }
        return a;
    });
}

// OK in the start dialog, after an import of picked through the connection
// dialog unless way is "start dialog"; the warnings shown are collected.
// False when what OK set going did not end.
bool openThrough(const QString& way, const QString& picked, CDlgStartSet& start, QStringList& warnings)
{
    pickWith(picked, warnings);
    bool ended = true;
    if (way == "start dialog" || importThroughTheConnectionDialog(start)) {
        click(start.m_pOkButton);
        ended = drainQueued();
    }
    CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
    return ended;
}

// Types over a field's text as the operator does; an address entry moves
// the focus on from octet to octet.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// Sets the program up to start headless under the start shim, in a
// working folder: with mode "accept" it presses OK in the start dialog,
// else it leaves the dialog.
void underTheStartShim(QProcess& program, const QString& workDir, const QByteArray& mode = QByteArray())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LD_PRELOAD", QStringLiteral(VELMORA_STARTSHIM));
    if (!mode.isEmpty())
        env.insert("VELMORA_SHIM_MODE", QString::fromLatin1(mode));
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(workDir);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<CMainWindow> m_window;

    // Answers the network connection dialog that the start dialog opens:
    // the address is set to the simulator before anything connects. With
    // watchdogMs the probe client's watchdog runs at that interval, and OK
    // waits until one of its heartbeats was answered (as when the operator
    // takes longer than a watchdog interval).
    void answerNetworkDialog(quint16 port, const QString& model, const QString& project, int watchdogMs = 0)
    {
        QTimer::singleShot(0, [=] {
            auto* dlg = qobject_cast<CDlgNetControlSet*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QCOMPARE(dlg->sl_getIp(), QStringLiteral("192.168.0.2"));  // only displayed
            QVERIFY(!dlg->m_pProbeClient);
            dlg->m_pIpEdit->settext("127.0.0.1");
            dlg->m_pPortEdit->setText(QString::number(port));
            dlg->sl_autoCheck();
            QVERIFY(QTest::qWaitFor([&] { return dlg->m_strProbedModel == model; }, 5000));
            if (watchdogMs > 0) {
                // The heartbeat's answer ("V1.0") is read by the dialog.
                const unsigned int before = dlg->m_ring.m_writePos;
                dlg->m_pProbeClient->m_pTimer->setInterval(watchdogMs);
                QVERIFY(QTest::qWaitFor([&] { return dlg->m_ring.m_writePos >= before + 4; }, 5000));
            }
            dlg->m_pProjectEdit->setText(project);
            dlg->sl_sure();
        });
    }

    // Answers the serial connection dialog that the start dialog opens next:
    // its port list is the simulator's pseudo-terminal.
    void answerSerialDialog(CDeviceSimulator& sim, const QString& project)
    {
        m_lister.ports = QStringList{sim.openPty()};
        CSerialPortLister::setCurrent(&m_lister);
        QTimer::singleShot(0, [this, &sim, project] {
            auto* dlg = qobject_cast<CDlgSerialControlSet*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QCOMPARE(dlg->m_pPortCombo->currentText(), m_lister.ports.first());
            dlg->sl_autoCheck();
            QVERIFY(QTest::qWaitFor([&] { return dlg->m_strProbedModel == sim.model(); }, 5000));
            dlg->m_pProjectEdit->setText(project);
            dlg->sl_sure();
        });
    }

    // Adds the network device, then the serial one, in the start dialog, as
    // the operator does; the serial radio stays chosen.
    void addNetworkAndSerial(CDlgStartSet& start, CDeviceSimulator& net, CDeviceSimulator& com,
                             int netWatchdogMs = 0)
    {
        answerNetworkDialog(net.tcpPort(), net.model(), "Net", netWatchdogMs);
        click(start.m_pAddButton);
        QCOMPARE(start.m_pNetTree->topLevelItemCount(), 1);
        clickRadio(start.m_pSerialRadio);
        QVERIFY(start.m_pComTree->isVisible());
        answerSerialDialog(com, "Com");
        click(start.m_pAddButton);
        QCOMPARE(start.m_pComTree->topLevelItemCount(), 1);
        QVERIFY(g_serialPort && g_serialPort->isOpen());
    }

    // The main window the start dialog opens the project in, and the start
    // dialog shown as the entry point shows it.
    bool showStart(CDlgStartSet& start)
    {
        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        start.show();
        return QTest::qWaitForWindowExposed(&start);
    }

    // The start dialog's OK pressed, as on a start, with a new main window;
    // every box shown meanwhile is handed to seen and answered with nothing.
    // The dialog's result (-1 when what it queued did not run).
    int pressStartOk(const std::function<void(const CModalSeam::Request&)>& seen)
    {
        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        CModalSeam::setHandler([&seen](const CModalSeam::Request& r) {
            seen(r);
            return CModalSeam::Answer();
        });
        CDlgStartSet start;
        start.m_pOkButton->click();
        const bool drained = drainQueued();
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        return drained ? start.result() : -1;
    }

    FixedLister m_lister;

    // The links of oneLinkCommandsReachTheChosenDevice.
    enum { NetworkBesideSerial, SerialBesideNetwork, NetworkBesideNetwork };

private slots:
    void initTestCase()
    {
        useFastPasswordHashes();
        QVERIFY(useProgramFolder(m_dir));
    }

    void cleanupTestCase() { CModalSeam::setHandler(nullptr); }

    void cleanup()
    {
        CSerialPortLister::setCurrent(nullptr);
        resetLinks();
        teardownProgram(m_window);
        // Every test starts with an empty project root.
        g_projectDir = m_dir.filePath("Project") + QLatin1Char('/');
        QVERIFY(QDir(g_projectDir).removeRecursively() && QDir().mkpath(g_projectDir));
        g_dbPath.clear();
    }

    void machineType_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("ports");  // 0: refused
        QTest::newRow("0808") << "KORVA-NEX0808" << 8;
        QTest::newRow("1616") << "KORVA-NEX1616" << 16;
        QTest::newRow("3232") << "KORVA-NEX3232" << 32;
        QTest::newRow("7272") << "KORVA-NEX7272" << 72;
        QTest::newRow("144144") << "KORVA-NEX144144" << 144;
        QTest::newRow("288288") << "KORVA-NEX288288" << 288;
        QTest::newRow("unknown 13 characters") << "KORVA-NEX4848" << 0;
        QTest::newRow("unknown 15 characters") << "KORVA-NEX999999" << 0;
        QTest::newRow("a known name cut short") << "KORVA-NEX144" << 0;
        QTest::newRow("a known name in lower case") << "korva-nex0808" << 0;
        QTest::newRow("a known name and a space") << "KORVA-NEX0808 " << 0;
        QTest::newRow("another maker's text") << "SWITCH-X999999" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void machineType()
    {
        QFETCH(QString, model);
        QFETCH(int, ports);
        g_machineType = QStringLiteral("before");
        g_nPorts = 7;
        QCOMPARE(CDlgStartSet::setMachineType(model), ports != 0);
        QCOMPARE(g_nPorts, ports ? ports : 7);
        QCOMPARE(g_machineType, ports ? model : QStringLiteral("before"));
        const QString folder = CDlgStartSet::projectFolder(model);
        if (ports) {
            QCOMPARE(QDir::cleanPath(folder), QDir::cleanPath(g_projectDir + model));
            QVERIFY(QDir(folder).exists());
        } else {
            QVERIFY(folder.isEmpty());
        }
        g_machineType.clear();
        g_nPorts = 0;
    }

    void acceptEndToEnd_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("maximised");
        // Maximised above 31 ports.
        QTest::newRow("16 ports") << "KORVA-NEX1616" << false;
        QTest::newRow("32 ports") << "KORVA-NEX3232" << true;
        QTest::newRow("288 ports") << "KORVA-NEX288288" << true;
    }

    void acceptEndToEnd()
    {
        QFETCH(QString, model);
        QFETCH(bool, maximised);
        CDeviceSimulator sim(model);
        QVERIFY(sim.listenTcp());
        const QString project = QStringLiteral("Show ") + model.right(4);
        QStringList firstTree;

        for (int run = 0; run < 2; ++run) {
            m_window = std::make_unique<CMainWindow>();
            CMainWindow* window = m_window.get();
            g_mainWindow = window;
            CDlgStartSet start;
            answerNetworkDialog(sim.tcpPort(), model, project);
            start.m_pAddButton->click();
            QCOMPARE(start.m_pNetTree->topLevelItemCount(), 1);
            QCOMPARE(start.m_pNetTree->topLevelItem(0)->text(1), model);
            // What the Add sent has arrived: a marker after it, not a wait.
            QVERIFY(sendMarker(sim));
            sim.clearReceived();

            start.m_pOkButton->click();
            QCOMPARE(start.result(), 1);
            QVERIFY(QTest::qWaitFor([&] { return sim.commands().size() >= 3; }, 3000));
            QList<QByteArray> commands = sim.commands();
            QCOMPARE(commands.mid(0, 3), QList<QByteArray>({"/*Status.", "SearchBoardType.", "/^Version;"}));

            QCOMPARE(g_machineType, model);
            QCOMPARE(g_nPorts, CDeviceSimulator::portsOfModel(model));
            const QString expectedDb = QDir(g_projectDir).filePath(project + ".db");
            QCOMPARE(QDir::cleanPath(g_dbPath), QDir::cleanPath(expectedDb));
            QCOMPARE(QFileInfo(g_dbPath).dir().dirName(), model);
            QVERIFY(QFileInfo::exists(g_dbPath));
            {
                CDataBaseProject db(g_dbPath);
                QCOMPARE(db.getMachineType(), model);
            }
            QVERIFY(window->isVisible());
            QCOMPARE(window->isMaximized(), maximised);
            QVERIFY(g_dlgAbout && g_dlgKeyboard && g_dlgDebugTool && g_dlgChangePassword &&
                    g_dlgCorrespondenceTable && g_dlgFeedBack);
            QVERIFY(g_screenView);
            const QStringList tree = treeDump();
            QCOMPARE(tree.size(), 1 + g_nPorts);  // the default group and one input per port
            if (run == 0)
                firstTree = tree;
            else
                QCOMPARE(tree, firstTree);  // the second start finds the tree unchanged
            teardownProgram(m_window);
            g_projectDir = m_dir.filePath("Project") + QLatin1Char('/');
        }
    }

    void noRowOpensTheDefaultProject()
    {
        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        CDlgStartSet start;
        start.m_pOkButton->click();
        QCOMPARE(start.result(), 1);
        QCOMPARE(g_machineType, QStringLiteral("KORVA-NEX3232"));
        QCOMPARE(g_projectName, QStringLiteral("KORVA-NEX3232"));
        QCOMPARE(QFileInfo(g_dbPath).fileName(), QStringLiteral("KORVA-NEX3232.db"));
        QVERIFY(QFileInfo(g_dbPath).absolutePath().endsWith("/KORVA-NEX3232"));
    }

    // The opener ends its chooser once the file is named and the model set,
    // before anything is loaded or shown; a refusal never ends it and sets
    // no global.
    void openerEndsTheChooserBeforeLoading_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("refusal");  // the refusal's key; empty: opens
        QTest::newRow("the default project") << "KORVA-NEX3232" << "KORVA-NEX3232" << "";
        QTest::newRow("a model not of the six") << "KORVA-NEX4848" << "Show" << "/msg_model_not_supported";
        QTest::newRow("a name out of the folder") << "KORVA-NEX0808" << "../escape" << "/msg_project_name_unusable";
    }

    void openerEndsTheChooserBeforeLoading()
    {
        QFETCH(QString, model);
        QFETCH(QString, project);
        QFETCH(QString, refusal);
        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        const QString root = g_projectDir;
        CProjectOpener::Choice choice;
        choice.model = model;
        choice.project = project;
        int ended = 0;
        QStringList seenAtEnd;
        const CProjectOpener::Result result = CProjectOpener::open(choice, [&] {
            ++ended;
            seenAtEnd << g_machineType << QString::number(g_nPorts) << QFileInfo(g_dbPath).fileName()
                      << QString::number(m_window->isVisible()) << QString::number(g_dlgAbout != nullptr);
        });
        if (!refusal.isEmpty()) {
            QVERIFY(!result.opened);
            QVERIFY2(result.refusal.startsWith(uiText(refusal).section(QLatin1Char('%'), 0, 0)),
                     qPrintable(result.refusal));
            QCOMPARE(ended, 0);
            QCOMPARE(g_projectDir, root);
            QVERIFY(g_machineType.isEmpty() && g_dbPath.isEmpty());
            QVERIFY(!m_window->isVisible());
            return;
        }
        QVERIFY(result.opened);
        QCOMPARE(ended, 1);
        QCOMPARE(seenAtEnd, QStringList({model, "32", project + ".db", "0", "0"}));
        QVERIFY(m_window->isVisible());
        QVERIFY(g_dlgAbout);
    }

    // OK stays the start dialog's default whichever key has the focus:
    // Return on Add or the list presses OK, not the focused key. A focused
    // Exit takes Return itself and opens nothing; Escape leaves the dialog
    // unaccepted.
    void keysInTheStartDialog_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Return on Add") << "add" << int(Qt::Key_Return) << 1;
        QTest::newRow("Return on Exit") << "exit" << int(Qt::Key_Return) << 0;
        QTest::newRow("Enter on Exit") << "exit" << int(Qt::Key_Enter) << 0;
        QTest::newRow("Return on the list") << "list" << int(Qt::Key_Return) << 1;
        QTest::newRow("Escape") << "add" << int(Qt::Key_Escape) << 0;
    }

    void keysInTheStartDialog()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, result);
        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        CDlgStartSet start;
        // A connection dialog opened by a wrongly pressed Add is closed again.
        WhenShown<QDialog> added(activeModal, [](QDialog* dialog) { dialog->reject(); });
        added.start();
        start.show();
        QVERIFY(QTest::qWaitForWindowActive(&start));
        QWidget* target = focus == "add" ? static_cast<QWidget*>(start.m_pAddButton)
                          : focus == "exit" ? static_cast<QWidget*>(start.m_pExitButton)
                                            : static_cast<QWidget*>(start.m_pNetTree);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        QVERIFY(!added.seen());
        QCOMPARE(start.isVisible(), false);
        QCOMPARE(start.result(), result);
        // Left unaccepted, no project is opened and no window shown.
        QCOMPARE(g_dbPath.isEmpty(), result == 0);
        QCOMPARE(m_window->isVisible(), result == 1);
    }

    // After an OK refused over a file another program holds, nothing has
    // changed: the next OK opens that file, in the model's folder (no
    // nested folder, no new empty project).
    void refusedOkThenTheChosenFileOpens_data()
    {
        QTest::addColumn<bool>("listed");  // a listed device, else none (the default project)
        QTest::newRow("no connection listed") << false;
        QTest::newRow("a listed device") << true;
    }

    void refusedOkThenTheChosenFileOpens()
    {
        QFETCH(bool, listed);
        const QString model = listed ? QStringLiteral("KORVA-NEX0808") : QStringLiteral("KORVA-NEX3232");
        const QString project = listed ? QStringLiteral("Show") : model;
        CDeviceSimulator sim(model);
        QVERIFY(sim.listenTcp());
        const QString folder = QDir(g_projectDir).filePath(model);
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(project + ".db");
        QVERIFY(!soundProjectBytes(path).isEmpty());  // the operator's work: 200 saved commands
        auto holder = std::make_unique<FileHolder>(path);
        QVERIFY(holder->isHeld());

        CDlgStartSet start;
        QVERIFY(showStart(start));
        if (listed) {
            answerNetworkDialog(sim.tcpPort(), model, project);
            click(start.m_pAddButton);
            QCOMPARE(start.m_pNetTree->topLevelItemCount(), 1);
        }
        QStringList warnings;
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            warnings << r.text;
            return CModalSeam::Answer();
        });
        const QString root = g_projectDir;
        const QString nameBefore = g_projectName;
        const QString modelBefore = g_machineType;
        const int portsBefore = g_nPorts;

        click(start.m_pOkButton);
        QVERIFY(drainQueued());
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains("in use by another program"), qPrintable(warnings[0]));
        QVERIFY(start.isVisible());
        QCOMPARE(g_projectDir, root);
        QCOMPARE(g_projectName, nameBefore);
        QCOMPARE(g_machineType, modelBefore);
        QCOMPARE(g_nPorts, portsBefore);
        QVERIFY(g_dbPath.isEmpty());

        holder.reset();
        warnings.clear();
        click(start.m_pOkButton);
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        QCOMPARE(warnings, QStringList());
        QCOMPARE(start.result(), 1);
        QCOMPARE(QDir::cleanPath(g_dbPath), QDir::cleanPath(path));
        QCOMPARE(g_machineType, model);
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(model)));
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSavedCode"), QStringList{"200"});
        QVERIFY(m_window->isVisible());
    }

    // With a listed row selected (Delete enabled), Return on the list, on
    // Add or on Delete presses OK: refused over a held file, the real
    // warning box closes on Return and the start dialog stays with its row;
    // each further Return presses OK once more, never Exit or Delete, and
    // opens the file once it is free.
    void returnAfterARefusedOk_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("the list") << "list";
        QTest::newRow("Add") << "add";
        QTest::newRow("Delete") << "delete";
    }

    void returnAfterARefusedOk()
    {
        QFETCH(QString, focus);
        const QString model = QStringLiteral("KORVA-NEX0808");
        CDeviceSimulator sim(model);
        QVERIFY(sim.listenTcp());
        const QString folder = QDir(g_projectDir).filePath(model);
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("Show.db"));
        QVERIFY(!soundProjectBytes(path).isEmpty());
        auto holder = std::make_unique<FileHolder>(path);
        QVERIFY(holder->isHeld());

        CDlgStartSet start;
        QVERIFY(showStart(start));
        QVERIFY(QTest::qWaitForWindowActive(&start));
        answerNetworkDialog(sim.tcpPort(), model, QStringLiteral("Show"));
        click(start.m_pAddButton);
        QCOMPARE(start.m_pNetTree->topLevelItemCount(), 1);
        clickRow(start.m_pNetTree, start.m_pNetTree->topLevelItem(0));
        QVERIFY(start.m_pDeleteButton->isEnabled());
        QWidget* target = focus == "add"      ? static_cast<QWidget*>(start.m_pAddButton)
                          : focus == "delete" ? static_cast<QWidget*>(start.m_pDeleteButton)
                                              : static_cast<QWidget*>(start.m_pNetTree);

        // The real boxes, each closed by Return; a connection dialog opened
        // by a wrongly pressed Add is counted and closed.
        CModalSeam::setHandler({});
        QStringList boxes;
        int others = 0;
        QPointer<QWidget> handled;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == &start || modal == handled || !modal->isActiveWindow())
                return;
            handled = modal;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes << box->text();
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
            } else {
                ++others;
                static_cast<QDialog*>(modal)->reject();
            }
        });
        watch.start(5);
        for (int press = 1; press <= 2; ++press) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QTRY_COMPARE(boxes.size(), press);
            QVERIFY2(boxes.last().contains("in use by another program"), qPrintable(boxes.last()));
            QVERIFY(start.isVisible());
            QCOMPARE(start.m_pNetTree->topLevelItemCount(), 1);
            QVERIFY(g_dbPath.isEmpty());
        }
        holder.reset();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        watch.stop();
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(others, 0);
        QCOMPARE(start.result(), 1);
        QCOMPARE(start.m_pNetTree->topLevelItemCount(), 1);
        QCOMPARE(QDir::cleanPath(g_dbPath), QDir::cleanPath(path));
        QVERIFY(m_window->isVisible());
    }

    // Two listed devices: the project opened is the one of the row clicked,
    // whichever connection dialog ran last.
    void theChosenRowsProjectOpens_data()
    {
        QTest::addColumn<int>("row");  // 0: the newest, at the top
        QTest::newRow("the older row (Alpha)") << 1;
        QTest::newRow("the newer row (Beta)") << 0;
    }

    void theChosenRowsProjectOpens()
    {
        QFETCH(int, row);
        CDeviceSimulator alpha("KORVA-NEX0808");
        CDeviceSimulator beta("KORVA-NEX1616");
        QVERIFY(alpha.listenTcp());
        QVERIFY(beta.listenTcp());
        CDlgStartSet start;
        QVERIFY(showStart(start));
        answerNetworkDialog(alpha.tcpPort(), alpha.model(), "Alpha");
        click(start.m_pAddButton);
        answerNetworkDialog(beta.tcpPort(), beta.model(), "Beta");
        click(start.m_pAddButton);
        QCOMPARE(start.m_pNetTree->topLevelItemCount(), 2);
        QTreeWidgetItem* chosen = start.m_pNetTree->topLevelItem(row);
        const QString project = row == 1 ? QStringLiteral("Alpha") : QStringLiteral("Beta");
        const QString model = row == 1 ? alpha.model() : beta.model();
        QCOMPARE(chosen->text(2), project);

        clickRow(start.m_pNetTree, chosen);
        QCOMPARE(start.m_pNetTree->currentItem(), chosen);
        const QString root = g_projectDir;
        click(start.m_pOkButton);
        QCOMPARE(start.result(), 1);
        QCOMPARE(g_machineType, model);
        QCOMPARE(g_projectName, project);
        QCOMPARE(QDir::cleanPath(g_dbPath), QDir::cleanPath(QDir(g_projectDir).filePath(project + ".db")));
        QCOMPARE(QFileInfo(g_dbPath).dir().dirName(), model);
        QVERIFY(QFileInfo::exists(g_dbPath));
        const QString other = row == 1 ? QStringLiteral("Beta.db") : QStringLiteral("Alpha.db");
        for (const QString& folder : {alpha.model(), beta.model()})
            QVERIFY(!QFileInfo::exists(QDir(root).filePath(folder + "/" + other)));
    }

    // The address and port edited after Test recognised the model: the row
    // lists what was probed, where the client connects.
    void theRowListsTheProbedAddress()
    {
        CDeviceSimulator sim("KORVA-NEX0808");
        QVERIFY(sim.listenTcp());
        const QString port = QString::number(sim.tcpPort());
        CDlgStartSet start;
        QVERIFY(showStart(start));
        bool answered = false;
        WhenShown<CDlgNetControlSet> dialog(activeModal, [&](CDlgNetControlSet* dlg) {
            if (!QTest::qWaitFor([&] { return dlg->isActiveWindow(); }, 5000))
                return dlg->reject();
            typeInto(dlg->m_pIpEdit->m_pIpPart1, "127.0.0.1");
            typeInto(dlg->m_pPortEdit, port);
            click(dlg->m_pTestButton);
            if (!QTest::qWaitFor([&] { return dlg->m_strProbedModel == sim.model(); }, 5000))
                return dlg->reject();
            typeInto(dlg->m_pIpEdit->m_pIpPart4, "9");
            typeInto(dlg->m_pPortEdit, "5999");
            QCOMPARE(dlg->sl_getIp(), QStringLiteral("127.0.0.9"));
            click(dlg->m_pOkButton);
            answered = true;
        });
        dialog.start();
        click(start.m_pAddButton);
        QVERIFY(answered);
        QCOMPARE(start.m_pNetTree->topLevelItemCount(), 1);
        QCOMPARE(start.m_pNetTree->topLevelItem(0)->text(0), "127.0.0.1:" + port);
        QCOMPARE(g_tcpClientMgr->m_clients.size(), 1);
        QCOMPARE(g_tcpClientMgr->m_clients[0]->m_strHost, QStringLiteral("127.0.0.1"));
        QCOMPARE(QString::number(g_tcpClientMgr->m_clients[0]->m_nPort), port);
    }

    // One host, two devices on two ports: column 0 tells the rows apart,
    // whole, and removing one erases its own client.
    void rowsShowTheirPorts()
    {
        CDeviceSimulator first("KORVA-NEX0808");
        CDeviceSimulator second("KORVA-NEX1616");
        QVERIFY(first.listenTcp());
        QVERIFY(second.listenTcp());
        CDlgStartSet start;
        // Letters large enough that an address and port need more than the
        // column's 120 pixels.
        QFont large = start.m_pNetTree->font();
        large.setPixelSize(24);
        start.m_pNetTree->setFont(large);
        QVERIFY(showStart(start));
        answerNetworkDialog(first.tcpPort(), first.model(), "First");
        click(start.m_pAddButton);
        answerNetworkDialog(second.tcpPort(), second.model(), "Second");
        click(start.m_pAddButton);
        QCOMPARE(start.m_pNetTree->topLevelItemCount(), 2);
        const auto where = [](const CDeviceSimulator& sim) { return "127.0.0.1:" + QString::number(sim.tcpPort()); };
        QCOMPARE(start.m_pNetTree->topLevelItem(0)->text(0), where(second));
        QCOMPARE(start.m_pNetTree->topLevelItem(1)->text(0), where(first));
        const int needed = start.m_pNetTree->fontMetrics().horizontalAdvance(where(first));
        QVERIFY(needed > 120);
        QVERIFY(start.m_pNetTree->columnWidth(0) >= needed + start.m_pNetTree->indentation());  // nothing elided

        clickRow(start.m_pNetTree, start.m_pNetTree->topLevelItem(1));
        click(start.m_pDeleteButton);
        QCOMPARE(start.m_pNetTree->topLevelItemCount(), 1);
        QCOMPARE(start.m_pNetTree->topLevelItem(0)->text(0), where(second));
        QCOMPARE(g_tcpClientMgr->m_clients.size(), 1);
        QCOMPARE(g_tcpClientMgr->m_clients[0]->m_nPort, int(second.tcpPort()));
    }

    // A serial row removed, a network row chosen: the status and card
    // queries go to the listed network device.
    void queriesFollowTheOpenLink()
    {
        CDeviceSimulator net("KORVA-NEX1616");
        CDeviceSimulator com("KORVA-NEX0808");
        QVERIFY(net.listenTcp());
        CDlgStartSet start;
        QVERIFY(showStart(start));
        addNetworkAndSerial(start, net, com);
        if (QTest::currentTestFailed())
            return;
        clickRow(start.m_pComTree, start.m_pComTree->topLevelItem(0));
        QVERIFY(start.m_pDeleteButton->isEnabled());
        click(start.m_pDeleteButton);
        QCOMPARE(start.m_pComTree->topLevelItemCount(), 0);
        QVERIFY(g_serialClientMgr->m_clients.isEmpty());

        clickRadio(start.m_pNetworkRadio);
        QVERIFY(start.m_pNetTree->isVisible());
        clickRow(start.m_pNetTree, start.m_pNetTree->topLevelItem(0));
        net.clearReceived();
        com.clearReceived();
        click(start.m_pOkButton);
        QCOMPARE(start.result(), 1);
        QCOMPARE(g_machineType, net.model());
        const auto queried = [&] {
            const QList<QByteArray> seen = net.commands();
            const int at = seen.indexOf("/*Status.");
            return at >= 0 && seen.mid(at, 3) == QList<QByteArray>({"/*Status.", "SearchBoardType.", "/^Version;"});
        };
        QVERIFY2(QTest::qWaitFor(queried, 5000), net.received().constData());
        QVERIFY(com.received().isEmpty());
    }

    // A serial connection listed and its port open, a network row chosen:
    // the status and card queries reach the chosen (network) device, and
    // the wall shows its routing and its cards, not the serial device's.
    void queriesReachTheChosenRowsDevice()
    {
        CDeviceSimulator net("KORVA-NEX1616");
        CDeviceSimulator com("KORVA-NEX0808");
        QVERIFY(net.listenTcp());
        net.setRoute(1, 5);
        net.setRoute(2, 7);
        net.setCardTypes("11", "26");  // DVI, then SDI
        com.setRoute(1, 3);
        com.setRoute(2, 3);
        com.setCardTypes("1", "4");  // one VGA card
        CDlgStartSet start;
        QVERIFY(showStart(start));
        addNetworkAndSerial(start, net, com);
        if (QTest::currentTestFailed())
            return;

        clickRadio(start.m_pNetworkRadio);
        clickRow(start.m_pNetTree, start.m_pNetTree->topLevelItem(0));
        QVERIFY(drainQueued());
        net.clearReceived();
        com.clearReceived();
        click(start.m_pOkButton);
        QCOMPARE(start.result(), 1);
        QCOMPARE(g_machineType, net.model());
        QVERIFY(net.waitForCommands(2, 5000));
        QCOMPARE(net.commands().mid(0, 2), QList<QByteArray>({"/*Status.", "SearchBoardType."}));
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->m_outCardTypes, (QList<int>{2, 6}), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->inputOfOutput(1), 5, 5000);
        QCOMPARE(g_outPutMgr->inputOfOutput(2), 7);
        QVERIFY2(g_outPutMgr->outPortOfTile(1)->m_strName.contains("DVI"),
                 qPrintable(g_outPutMgr->outPortOfTile(1)->m_strName));
        QVERIFY2(g_outPutMgr->outPortOfTile(9)->m_strName.contains("SDI"),
                 qPrintable(g_outPutMgr->outPortOfTile(9)->m_strName));
        // The serial device was asked nothing (heartbeats aside).
        QVERIFY(!com.commands().contains("/*Status."));
        QVERIFY(!com.commands().contains("SearchBoardType."));
    }

    void theWallStaysOnTheChosenDevice_data()
    {
        QTest::addColumn<bool>("serialChosen");
        QTest::addColumn<QString>("after");
        QTest::newRow("network chosen, past the serial client's first watchdog tick") << false << "watchdog";
        QTest::newRow("network chosen, after Refresh") << false << "refresh";
        QTest::newRow("network chosen, a report of the serial device") << false << "report";
        QTest::newRow("network chosen, the serial device misses a heartbeat") << false << "missed";
        QTest::newRow("serial chosen, past the network client's watchdog tick") << true << "watchdog";
        QTest::newRow("serial chosen, after Refresh") << true << "refresh";
        QTest::newRow("serial chosen, a report of the network device") << true << "report";
        QTest::newRow("serial chosen, the network device misses a heartbeat") << true << "missed";
    }

    // A 1616 on the network and an 0808 on the serial link, one of them
    // chosen: what the program asks on its own later (a link's recovery,
    // Refresh) goes to the chosen device, and the wall keeps showing its
    // routing, whatever the other device reports.
    void theWallStaysOnTheChosenDevice()
    {
        QFETCH(bool, serialChosen);
        QFETCH(QString, after);
        CDeviceSimulator net("KORVA-NEX1616");
        CDeviceSimulator com("KORVA-NEX0808");
        QVERIFY(net.listenTcp());
        for (int output = 1; output <= 8; ++output) {
            net.setRoute(output, 9 - output);
            com.setRoute(output, output);
        }
        net.setCardTypes("11", "26");
        com.setCardTypes("1", "4");
        CDeviceSimulator& chosen = serialChosen ? com : net;
        CDeviceSimulator& other = serialChosen ? net : com;

        CDlgStartSet start;
        QVERIFY(showStart(start));
        // The network client's watchdog ticks while its dialog is open.
        addNetworkAndSerial(start, net, com, serialChosen && after == "watchdog" ? 300 : 0);
        if (QTest::currentTestFailed())
            return;
        CLinkClient* otherClient = serialChosen ? static_cast<CLinkClient*>(g_tcpClientMgr->m_clients.first())
                                                : g_serialClientMgr->m_clients.first();
        if (!serialChosen)
            clickRadio(start.m_pNetworkRadio);
        QTreeWidget* rows = serialChosen ? start.m_pComTree : start.m_pNetTree;
        clickRow(rows, rows->topLevelItem(0));
        click(start.m_pOkButton);
        QCOMPARE(start.result(), 1);
        QCOMPARE(g_machineType, chosen.model());
        const auto wallShowsTheChosenDevice = [&] {
            for (int output = 1; output <= 8; ++output)
                if (g_outPutMgr->inputOfOutput(output) != chosen.inputOf(output))
                    return false;
            return true;
        };
        QVERIFY(QTest::qWaitFor(wallShowsTheChosenDevice, 5000));
        const QList<int> cards = g_outPutMgr->m_outCardTypes;
        QCOMPARE(cards, serialChosen ? QList<int>({4}) : QList<int>({2, 6}));

        const QByteArray heartbeat(CLinkClient::kHeartbeat, sizeof CLinkClient::kHeartbeat);
        chosen.clearReceived();
        other.clearReceived();
        if (after == "watchdog") {
            // Two ticks of the other link, both answered: whatever its first
            // tick asked has been answered before the second reply.
            otherClient->m_pTimer->setInterval(300);
            QVERIFY(QTest::qWaitFor(
                [&] { return other.received().count(heartbeat) >= 2 && otherClient->m_bReplySeen; }, 10000));
        } else if (after == "missed") {
            // The other device leaves one heartbeat unanswered; its link
            // comes back without asking it for its status.
            other.setSilent(true);
            otherClient->m_pTimer->setInterval(300);
            QVERIFY(QTest::qWaitFor([&] { return other.received().count(heartbeat) >= 1; }, 5000));
            other.setSilent(false);
            QVERIFY(QTest::qWaitFor(
                [&] { return other.received().count(heartbeat) >= 3 && otherClient->m_bReplySeen; }, 10000));
        } else if (after == "refresh") {
            auto* bar = m_window->findChild<CDlgCutButton*>();
            QVERIFY(bar);
            QTest::mouseClick(bar->m_pRefreshBtn, Qt::LeftButton);
            QVERIFY2(QTest::qWaitFor([&] { return chosen.commands().contains("SearchBoardType."); }, 5000),
                     chosen.received().constData());
            // Its card lists came back: the next heartbeat's reply follows them.
            CLinkClient* chosenClient = serialChosen ? static_cast<CLinkClient*>(g_serialClientMgr->m_clients.first())
                                                     : g_tcpClientMgr->m_clients.first();
            chosenClient->m_bReplySeen = false;
            chosenClient->sendHeartbeat();
            QVERIFY(QTest::qWaitFor([&] { return chosenClient->m_bReplySeen; }, 5000));
        } else {
            // An unasked report of the other device, then the reply to a
            // heartbeat behind it on the same link.
            otherClient->m_bReplySeen = false;
            other.inject(CDeviceSimulator::routingReport("  V:", 3, 1, false));
            otherClient->sendHeartbeat();
            QVERIFY(QTest::qWaitFor([&] { return otherClient->m_bReplySeen; }, 5000));
        }
        QVERIFY2(!receivedBeforeMarker(other).contains("/*Status."), other.received().replace('\0', ' ').constData());
        QVERIFY(!other.commands().contains("SearchBoardType."));
        for (int output = 1; output <= 8; ++output)
            QCOMPARE(g_outPutMgr->inputOfOutput(output), chosen.inputOf(output));
        QCOMPARE(g_outPutMgr->m_outCardTypes, cards);
    }

    void oneLinkCommandsReachTheChosenDevice_data()
    {
        QTest::addColumn<int>("links");
        QTest::addColumn<QString>("command");
        const char* const commands[] = {"start-up queries",  "Refresh",           "Turn Off Output",
                                        "console",           "output card dialog", "input card dialog",
                                        "output resolution", "mode recall"};
        const char* const setups[] = {"network chosen, serial listed", "serial chosen, network listed",
                                      "network chosen, another network device listed"};
        for (int links = NetworkBesideSerial; links <= NetworkBesideNetwork; ++links)
            for (const char* command : commands)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(command),
                                                                      QLatin1String(setups[links]))))
                    << links << QString::fromLatin1(command);
    }

    // A 1616 on the network and an 0808 on the serial link or the network,
    // one of them chosen at start: every command that goes over one link,
    // given as the operator gives it, reaches the chosen device alone, whose
    // wall is shown, and nothing of it the other one.
    void oneLinkCommandsReachTheChosenDevice()
    {
        QFETCH(int, links);
        QFETCH(QString, command);
        const bool serialChosen = links == SerialBesideNetwork;
        CDeviceSimulator net("KORVA-NEX1616");
        CDeviceSimulator com("KORVA-NEX0808");  // on the network too beside another network device
        QVERIFY(net.listenTcp());
        net.setCardTypes("33", "44");
        com.setCardTypes("3", "4");
        CDeviceSimulator& chosen = serialChosen ? com : net;
        CDeviceSimulator& other = serialChosen ? net : com;
        // What a device was sent, its heartbeats aside.
        const auto commandsOf = [](const CDeviceSimulator& sim) {
            QList<QByteArray> out;
            for (const QByteArray& c : sim.commands())
                if (!c.startsWith("/^Version;"))
                    out << c;
            return out;
        };

        CDlgStartSet start;
        QVERIFY(showStart(start));
        if (links == NetworkBesideNetwork) {
            QVERIFY(com.listenTcp());
            answerNetworkDialog(net.tcpPort(), net.model(), "Net");
            click(start.m_pAddButton);
            answerNetworkDialog(com.tcpPort(), com.model(), "Other");
            click(start.m_pAddButton);
            QCOMPARE(start.m_pNetTree->topLevelItemCount(), 2);
        } else {
            addNetworkAndSerial(start, net, com);
        }
        if (QTest::currentTestFailed())
            return;
        if (!serialChosen)
            clickRadio(start.m_pNetworkRadio);
        // The newest row is on top.
        QTreeWidget* rows = serialChosen ? start.m_pComTree : start.m_pNetTree;
        clickRow(rows, rows->topLevelItem(rows->topLevelItemCount() - 1));
        QVERIFY(drainQueued());
        net.clearReceived();
        com.clearReceived();
        click(start.m_pOkButton);
        QCOMPARE(start.result(), 1);
        QCOMPARE(g_machineType, chosen.model());
        QList<QByteArray> expected{"/*Status.", "SearchBoardType."};
        QVERIFY(QTest::qWaitFor([&] { return commandsOf(chosen).size() >= expected.size(); }, 5000));
        QCOMPARE(commandsOf(chosen), expected);
        // The wall shows the chosen device's cards and routing.
        const QList<int> cards = chosen.ports() == 16 ? QList<int>{4, 4} : QList<int>{4};
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->m_outCardTypes, cards, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(g_inputMgr->m_inCardTypes.size(), cards.size(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->inputOfOutput(chosen.ports()), chosen.ports(), 5000);
        if (command != "start-up queries") {
            QVERIFY(sendMarker(chosen));
            chosen.clearReceived();
            other.clearReceived();
        }

        if (command == "Refresh") {
            auto* bar = m_window->findChild<CDlgCutButton*>();
            QVERIFY(bar);
            QTest::mouseClick(bar->m_pRefreshBtn, Qt::LeftButton);
            expected = {"SearchBoardType."};
        } else if (command == "Turn Off Output") {
            QVERIFY(clickWallMenu(1, "/close_port"));
            expected = {"0" + closePortLetter(g_outPutMgr->m_nSwitchType).toLatin1() + "1."};
        } else if (command == "console") {
            m_window->m_pDebugTool->trigger();
            QVERIFY(g_dlgDebugTool && QTest::qWaitForWindowExposed(g_dlgDebugTool));
            g_dlgDebugTool->m_pCodeEdit->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(g_dlgDebugTool->m_pCodeEdit, QStringLiteral("/*Type;"));
            QPushButton* send = nullptr;
            for (QPushButton* key : g_dlgDebugTool->findChildren<QPushButton*>())
                if (key->text() == uiText(QStringLiteral("/send")))
                    send = key;
            QVERIFY(send);
            QTest::mouseClick(send, Qt::LeftButton);
            expected = {"/*Type;"};
        } else if (command == "output card dialog") {
            // Opening selects the output; a resolution picked with the keys.
            WhenShown<CDlgSetOutputAttribute> dialog(activeModal, [](CDlgSetOutputAttribute* dlg) {
                dlg->m_pResolutionCombo->setFocus(Qt::TabFocusReason);
                QTest::keyClick(dlg->m_pResolutionCombo, Qt::Key_Down);
                QTest::mouseClick(dlg->m_pCancelButton, Qt::LeftButton);
            });
            QVERIFY(clickWallMenu(1, "/attribute_output", [&] { dialog.start(); }));
            QVERIFY(dialog.seen());
            expected = {"1SETOUT.", "02C08."};
        } else if (command == "input card dialog") {
            // Opening selects the input; a resolution, an on-screen menu key.
            QTreeWidgetItem* input = g_inputMgr->m_itemOfPort.value(1);
            QVERIFY(input);
            g_inputTree->scrollToItem(input);
            WhenShown<CDlgSetInputAttribute> dialog(activeModal, [](CDlgSetInputAttribute* dlg) {
                dlg->m_pResolutionCombo->setFocus(Qt::TabFocusReason);
                QTest::keyClick(dlg->m_pResolutionCombo, Qt::Key_Down);
                QTest::mouseClick(dlg->m_osdButtons[0], Qt::LeftButton);
                QTest::mouseClick(dlg->m_pOkButton, Qt::LeftButton);
            });
            QVERIFY(clickContextMenu(g_inputTree->viewport(), g_inputTree->visualItemRect(input).center(),
                                     "/attribute", [&] { dialog.start(); }));
            QVERIFY(dialog.seen());
            expected = {"1SETIN.", "02C08.", "01C15.", "05c15.", "02c15."};
        } else if (command == "output resolution") {
            // Made by no menu; it sends as the card dialogs do.
            CDlgSetOutput dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QTest::mouseClick(dlg.m_pApplyButton, Qt::LeftButton);
            expected = {"1SETOUT.", "01C08."};
        } else if (command == "mode recall") {
            // The recalled mode's routing goes out again.
            QVERIFY(g_combineTree->addMode(QStringLiteral("Mode")));
            QTreeWidgetItem* mode = g_combineTree->itemOf(QStringLiteral("Mode"));
            QVERIFY(mode);
            g_combineTree->clearSelection();
            dragTreeItemOntoTile(g_combineTree, mode, 1, &g_combineTree->m_bDragSource);
            expected.clear();
            const QByteArray kind = CMacCode::routingKind(g_outPutMgr->m_nSwitchType);
            for (int port = 1; port <= chosen.ports(); ++port)
                expected << QByteArray::number(port) + kind + QByteArray::number(port) + ".";
        }
        QVERIFY(QTest::qWaitFor([&] { return commandsOf(chosen).size() >= expected.size(); }, 5000));
        QVERIFY(sendMarker(chosen));
        QCOMPARE(commandsOf(chosen), expected);
        QVERIFY(sendMarker(other));
        QCOMPARE(commandsOf(other), QList<QByteArray>());
    }

    void theTitleFollowsTheChosenLink_data()
    {
        QTest::addColumn<bool>("serialChosen");
        QTest::newRow("network chosen, serial listed") << false;
        QTest::newRow("serial chosen, network listed") << true;
    }

    // The window's title tells the state of the chosen device's link: while
    // that device does not answer, the other link's answers leave the title
    // disconnected; the chosen device's answer turns it back.
    void theTitleFollowsTheChosenLink()
    {
        QFETCH(bool, serialChosen);
        CDeviceSimulator net("KORVA-NEX1616");
        CDeviceSimulator com("KORVA-NEX0808");
        QVERIFY(net.listenTcp());
        CDlgStartSet start;
        QVERIFY(showStart(start));
        addNetworkAndSerial(start, net, com);
        if (QTest::currentTestFailed())
            return;
        CLinkClient* netClient = g_tcpClientMgr->m_clients.first();
        CLinkClient* comClient = g_serialClientMgr->m_clients.first();
        CLinkClient* chosenClient = serialChosen ? comClient : netClient;
        CLinkClient* otherClient = serialChosen ? netClient : comClient;
        CDeviceSimulator& chosen = serialChosen ? com : net;
        for (CLinkClient* client : {netClient, comClient})
            client->m_pTimer->setInterval(3600 * 1000);  // ticks are driven by hand
        const auto tick = [](CLinkClient* client) {
            QVERIFY(QMetaObject::invokeMethod(dynamic_cast<QObject*>(client), "sl_timerOut"));
        };
        // The other link answers last before OK.
        otherClient->m_bReplySeen = false;
        otherClient->sendHeartbeat();
        QVERIFY(QTest::qWaitFor([&] { return otherClient->m_bReplySeen; }, 5000));
        chosen.setSilent(true);
        tick(chosenClient);
        tick(chosenClient);  // its heartbeat went unanswered
        QCOMPARE(chosenClient->lastTitle(), linkTitle(false));
        QCOMPARE(otherClient->lastTitle(), linkTitle(true));

        if (!serialChosen)
            clickRadio(start.m_pNetworkRadio);
        QTreeWidget* rows = serialChosen ? start.m_pComTree : start.m_pNetTree;
        clickRow(rows, rows->topLevelItem(0));
        click(start.m_pOkButton);
        QCOMPARE(start.result(), 1);
        QCOMPARE(m_window->windowTitle(), linkTitle(false));

        // The other link's heartbeats are answered; the chosen one's are not.
        for (int round = 0; round < 2; ++round) {
            otherClient->m_bReplySeen = false;
            otherClient->sendHeartbeat();
            QVERIFY(QTest::qWaitFor([&] { return otherClient->m_bReplySeen; }, 5000));
            QCOMPARE(otherClient->lastTitle(), linkTitle(true));
            QCOMPARE(m_window->windowTitle(), linkTitle(false));
            tick(chosenClient);
        }
        chosen.setSilent(false);
        tick(chosenClient);
        QTRY_COMPARE_WITH_TIMEOUT(chosenClient->lastTitle(), linkTitle(true), 5000);
        QCOMPARE(m_window->windowTitle(), linkTitle(true));
    }

    void unsafeProjectNameOpensNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << "../escape";
        QTest::newRow("longer than a file name may be") << QString(300, 'n');
        QTest::newRow("too long in UTF-8 bytes") << QString::fromUtf8("\xe5\x8e\x85").repeated(90);
    }

    // Lists one network connection of the project name in the start dialog,
    // presses OK and keeps the warnings shown meanwhile; false when what it
    // queued did not run.
    static bool pressOkWithProjectName(CDlgStartSet& start, const QString& name, QStringList* warnings)
    {
        CModalSeam::setHandler([=](const CModalSeam::Request& r) {
            if (r.kind == CModalSeam::Warning)
                *warnings << r.text;
            return CModalSeam::Answer();
        });
        g_projectName = name;
        auto* row = new QTreeWidgetItem(QStringList{"127.0.0.1", "KORVA-NEX0808", name});
        start.m_pNetTree->addTopLevelItem(row);
        start.m_pNetTree->setCurrentItem(row);
        g_dbPath.clear();
        start.m_pOkButton->click();
        const bool drained = drainQueued();
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        return drained;
    }

    void unsafeProjectNameOpensNothing()
    {
        QFETCH(QString, name);
        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        CDlgStartSet start;
        QStringList warnings;
        QVERIFY(pressOkWithProjectName(start, name, &warnings));
        QCOMPARE(start.result(), 0);  // stays open
        QCOMPARE(warnings.size(), 1);
        QVERIFY(g_dbPath.isEmpty());
        QVERIFY(!QFileInfo::exists(QDir(g_projectDir).filePath("escape.db")));
        QCOMPARE(QDir(g_projectDir + "KORVA-NEX0808").entryList(QDir::Files), QStringList());
        QVERIFY(!m_window->isVisible());
    }

    // A damaged file, or one another program holds, is named in a message
    // and nothing opens over it; its bytes stay as they were.
    void unreadableProjectFileOpensNothing_data()
    {
        QTest::addColumn<QString>("damage");  // empty: sound, held by another program
        QTest::addColumn<QString>("told");
        for (const QString& damage : projectDamages())
            QTest::newRow(qPrintable(damage)) << damage << "not a readable project file";
        QTest::newRow("held by another program") << QString() << "in use by another program";
    }

    void unreadableProjectFileOpensNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, told);
        QTemporaryDir scratch;
        const QByteArray sound = soundProjectBytes(scratch.filePath("sound.db"));
        const QByteArray bytes = damage.isEmpty() ? sound : damagedProjectBytes(sound, damage);
        const QString path = writeDefaultProject(bytes);
        QVERIFY(!path.isEmpty());
        const QString folder = QFileInfo(path).absolutePath();
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files);
        std::unique_ptr<FileHolder> holder;
        if (damage.isEmpty()) {
            holder = std::make_unique<FileHolder>(path);
            QVERIFY(holder->isHeld());
        }

        QStringList warnings;
        const int result = pressStartOk([&](const CModalSeam::Request& r) { warnings << r.text; });
        holder.reset();
        QCOMPARE(result, 0);  // stays open
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(told), qPrintable(warnings[0]));
        QVERIFY(warnings[0].contains(QDir::toNativeSeparators(path)));
        QVERIFY(!m_window->isVisible());
        QVERIFY(g_dbPath.isEmpty());
        QCOMPARE(bytesOf(path), bytes);
        QCOMPARE(QDir(folder).entryList(QDir::Files), filesBefore);  // no journal either
        QVERIFY(QFile::remove(path));
    }

    // A project file is read whole once at start: the start dialog's probe
    // reads it, and the first operation takes the probe's verdict.
    void projectReadWholeOnceAtStart()
    {
        QTemporaryDir scratch;
        const QString path = writeDefaultProject(soundProjectBytes(scratch.filePath("sound.db")));
        QVERIFY(!path.isEmpty());
        CDataBaseProject::forgetCheckedFile();
        const int before = CDataBaseProject::quickCheckCount();
        startDefaultProject(m_dir, m_window);
        QVERIFY(drainQueued());
        QCOMPARE(g_dbPath, path);
        QVERIFY(m_window->isVisible());
        QCOMPARE(CDataBaseProject::quickCheckCount(), before + 1);
        QVERIFY(QFile::remove(path));
    }

    // A new project in a folder that takes no file opens, and the operator
    // is told at once, by the folder's name, that nothing will be stored.
    void unwritableFolderToldAtOpen()
    {
        const QString folder = g_projectDir + "KORVA-NEX3232";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        {
            NoPermissionOverride asUser;
            if (CProjectFile::canCreateIn(folder)) {
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("this process writes into a read-only folder");
            }
            QList<CModalSeam::Request> asked;
            QCOMPARE(pressStartOk([&](const CModalSeam::Request& r) { asked << r; }), 1);
            QVERIFY(m_window->isVisible());
            QStringList told;
            for (const CModalSeam::Request& r : asked)
                if (r.kind == CModalSeam::Warning && r.text.contains(QDir::toNativeSeparators(folder)))
                    told << r.text;
            QCOMPARE(told.size(), 1);
            QVERIFY2(told[0].contains(QLatin1String("cannot be written to")), qPrintable(told[0]));
            for (const CModalSeam::Request& r : asked)
                QVERIFY2(!r.title.isEmpty(), qPrintable(r.text));
        }
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!QFileInfo::exists(folder + "/KORVA-NEX3232.db"));
    }

    // A project file that lost tables opens, and the operator is told which
    // before anything makes them anew: the box comes while they are still
    // missing, names them, and what the opening then stores (the default
    // input tree) goes into the tables made anew. The rest stays as it was.
    void lostTablesToldAtOpen_data()
    {
        QTest::addColumn<QStringList>("lost");
        QTest::newRow("the partitions") << QStringList{"CSaveProject"};
        QTest::newRow("the input tree") << QStringList{"CInputSignal", "CInputSignalItem"};
        QTest::newRow("the password and the model") << QStringList{"CUnlockPassword", "CMachineType"};
    }

    void lostTablesToldAtOpen()
    {
        QFETCH(QStringList, lost);
        QTemporaryDir scratch;
        const QString path = writeDefaultProject(soundProjectBytes(scratch.filePath("sound.db")));
        QVERIFY(!path.isEmpty());
        QStringList drops;
        for (const QString& table : lost)
            drops << QStringLiteral("DROP TABLE ") + table;
        QVERIFY(runElsewhere(path, drops));
        const QStringList leftBefore = tablesOf(path);

        QStringList warnings;
        QList<QStringList> tablesWhenTold;
        QCOMPARE(pressStartOk([&](const CModalSeam::Request& r) {
                     if (r.kind == CModalSeam::Warning) {
                         warnings << r.text;
                         tablesWhenTold << tablesOf(path);
                     }
                 }),
                 1);
        QVERIFY(m_window->isVisible());
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(tablesWhenTold[0], leftBefore);
        QVERIFY(warnings[0].contains(QDir::toNativeSeparators(path)));
        for (const QString& table : lost)
            QVERIFY2(warnings[0].contains(table), qPrintable(warnings[0]));
        QCOMPARE(tablesOf(path).size(), 12);
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSavedCode"), QStringList{"200"});
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CInputSignalItem"), QStringList{QString::number(g_nPorts)});
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CUnlockPassword"),
                 QStringList{lost.contains("CUnlockPassword") ? "0" : "1"});
        QCOMPARE(sqlRows("SELECT cmt_MachineType FROM CMachineType"), QStringList{"KORVA-NEX3232"});
    }

    // The name leaves room for "<name>.db-journal", which SQLite writes
    // beside the file: the longest name that fits opens and stores, a longer
    // one is refused before anything is made (bytes of UTF-8, three for each
    // of these characters).
    void longProjectNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        const int limit = CProjectFile::fileNameLimit(g_projectDir);
        const int longest = limit - int(qstrlen(".db-journal"));  // 244 on most file systems
        const QString han = QString::fromUtf8("\xe5\x8e\x85");
        const auto cjk = [&](int bytes) { return han.repeated(bytes / 3) + QString(bytes % 3, 'x'); };
        QTest::newRow("longest, ASCII") << QString(longest, 'n') << true;
        QTest::newRow("one byte more, ASCII") << QString(longest + 1, 'n') << false;
        QTest::newRow("room for .db only, ASCII") << QString(limit - 3, 'n') << false;
        QTest::newRow("longest, CJK") << cjk(longest) << true;
        QTest::newRow("one byte more, CJK") << cjk(longest + 1) << false;
        QTest::newRow("room for .db only, CJK") << han.repeated((limit - 3) / 3) << false;
    }

    void longProjectNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        CDlgStartSet start;
        QStringList warnings;
        QVERIFY(pressOkWithProjectName(start, name, &warnings));
        const QString folder = g_projectDir;
        if (!opens) {
            QCOMPARE(start.result(), 0);
            QCOMPARE(warnings.size(), 1);
            QVERIFY(g_dbPath.isEmpty());
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
            return;
        }
        QCOMPARE(start.result(), 1);
        QCOMPARE(warnings, QStringList());
        QCOMPARE(QFileInfo(g_dbPath).fileName(), name + ".db");
        // The default input tree was stored.
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CInputSignalItem"), QStringList{QString::number(g_nPorts)});
        QVERIFY(QFile::remove(g_dbPath));
    }

    // A project file that is a symbolic link counts by its target: one
    // outside the model's folder is refused, and nothing is made or written
    // through the link; one to a file in the folder opens.
    void linkedProjectFileStaysInItsFolder_data()
    {
        QTest::addColumn<QString>("target");  // under the project root
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("opens");
        QTest::newRow("to a project outside") << "elsewhere/real.db" << true << false;
        QTest::newRow("to no file yet, outside") << "elsewhere/new.db" << false << false;
        QTest::newRow("to a project in the folder") << "KORVA-NEX3232/real.db" << true << true;
        QTest::newRow("to no file yet, in the folder") << "KORVA-NEX3232/fresh.db" << false << true;
    }

    void linkedProjectFileStaysInItsFolder()
    {
        QFETCH(QString, target);
        QFETCH(bool, exists);
        QFETCH(bool, opens);
        QTemporaryDir scratch;
        const QString real = g_projectDir + target;
        QVERIFY(QDir().mkpath(QFileInfo(real).absolutePath()));
        QVERIFY(QDir().mkpath(g_projectDir + "KORVA-NEX3232"));
        QByteArray bytes;
        if (exists) {
            bytes = soundProjectBytes(scratch.filePath("sound.db"));
            QVERIFY(saveBytes(real, bytes));
        }
        const QString link = defaultProjectFile(g_projectDir);
        QVERIFY(QFile::link(real, link));

        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        Answers answers;
        CDlgStartSet start;
        click(start.m_pOkButton);
        QVERIFY(drainQueued());
        QCOMPARE(start.result(), opens ? 1 : 0);
        QCOMPARE(answers.warnings(), opens ? 0 : 1);
        QCOMPARE(m_window->isVisible(), opens);
        if (opens) {
            // One lock per project, named after the file the link leads to,
            // whether or not that file existed when it was claimed.
            const QString lock = QFileInfo(real).absoluteDir().filePath(QFileInfo(real).completeBaseName() + ".lck");
            QVERIFY2(QFileInfo::exists(lock), qPrintable(lock));
            QCOMPARE(CProjectLock::lockPath(link), lock);
            QCOMPARE(CProjectLock::lockPath(real), lock);
            return;
        }
        QVERIFY(g_dbPath.isEmpty());
        QCOMPARE(QFileInfo::exists(real), exists);
        if (exists)
            QCOMPARE(bytesOf(real), bytes);
        QCOMPARE(QDir(QFileInfo(real).absolutePath()).entryList(QDir::Files), exists ? QStringList{QFileInfo(real).fileName()} : QStringList());
    }

    // A save killed by kill -9 leaves a hot journal beside the project. The
    // program alone opens it again, by name or by Import, with what the
    // last finished save stored; no other SQLite program touches the file
    // first. Where the file or its folder cannot be written the rollback
    // cannot be done: the message says so, naming what cannot be written,
    // and nothing changes.
    void projectLeftByACrashOpens_data()
    {
        QTest::addColumn<bool>("import");
        QTest::addColumn<QString>("readOnly");  // "folder", "file" or nothing
        for (const char* readOnly : {"", "folder", "file"})
            for (bool import : {false, true})
                QTest::addRow("%s%s%s", import ? "import" : "start dialog", *readOnly ? ", read-only " : "", readOnly)
                    << import << readOnly;
    }

    void projectLeftByACrashOpens()
    {
        QFETCH(bool, import);
        QFETCH(QString, readOnly);
        const QString path = defaultProjectFile(g_projectDir);
        const QString journal = path + "-journal";
        const QString folder = QFileInfo(path).absolutePath();
        {
            QProcess copy;
            QVERIFY(startSecondCopy(copy, g_projectDir, "journal", "midway"));
            QVERIFY(killCopy(copy));
        }
        QVERIFY2(QFileInfo(journal).size() > 0, "no hot journal was left");
        QVERIFY(QFileInfo::exists(folder + "/KORVA-NEX3232.lck"));  // the dead copy's lock

        // Add, Import and OK in the connection dialog, as the operator does;
        // Cancel when the import was refused.
        QStringList warnings;
        const QString way = import ? "import" : "start dialog";

        if (!readOnly.isEmpty()) {
            const QString unwritable = readOnly == "folder" ? folder : path;
            const QFile::Permissions writable = QFile::permissions(unwritable);
            const QByteArray bytes = bytesOf(path);
            const QByteArray journalBytes = bytesOf(journal);
            QVERIFY(QFile::setPermissions(unwritable, writable & ~(QFile::WriteOwner | QFile::WriteUser
                                                                   | QFile::WriteGroup | QFile::WriteOther)));
            {
                NoPermissionOverride asUser;
                QFile probe(path);
                if (CProjectFile::canCreateIn(folder) == (readOnly == "folder")
                    || probe.open(QIODevice::ReadWrite) == (readOnly == "file")) {
                    QFile::setPermissions(unwritable, writable);
                    QSKIP("this process writes where it may not");
                }
                m_window = std::make_unique<CMainWindow>();
                g_mainWindow = m_window.get();
                CDlgStartSet start;
                QVERIFY(openThrough(way, path, start, warnings));
                QCOMPARE(start.result(), 0);
                QVERIFY(!m_window->isVisible());
            }
            QVERIFY(QFile::setPermissions(unwritable, writable));
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings[0].contains("unfinished save"), qPrintable(warnings[0]));
            // What cannot be written is named on its own, not only as part of another path.
            const QString named = QDir::toNativeSeparators(unwritable);
            QVERIFY2(warnings[0].contains(QRegularExpression(QRegularExpression::escape(named) + "(\\n|\\s|$|[;,])")),
                     qPrintable(warnings[0]));
            if (readOnly == "file")
                QVERIFY2(!warnings[0].contains(QDir::toNativeSeparators(folder) + QLatin1Char('\n'))
                             && !warnings[0].contains(QDir::toNativeSeparators(folder) + QLatin1Char(' ')),
                         qPrintable(warnings[0]));
            QVERIFY2(!warnings[0].contains("damaged"), qPrintable(warnings[0]));
            QCOMPARE(bytesOf(path), bytes);
            QCOMPARE(bytesOf(journal), journalBytes);
            teardownProgram(m_window);
            warnings.clear();
        }

        // The folder can be written: the save is rolled back and the project opens.
        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        CDlgStartSet start;
        QVERIFY(openThrough(way, path, start, warnings));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n---\n")));
        QCOMPARE(start.result(), 1);
        QVERIFY(m_window->isVisible());
        QCOMPARE(QFileInfo(g_dbPath).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        QVERIFY(!QFileInfo::exists(journal));
        QCOMPARE(sqlRows("PRAGMA integrity_check"), QStringList{"ok"});
        // The default input tree the first start stored, none of the unfinished save's rows.
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CInputSignalItem"), QStringList{"32"});
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSavedCode"), QStringList{"0"});
        QCOMPARE(treeDump().size(), 1 + 32);
    }

    // A project open in one copy of the program is refused by another,
    // by every way of opening it, with the file named; once the first copy
    // is killed (its lock stays behind) the same step opens it.
    void secondCopyRefusedUntilTheFirstDies_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("start dialog") << "start dialog";
        QTest::newRow("import") << "import";
        QTest::newRow("save as target") << "save as";
    }

    void secondCopyRefusedUntilTheFirstDies()
    {
        QFETCH(QString, way);
        QTemporaryDir otherRoot;
        // Save As needs a project of this copy's own: the first copy's lies elsewhere.
        const QString root = way == "save as" ? otherRoot.path() + "/" : g_projectDir;
        const QString theirs = defaultProjectFile(root);
        QProcess copy;
        QVERIFY(startSecondCopy(copy, root, "hold", "opened"));
        const QByteArray bytes = bytesOf(theirs);
        QVERIFY(!bytes.isEmpty());

        QStringList warnings;
        pickWith(theirs, warnings);
        std::unique_ptr<CDlgStartSet> start;
        const auto attempt = [&] {
            warnings.clear();
            if (way == "save as") {
                m_window->m_pSaveAs->trigger();
                return;
            }
            teardownProgram(m_window);
            m_window = std::make_unique<CMainWindow>();
            g_mainWindow = m_window.get();
            start = std::make_unique<CDlgStartSet>();
            if (way == "import" && !importThroughTheConnectionDialog(*start))
                return;  // refused: OK would open the model's default project
            click(start->m_pOkButton);
            QVERIFY(drainQueued());
        };
        if (way == "save as")
            startDefaultProject(m_dir, m_window);

        attempt();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains("another copy of this program"), qPrintable(warnings[0]));
        QVERIFY2(warnings[0].contains(QDir::toNativeSeparators(theirs)), qPrintable(warnings[0]));
        QCOMPARE(bytesOf(theirs), bytes);
        if (way != "save as") {
            QCOMPARE(start->result(), 0);
            QVERIFY(!m_window->isVisible());
            QVERIFY(g_dbPath.isEmpty());
        }

        QVERIFY(killCopy(copy));
        attempt();
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n---\n")));
        if (way == "save as") {
            QCOMPARE(bytesOf(theirs), bytesOf(g_dbPath));
            return;
        }
        QCOMPARE(start->result(), 1);
        QVERIFY(m_window->isVisible());
        QCOMPARE(QFileInfo(g_dbPath).canonicalFilePath(), QFileInfo(theirs).canonicalFilePath());
        // This copy holds the project now.
        QVERIFY(QFileInfo::exists(QFileInfo(theirs).absolutePath() + "/KORVA-NEX3232.lck"));
    }

    // A lock file that no live copy holds (empty or garbled by a power loss,
    // a folder, a link, a copy's lock from before a restart) is taken over,
    // by every way of opening the project, and guards it from then on: a
    // second copy is refused. One that cannot be taken over is named, and
    // nothing opens; it is left as it was.
    void damagedLockFile_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("opens");
        const QList<QPair<const char*, bool>> damages = {
            {"empty", true},
            {"garbage", true},
            {"empty folder", true},
            {"link to nowhere", true},
            {"link to another file", true},
            {"this copy's own lock from before a restart", true},
            {"folder with a file in it", false},
            {"pipe", false},
        };
        for (const char* way : {"start dialog", "import"})
            for (const auto& damage : damages)
                QTest::addRow("%s, %s", way, damage.first) << way << damage.first << damage.second;
    }

    void damagedLockFile()
    {
        QFETCH(QString, way);
        QFETCH(QString, damage);
        QFETCH(bool, opens);
        QTemporaryDir scratch;
        const QString root = g_projectDir;
        const QString path = defaultProjectFile(root);
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(saveDefaultProject(path, scratch.path()));
        const QString lock = folder + "/KORVA-NEX3232.lck";
        const QString other = scratch.filePath("other.txt");
        if (damage == "empty") {
            QVERIFY(saveBytes(lock, QByteArray()));
        } else if (damage == "garbage") {
            QVERIFY(saveBytes(lock, QByteArray("\x01\x7f\xfe not a lock \n\n", 17)));
        } else if (damage == "empty folder") {
            QVERIFY(QDir().mkpath(lock));
        } else if (damage == "folder with a file in it") {
            QVERIFY(QDir().mkpath(lock));
            QVERIFY(saveBytes(lock + "/notes.txt", "kept"));
        } else if (damage == "link to nowhere") {
            QVERIFY(QFile::link(scratch.filePath("gone"), lock));
        } else if (damage == "link to another file") {
            QVERIFY(saveBytes(other, "another file, left alone"));
            QVERIFY(QFile::link(other, lock));
        } else if (damage == "this copy's own lock from before a restart") {
            // What a lock of this very process says, with nothing holding it.
            QLockFile before(scratch.filePath("before.lck"));
            QVERIFY(before.tryLock(0));
            const QByteArray said = bytesOf(scratch.filePath("before.lck"));
            before.unlock();
            QVERIFY(said.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
            QVERIFY(saveBytes(lock, said));
        } else if (damage == "pipe") {
            QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0);
        }
        const QByteArray bytes = bytesOf(path);

        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        CDlgStartSet start;
        QStringList warnings;
        QVERIFY(openThrough(way, path, start, warnings));

        if (!opens) {
            QCOMPARE(start.result(), 0);
            QVERIFY(!m_window->isVisible());
            QVERIFY(g_dbPath.isEmpty());
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings[0].contains(QDir::toNativeSeparators(lock)), qPrintable(warnings[0]));
            QVERIFY2(warnings[0].contains("lock file"), qPrintable(warnings[0]));
            QCOMPARE(bytesOf(path), bytes);
            const QFileInfo left(lock);
            if (damage == "pipe")
                QVERIFY(!left.isFile() && !left.isDir() && left.exists());
            else
                QCOMPARE(bytesOf(lock + "/notes.txt"), QByteArray("kept"));
            return;
        }
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n---\n")));
        QCOMPARE(start.result(), 1);
        QVERIFY(m_window->isVisible());
        QCOMPARE(QFileInfo(g_dbPath).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        // The lock is this copy's now, a plain file; a link's target is left alone.
        QVERIFY(QFileInfo(lock).isFile() && !QFileInfo(lock).isSymLink());
        QVERIFY(bytesOf(lock).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        if (damage == "link to another file")
            QCOMPARE(bytesOf(other), QByteArray("another file, left alone"));
        // A second copy is refused: the two never both store.
        QProcess copy;
        QVERIFY(!startSecondCopy(copy, root, "hold", "opened"));
        QCOMPARE(copy.state(), QProcess::NotRunning);  // it ended, refused
    }

    // Two copies on a project whose lock was left empty: the first takes the
    // lock over, the second is refused and names the file, so only one
    // stores ("Twin" is not made twice).
    void twoCopiesOverAnEmptyLock()
    {
        const QString path = defaultProjectFile(g_projectDir);
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(saveBytes(folder + "/KORVA-NEX3232.lck", QByteArray()));
        QProcess copy;
        QVERIFY(startSecondCopy(copy, g_projectDir, "hold", "opened"));
        const QByteArray bytes = bytesOf(path);

        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        QStringList warnings;
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            if (r.kind == CModalSeam::Warning)
                warnings << r.text;
            return CModalSeam::Answer();
        });
        CDlgStartSet start;
        click(start.m_pOkButton);
        QVERIFY(drainQueued());
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        QCOMPARE(start.result(), 0);
        QVERIFY(!m_window->isVisible());
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains("another copy of this program"), qPrintable(warnings[0]));
        QVERIFY2(warnings[0].contains(QDir::toNativeSeparators(path)), qPrintable(warnings[0]));
        QCOMPARE(bytesOf(path), bytes);
        QVERIFY(killCopy(copy));
    }

    // SQLite keeps "-journal", "-wal" and "-shm" beside a project; one that
    // is no plain file would stop it for ever (a pipe) or have it write
    // through it. Every way of opening a project refuses it before SQLite
    // opens anything, naming it, and leaves it and the project as they were.
    void sideFileThatIsNoFile_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("suffix");
        const QList<QPair<const char*, const char*>> kinds = {
            {"pipe", "-journal"}, {"folder", "-wal"}, {"device", "-shm"}, {"link to a pipe", "-journal"}};
        for (const char* way : {"default project", "a listed device's row", "import, network dialog",
                                "import, serial dialog"})
            for (const auto& kind : kinds)
                QTest::addRow("%s, %s as %s", way, kind.first, kind.second) << way << kind.first << kind.second;
    }

    void sideFileThatIsNoFile()
    {
        QFETCH(QString, way);
        QFETCH(QString, kind);
        QFETCH(QString, suffix);
        QTemporaryDir scratch;
        CDeviceSimulator sim("KORVA-NEX0808");
        const bool row = way == "a listed device's row";
        const QString path = row ? g_projectDir + "KORVA-NEX0808/Hall.db" : defaultProjectFile(g_projectDir);
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(saveBytes(path, soundProjectBytes(scratch.filePath("sound.db"))));
        const QByteArray bytes = bytesOf(path);
        const QString side = path + suffix;
        const QByteArray sideName = QFile::encodeName(side);
        if (kind == "pipe") {
            QVERIFY(::mkfifo(sideName.constData(), 0600) == 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(side));
        } else if (kind == "device") {
            if (::mknod(sideName.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("no device node can be made here");
        } else {
            QVERIFY(::mkfifo(QFile::encodeName(scratch.filePath("pipe")).constData(), 0600) == 0);
            QVERIFY(QFile::link(scratch.filePath("pipe"), side));
        }
        const auto sideNow = [&] {
            struct stat st;
            return ::lstat(sideName.constData(), &st) == 0 ? QString::number(st.st_mode) + ":" + QString::number(st.st_ino)
                                                          : QString();
        };
        const QString sideBefore = sideNow();
        const QStringList filesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        CDlgStartSet start;
        QStringList warnings;
        if (row) {
            QVERIFY(sim.listenTcp());
            QVERIFY(showStart(start));
            answerNetworkDialog(sim.tcpPort(), sim.model(), "Hall");
            click(start.m_pAddButton);
            QCOMPARE(start.m_pNetTree->topLevelItemCount(), 1);
            clickRow(start.m_pNetTree, start.m_pNetTree->topLevelItem(0));
            QVERIFY(openThrough("start dialog", path, start, warnings));
        } else if (way == "import, serial dialog") {
            m_lister.ports = QStringList{sim.openPty()};
            CSerialPortLister::setCurrent(&m_lister);
            QVERIFY(showStart(start));
            clickRadio(start.m_pSerialRadio);
            QVERIFY(openThrough("import", path, start, warnings));
        } else {
            QVERIFY(openThrough(way == "default project" ? "start dialog" : "import", path, start, warnings));
        }

        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(QDir::toNativeSeparators(side)), qPrintable(warnings[0]));
        QVERIFY2(warnings[0].contains("no plain file"), qPrintable(warnings[0]));
        QCOMPARE(start.result(), 0);
        QVERIFY(start.m_strImportedFile.isEmpty());
        QVERIFY(!m_window->isVisible());
        QVERIFY(g_dbPath.isEmpty());
        QCOMPARE(bytesOf(path), bytes);
        QCOMPARE(sideNow(), sideBefore);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), filesBefore);
    }

    // A lock of another machine (a project folder copied from another
    // computer while the project was open there) is never taken over, by
    // any way of opening or saving over the project, even where its process
    // id is this copy's own. The box names the lock file and its holder and
    // says how to release it; the lock is left as it was. Once removed, the
    // project opens.
    void lockOfAnotherMachine_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("ourPid");
        for (const char* way : {"start dialog", "import", "save as"})
            for (bool ourPid : {false, true})
                QTest::addRow("%s, %s", way, ourPid ? "this copy's pid" : "pid 1") << way << ourPid;
    }

    void lockOfAnotherMachine()
    {
        QFETCH(QString, way);
        QFETCH(bool, ourPid);
        QTemporaryDir scratch;
        QTemporaryDir otherRoot;
        // Save As needs a project of this copy's own: the copied one lies elsewhere.
        const QString path = defaultProjectFile(way == "save as" ? otherRoot.path() + "/" : g_projectDir);
        QVERIFY(saveDefaultProject(path, scratch.path()));
        const QByteArray bytes = bytesOf(path);
        const QString lock = QFileInfo(path).absolutePath() + "/KORVA-NEX3232.lck";
        const QByteArray pid = ourPid ? QByteArray::number(QCoreApplication::applicationPid()) : QByteArray("1");
        const QByteArray theirs = pid + "\nvelmora\notherhost\n";
        QVERIFY(saveBytes(lock, theirs));

        QStringList warnings;
        std::unique_ptr<CDlgStartSet> start;
        const auto attempt = [&] {
            warnings.clear();
            if (way == "save as") {
                pickWith(path, warnings);
                m_window->m_pSaveAs->trigger();
                QVERIFY(drainQueued());
                CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
                return;
            }
            teardownProgram(m_window);
            m_window = std::make_unique<CMainWindow>();
            g_mainWindow = m_window.get();
            start = std::make_unique<CDlgStartSet>();
            QVERIFY(openThrough(way, path, *start, warnings));
        };
        if (way == "save as")
            startDefaultProject(m_dir, m_window);
        attempt();
        if (way != "save as") {
            QCOMPARE(start->result(), 0);
            QVERIFY(!m_window->isVisible());
            QVERIFY(g_dbPath.isEmpty());
        }
        QCOMPARE(warnings.size(), 1);
        for (const QString& named : {QDir::toNativeSeparators(path), QDir::toNativeSeparators(lock),
                                     QStringLiteral("otherhost"), QString::fromLatin1(pid)})
            QVERIFY2(warnings[0].contains(named), qPrintable(named + " not in: " + warnings[0]));
        QVERIFY2(warnings[0].contains("delete the lock file"), qPrintable(warnings[0]));
        QVERIFY2(!warnings[0].contains("another copy of this program."), qPrintable(warnings[0]));
        QCOMPARE(bytesOf(path), bytes);
        QCOMPARE(bytesOf(lock), theirs);

        // As the box says: the lock deleted, the same step goes through.
        QVERIFY(QFile::remove(lock));
        attempt();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n---\n")));
        if (way == "save as") {
            QCOMPARE(bytesOf(path), bytesOf(g_dbPath));
            return;
        }
        QCOMPARE(start->result(), 1);
        QCOMPARE(QFileInfo(g_dbPath).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    }

    // A project file of two names (a hard link) would take two locks, one
    // beside each name: it is refused by its name, by every way of opening
    // it, and nothing opens or is written.
    void projectFileOfTwoNamesOpensNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("start dialog") << "start dialog";
        QTest::newRow("import of the second name") << "import";
    }

    void projectFileOfTwoNamesOpensNothing()
    {
        QFETCH(QString, way);
        QTemporaryDir scratch;
        const QString path = defaultProjectFile(g_projectDir);
        QVERIFY(saveDefaultProject(path, scratch.path()));
        const QString second = scratch.filePath("KORVA-NEX3232.db");
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0);
        const QString named = way == "import" ? second : path;
        const QByteArray bytes = bytesOf(path);

        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        CDlgStartSet start;
        QStringList warnings;
        QVERIFY(openThrough(way, second, start, warnings));
        QCOMPARE(start.result(), 0);
        QVERIFY(!m_window->isVisible());
        QVERIFY(g_dbPath.isEmpty());
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(QDir::toNativeSeparators(named)), qPrintable(warnings[0]));
        QVERIFY2(warnings[0].contains("more than one name"), qPrintable(warnings[0]));
        QCOMPARE(bytesOf(path), bytes);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"KORVA-NEX3232.db"});  // no lock, no journal
    }

    // The program itself, accepted without a connection: it opens the default
    // project beside the program, shows the main window and ends normally.
    void acceptedStartOpensTheDefaultProject()
    {
        QTemporaryDir work;
        QProcess program;
        underTheStartShim(program, work.path(), "accept");
        program.start(QStringLiteral(VELMORA_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted(10000));
        QVERIFY2(program.waitForFinished(120000), "the program did not end");
        const QByteArray err = program.readAllStandardError();
        QVERIFY2(err.contains("velmora-shim: main window shown"), err.right(2000).constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString appDir = QFileInfo(QStringLiteral(VELMORA_PROGRAM)).absolutePath();
        QVERIFY(QFileInfo::exists(appDir + "/Project/KORVA-NEX3232/KORVA-NEX3232.db"));
        QVERIFY(QDir(work.path()).entryList(QDir::Files).isEmpty());  // nothing in the working folder
    }

    // The logging rules of a release program: its debug lines only when
    // QT_LOGGING_RULES asks for them; warnings always.
    void releaseDebugLines_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no rules") << QString() << false;
        QTest::newRow("debug lines asked for") << "default.debug=true" << true;
        QTest::newRow("another category asked for") << "qt.network.debug=true" << false;
    }

    void releaseDebugLines()
    {
        QFETCH(QString, rules);
        QFETCH(bool, shown);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_LOGGING_RULES");
        if (!rules.isEmpty())
            env.insert("QT_LOGGING_RULES", rules);
        env.insert(kLogChild, "1");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QByteArray err = child.readAllStandardError();
        QCOMPARE(err.contains("strVal:::"), shown);
        QVERIFY2(err.contains("a warning"), err.constData());
    }

    // The program itself: its start dialog rejected, it exits with 1 and
    // makes no project file.
    void rejectedStartExitsWithOne()
    {
        QTemporaryDir work;
        const QString appDir = QFileInfo(QStringLiteral(VELMORA_PROGRAM)).absolutePath();
        // Every project file beside the program or in the working folder, with its time.
        const auto projectFiles = [&] {
            QMap<QString, QDateTime> files;
            for (const QString& root : {appDir + "/Project", work.path()}) {
                QDirIterator it(root, {"*.db"}, QDir::Files, QDirIterator::Subdirectories);
                while (it.hasNext()) {
                    it.next();
                    files.insert(it.filePath(), it.fileInfo().lastModified());
                }
            }
            return files;
        };
        const QMap<QString, QDateTime> before = projectFiles();
        QProcess program;
        underTheStartShim(program, work.path());
        program.start(QStringLiteral(VELMORA_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted(10000));
        QVERIFY2(program.waitForFinished(60000), "the program did not end");
        QVERIFY(program.readAllStandardError().contains("velmora-shim: start dialog shown"));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(projectFiles(), before);  // no project file made or touched
    }

    // The program itself raises its soft open-file limit to the hard one at
    // start (to the system's ceiling where the hard one is above it):
    // started with a low limit, it runs with the high one.
    void openFileLimitRaisedAtStart()
    {
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        rlim_t ceiling = 0;
        QFile nrOpen(QStringLiteral("/proc/sys/fs/nr_open"));
        if (nrOpen.open(QIODevice::ReadOnly))
            ceiling = nrOpen.readAll().trimmed().toULongLong();
        const rlim_t raised = ceiling > 0 && (saved.rlim_max == RLIM_INFINITY || saved.rlim_max > ceiling)
                                  ? ceiling : saved.rlim_max;
        const rlim_t low = 256;
        if (raised <= low)
            QSKIP("the hard open-file limit leaves nothing to raise");
        QTemporaryDir work;
        QProcess program;
        underTheStartShim(program, work.path());
        rlimit lowered = saved;
        lowered.rlim_cur = low;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);
        program.start(QStringLiteral(VELMORA_PROGRAM), QStringList());  // inherits the low limit
        const bool started = program.waitForStarted(10000);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &saved) == 0);
        QVERIFY(started);
        QVERIFY2(program.waitForFinished(60000), "the program did not end");
        const QByteArray err = program.readAllStandardError();
        const QByteArray runsWith = "velmora-shim: open files " + QByteArray::number(qulonglong(raised)) + ' '
                                    + QByteArray::number(qulonglong(saved.rlim_max));
        QVERIFY2(err.contains(runsWith + '\n'), err.left(2000).constData());
        QCOMPARE(program.exitCode(), 1);  // the start dialog was left
    }
};

// The second copy of the program for the tests above: opens the default
// project under the root through the start dialog and says "opened"; with
// "journal" it then begins a save larger than its page cache (the file
// itself is written, the journal is hot) and says "midway". It stays until
// it is killed.
static int childCopy(int argc, char** argv, const QString& root, const QByteArray& mode)
{
    QApplication app(argc, argv);
    useFastPasswordHashes();
    linksToModels();
    loadShippedLanguage();
    registerMacCodes();
    QTemporaryDir appFolder;
    if (!useAppFolder(appFolder.path()))
        return 2;
    g_projectDir = root;
    CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
    CMainWindow window;
    g_mainWindow = &window;
    CDlgStartSet start;
    start.m_pOkButton->click();
    if (start.result() != 1)
        return 2;
    fputs("opened\n", stdout);
    fflush(stdout);
    if (mode == "journal") {
        CDataBaseProject db(g_dbPath);
        db.m_pQuery->exec(QStringLiteral("PRAGMA cache_size = 2"));
        QList<QVariantList> rows;
        for (int i = 1; i <= 2000; ++i)
            rows << QVariantList{i, QString(200, QLatin1Char('u'))};
        if (!db.transaction() || !db.run(QStringLiteral("DELETE FROM CInputSignalItem"))
            || !db.insertRows(QStringLiteral("INSERT INTO CSavedCode (csc_ID, csc_SendCode) VALUES (?, ?)"), rows))
            return 2;
        fputs("midway\n", stdout);
        fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }
    return app.exec();
}

int main(int argc, char** argv)
{
    // The child of releaseDebugLines: the rules, one debug line and one warning.
    if (qEnvironmentVariableIsSet(kLogChild)) {
        QCoreApplication app(argc, argv);
        CLogRules::quietDebug();
        qDebug("strVal:::");
        qWarning("a warning");
        return 0;
    }
    const QString root = qEnvironmentVariable(kCopyRootEnv);
    if (!root.isEmpty())
        return childCopy(argc, argv, root, qgetenv(kCopyModeEnv));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
