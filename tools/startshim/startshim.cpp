// Test shim, preloaded into the program by the process tests and the start-up
// benchmark: once the application object exists, the first dialog that is
// shown (the start dialog) is reported on standard error as
// "velmora-shim: start dialog shown" and then rejected, as the operator's exit
// button would. With VELMORA_SHIM_MODE=accept its default button (OK) is
// pressed instead; once the main window shows, "velmora-shim: main window
// shown" is reported and the application quits. The open-file limit the
// program runs with is reported first: "velmora-shim: open files <soft>
// <hard>".
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

class ShowWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return QObject::eventFilter(watched, event);
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isModal() && !m_dialogSeen) {
            m_dialogSeen = true;
            report("start dialog shown");
            const bool accept = qgetenv("VELMORA_SHIM_MODE") == "accept";
            QTimer::singleShot(0, dialog, [dialog, accept] {
                if (!accept) {
                    dialog->reject();
                    return;
                }
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->isDefault())
                        button->click();
            });
        } else if (qobject_cast<QMainWindow*>(watched) && m_dialogSeen && !m_windowSeen) {
            m_windowSeen = true;
            report("main window shown");
            QTimer::singleShot(200, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void report(const char* what)
    {
        std::fprintf(stderr, "velmora-shim: %s\n", what);
        std::fflush(stderr);
    }

    bool m_dialogSeen = false;
    bool m_windowSeen = false;
};

void watchForTheStartDialog()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        std::fprintf(stderr, "velmora-shim: open files %llu %llu\n", (unsigned long long)limit.rlim_cur,
                     (unsigned long long)limit.rlim_max);
        std::fflush(stderr);
    }
    qApp->installEventFilter(new ShowWatcher(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForTheStartDialog)
