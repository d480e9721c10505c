/*
 * Installs what the links take from the models, removes it again, and gathers link faults into
 * message boxes. Each fault is queued as text, and a zero timer lets tellFaults() show the waiting
 * texts from the event loop, joined one per line.
 */
#include "project/CModelWiring.h"

#include "link/CLinkClient.h"
#include "link/CLinkClientMgr.h"
#include "link/CLinkEvents.h"
#include "project/CModalAsker.h"
#include "project/COutPutMgr.h"
#include "project/CReplyApplier.h"
#include "project/globals.h"

#include <QStringList>
#include <QTimer>

namespace {

int outputSwitchType()
{
    // Without an output model the switch type reads as 0.
    return g_outPutMgr ? g_outPutMgr->m_nSwitchType : 0;
}

QString faultText(int fault, const QString& device)
{
    if (fault == CLinkEvents::StoppedReading)
        return uiText(QStringLiteral("/msg_device_stopped_reading"))
            .arg(device);
    return uiText(QStringLiteral("/msg_device_no_resources"))
        .arg(device);
}

QMetaObject::Connection s_faults;
QStringList s_pendingFaults;
bool s_faultsDue = false;
bool s_telling = false;

// One box for the faults that came together (many devices at once), after
// the link that reported has finished what it was doing; faults that come
// while the box is open follow in the next one.
void tellFaults()
{
    // Cleared even while a box is open, so a later fault can schedule a new call; texts queued
    // meanwhile are picked up by the loop that opened the box.
    s_faultsDue = false;
    if (s_telling)
        return;
    s_telling = true;
    while (!s_pendingFaults.isEmpty()) {
        const QString text = s_pendingFaults.join(QLatin1Char('\n'));
        // Emptied before the box opens: its event loop may append new faults, which a clear
        // afterwards would lose.
        s_pendingFaults.clear();
        CModalAsker::warning(nullptr, QStringLiteral("Velmora"), text);
    }
    s_telling = false;
}

void queueFault(int fault, const QString& device)
{
    s_pendingFaults << faultText(fault, device);
    if (!s_faultsDue) {
        s_faultsDue = true;
        QTimer::singleShot(0, CLinkEvents::instance(), &tellFaults);
    }
}

} // namespace

void CModelWiring::connectLinks()
{
    // Static, because the links use the pointer after this call has returned.
    static CReplyApplier applier;
    CLinkClient::setReplySink(&applier);
    setSwitchTypeSource(&outputSwitchType);
    CLinkClient::setTitleTexts(&uiText);
    if (!s_faults)
        s_faults = QObject::connect(CLinkEvents::instance(), &CLinkEvents::linkFault, &queueFault);
}

void CModelWiring::disconnectLinks()
{
    CLinkClient::setReplySink(nullptr);
    setSwitchTypeSource(nullptr);
    CLinkClient::setTitleTexts(nullptr);
    QObject::disconnect(s_faults);
    s_faults = QMetaObject::Connection();
    // A tellFaults() call that is already scheduled then finds no texts and opens no box.
    s_pendingFaults.clear();
}
