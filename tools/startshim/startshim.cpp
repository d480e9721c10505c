// Test shim, preloaded into the program by the process tests: once the
// application object exists it answers the first modal dialog (the start
// dialog) by rejecting it, as the operator's exit button would.
#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace {

void rejectFirstModalDialog()
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            dialog->reject();
        }
    });
    poll->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(rejectFirstModalDialog)
