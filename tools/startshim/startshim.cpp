// Test shim, preloaded into the program by the process tests and the start-up
// benchmark: once the application object exists, the first dialog that is
// shown (the start dialog) is reported on standard error as
// "velmora-shim: start dialog shown" and then rejected, as the operator's exit
// button would.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace {

class ShowWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_done) {
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isModal()) {
                m_done = true;
                std::fprintf(stderr, "velmora-shim: start dialog shown\n");
                std::fflush(stderr);
                QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

void watchForTheStartDialog()
{
    qApp->installEventFilter(new ShowWatcher(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForTheStartDialog)
