#ifndef CMODELPROBE_H
#define CMODELPROBE_H

#include "link/CDeviceModels.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

class CReceiveRing;
class QWidget;

// The model probe of a connection dialog: the parse pass over its ring, a
// recognised model (announced; the dialog shows it in its fields), the
// refusal of other models (once per test), the probe time, and the
// model-mismatch and project-name rules at OK. The state it works on stays
// the dialog's; the dialog is only the parent of the probe's messages.
class CModelProbe : public QObject
{
    Q_OBJECT

public:
    // where tells the operator where the test asked (empty when there is
    // nothing to report).
    CModelProbe(QWidget* dialog, CReceiveRing& ring, QString& probedModel, EDeviceType& deviceType,
                std::function<QString()> where);

    // A test wrote the probe: refusals count anew and the probe time runs,
    // from now, or, on a link that does not stand yet, from linkStands().
    void started(int timeoutMs, bool linkStands = true);
    // The test's link stands: the probe, held until now, has gone out.
    void linkStands();
    // The test's link let go of the probe unsent: nothing can answer it.
    void linkGaveUp();
    // No more waiting for a model.
    void stop();
    // One parse pass with the dialog's six checks.
    void parse(const QVector<CDeviceModels::ModelCheck>& checks);
    // A connection dialog's six checks, in the order they run.
    template <class Dialog>
    static QVector<CDeviceModels::ModelCheck> checksOf(Dialog* dialog)
    {
        using namespace std::placeholders;
        return {std::bind(&Dialog::checkKorvaNex08, dialog, _1, _2, _3, _4, _5),
                std::bind(&Dialog::checkKorvaNex16, dialog, _1, _2, _3, _4, _5),
                std::bind(&Dialog::checkKorvaNex32, dialog, _1, _2, _3, _4, _5),
                std::bind(&Dialog::checkKorvaNex72, dialog, _1, _2, _3, _4, _5),
                std::bind(&Dialog::checkKorvaNex144, dialog, _1, _2, _3, _4, _5),
                std::bind(&Dialog::checkKorvaNex288, dialog, _1, _2, _3, _4, _5)};
    }
    // At OK: the probed model against the model field's text (an information
    // box on a mismatch), then the project name; true when OK may go on.
    bool acceptAtOk(const QString& modelText, const QString& projectName);

signals:
    // A model was recognised: the dialog shows the name in its model and
    // project fields, ends the test and takes the model.
    void modelRecognised(const QString& name);
    // The device answered a heartbeat (the probe client's, whose own reading
    // is not connected yet).
    void heartbeatAnswered();

private:
    void apply(const CDeviceModels::Recognition& recognition);
    void reportRefused(const QStringList& refused);
    void timedOut();

    QWidget* m_pDialog;
    CReceiveRing& m_ring;
    QString& m_strProbedModel;
    EDeviceType& m_eDeviceType;
    std::function<QString()> m_where;
    QTimer m_timer;
    int m_nTimeoutMs = 0;
    // The probe waits for its link to stand.
    bool m_bWaitingForLink = false;
    // Since the test: what the operator waited when the link gave up.
    QElapsedTimer m_since;
    bool m_bGaveUp = false;
    // One refusal per test, however often the device repeats the name.
    bool m_bRefusedThisProbe = false;
};

#endif
