// Test shim, preloaded into the program by the process tests and the start-up
// benchmark: once the application object exists, the first dialog that is
// shown (the start dialog) is reported on standard error as
// "velmora-shim: start dialog shown" and then rejected, as the operator's exit
// button would. With VELMORA_SHIM_MODE=accept its default button (OK) is
// pressed instead; once the main window shows, "velmora-shim: main window
// shown" is reported and the application quits. The open-file limit the
// program runs with is reported first: "velmora-shim: open files <soft>
// <hard>".
//
// With VELMORA_SHIM_STOP_AT_LOCK set, the process stops (SIGSTOP) at its
// first exclusive system lock (flock) on a project's lock file, after
// "velmora-shim: stopped at the lock": a copy stalled between making its
// lock file and locking and writing it, until it is sent SIGCONT.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void report(const char* what)
{
    std::fprintf(stderr, "velmora-shim: %s\n", what);
    std::fflush(stderr);
}

bool isProjectLock(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n < 4)
        return false;
    target[n] = '\0';
    return std::strcmp(target + n - 4, ".lck") == 0;
}

} // namespace

extern "C" int flock(int fd, int operation)
{
    using Real = int (*)(int, int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "flock"));
    static std::atomic<bool> stopped{false};
    if ((operation & LOCK_EX) && std::getenv("VELMORA_SHIM_STOP_AT_LOCK") && isProjectLock(fd)
        && !stopped.exchange(true)) {
        report("stopped at the lock");
        ::raise(SIGSTOP);
    }
    return real(fd, operation);
}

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
            QTimer::singleShot(200, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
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
    QCoreApplication::instance()->installEventFilter(new ShowWatcher(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForTheStartDialog)
