/*
 * Times a model probe for a connection dialog and turns what arrives into a result: a recognised
 * name, one refusal box, or a box saying that nothing answered. started() runs the timer at once
 * or holds it until linkStands(); parse() stops it when a model is recognised or first refused,
 * and otherwise timedOut() reports. The probed model and device type are written straight into the
 * dialog's own variables, so those must outlive the probe.
 */
#include "project/CModelProbe.h"

#include "project/CModalAsker.h"
#include "project/CProjectFile.h"
#include "link/CReceiveRing.h"
#include "project/globals.h"

#include <QDebug>

CModelProbe::CModelProbe(QWidget* dialog, CReceiveRing& ring, QString& probedModel, EDeviceType& deviceType,
                         std::function<QString()> where)
    : m_pDialog(dialog),
      m_ring(ring),
      m_strProbedModel(probedModel),
      m_eDeviceType(deviceType),
      m_where(std::move(where))
{
    // Once fired, the timer is inactive, which is how linkGaveUp() tells that nothing is
    // outstanding any more.
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { timedOut(); });
}

void CModelProbe::started(int timeoutMs, bool linkStands)
{
    m_bRefusedThisProbe = false;
    m_bGaveUp = false;
    m_nTimeoutMs = timeoutMs;
    m_since.start();
    m_timer.stop();
    // Without a link the timer stays stopped and only its length is kept, so the time spent
    // connecting does not eat into the probe time.
    m_bWaitingForLink = !linkStands;
    if (linkStands)
        m_timer.start(timeoutMs);
}

void CModelProbe::linkStands()
{
    if (!m_bWaitingForLink)
        return;
    // Cleared here so that a second call cannot start the probe time over.
    m_bWaitingForLink = false;
    m_timer.start(m_nTimeoutMs);
}

void CModelProbe::linkGaveUp()
{
    if (!m_bWaitingForLink && !m_timer.isActive())
        return;
    m_bWaitingForLink = false;
    m_bGaveUp = true;
    // Said once the link has finished what it was doing.
    m_timer.start(0);
}

void CModelProbe::stop()
{
    m_bWaitingForLink = false;
    m_timer.stop();
}

void CModelProbe::parse(const QVector<CDeviceModels::ModelCheck>& checks)
{
    QVector<CDeviceModels::Recognition> recognised;
    QStringList refused;
    int heartbeatReplies = 0;
    CDeviceModels::runModelChecks(m_ring, checks, recognised, refused, &heartbeatReplies);
    if (heartbeatReplies > 0)
        emit heartbeatAnswered();
    // When one pass recognises several models, each is announced and the last one stays in the
    // dialog's variables.
    for (const CDeviceModels::Recognition& recognition : qAsConst(recognised))
        apply(recognition);

    if (refused.isEmpty())
        return;
    if (m_bRefusedThisProbe) {
        qDebug() << "model refused again in this test:" << refused;
        return;
    }
    // Set before the box, whose event loop may bring more receptions.
    m_bRefusedThisProbe = true;
    m_timer.stop();
    reportRefused(refused);
}

void CModelProbe::apply(const CDeviceModels::Recognition& recognition)
{
    const QString name = CDeviceModels::cutModelName(recognition.model);
    // Both variables are written and the timer is stopped before the signal, so its receivers find
    // the new state.
    m_strProbedModel = name;
    m_eDeviceType = recognition.type;
    m_timer.stop();
    emit modelRecognised(name);
}

void CModelProbe::reportRefused(const QStringList& refused)
{
    QStringList names = refused;
    names.removeDuplicates();
    QStringList quoted;
    for (const QString& model : qAsConst(names))
        quoted << CDeviceModels::quoted(model);
    // Both lists go into a single arg() call, so a %1 or %2 inside a name sent by the device is
    // not taken for a place marker.
    CModalAsker::warning(m_pDialog, uiText(QStringLiteral("/msg_unknown_model")),
                        uiText(QStringLiteral("/msg_device_model_unsupported"))
                            .arg(quoted.join(QStringLiteral(", ")), CDeviceModels::names().join(QStringLiteral(", "))));
}

void CModelProbe::timedOut()
{
    if (!m_strProbedModel.isEmpty() || m_bRefusedThisProbe)
        return;
    const QString where = m_where();
    if (where.isEmpty())
        return;
    // The probe time, or all the test waited when its link never stood.
    const double seconds = (m_bGaveUp ? m_since.elapsed() : m_nTimeoutMs) / 1000.0;
    // A probe time of 2500 ms reads as 2.5, and a measured wait of 12345 ms as 12.3, with three
    // significant digits.
    CModalAsker::warning(m_pDialog, uiText(QStringLiteral("/connect_test")),
                        uiText(QStringLiteral("/msg_no_model_reply")).arg(where, QString::number(seconds, 'g', 3)));
}

bool CModelProbe::acceptAtOk(const QString& modelText, const QString& projectName)
{
    // With no probed model there is nothing to compare, and the field's text passes as it is.
    if (!m_strProbedModel.isEmpty() && m_strProbedModel != modelText) {
        CModalAsker::notice(CModalAsker::Information, m_pDialog, uiText(QStringLiteral("/project_file_win_title")),
                           uiText(QStringLiteral("/project_file_win_text")),
                           uiText(QStringLiteral("/project_file_win_sure_button")));
        return false;
    }
    if (!CProjectFile::confirmName(m_pDialog, projectName, CProjectFile::modelFolder(modelText)))
        return false;
    // Reached only when both checks pass; a declined OK leaves a running probe time going.
    m_timer.stop();
    return true;
}
