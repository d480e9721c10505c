#ifndef CDEVICEMODELS_H
#define CDEVICEMODELS_H

#include "link/CMacCode.h"

#include <QMessageLogger>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class CReceiveRing;

// The caller's function, file and line, for the debug line of a model check.
#define CDEVICEMODELS_HERE QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC)

// The six device models with their port counts, and the recognition of a
// model name in a receive ring. The only code that turns a model into
// g_nPorts: any text that is not one of the six is refused.
class CDeviceModels
{
public:
    enum Model { KorvaNex08, KorvaNex16, KorvaNex32, KorvaNex72, KorvaNex144, KorvaNex288 };

    static const char* name(Model model);
    static int ports(Model model);

    // "KORVA-NEX0808" ... "KORVA-NEX288288", 8 to 288 ports.
    static const QStringList& names();
    static bool isKnown(const QString& model);
    // The port count of one of the six; 0 for any other text.
    static int portsOf(const QString& model);
    // machineType (the program's g_machineType) and g_nPorts from one of the
    // six; any other text changes nothing and gives false.
    static bool setMachineType(const QString& model, QString& machineType);
    // A model text from a device or a file, quoted as received.
    static QString quoted(const QString& text);

    // One model check on a ring: CodeMatched moves r past the name and sets
    // name (as received) and type, writing "<debugText> <name>" through here
    // when a debug text is given; CodeIncomplete while the bytes agree so far.
    static ECodeReturnType checkModel(unsigned char* ring, unsigned int& r, unsigned int w, Model model,
                                      QString& name, EDeviceType& type, const QMessageLogger& here,
                                      const char* debugText);
    // "KORVA-NEX" and four to six digits that name none of the six models.
    static ECodeReturnType checkUnknownModel(unsigned char* ring, unsigned int& r, unsigned int w, QString& name);
    // The first nine characters and the digits that follow them.
    static QString cutModelName(const QString& name);

    using ModelCheck = std::function<ECodeReturnType(unsigned char*, unsigned int&, unsigned int, QString&,
                                                     EDeviceType&)>;
    struct Recognition
    {
        QString model;
        EDeviceType type;
    };
    // Runs the checks in order over the unread bytes until the ring is empty
    // or a name is unfinished; other model names are refused, other bytes
    // skipped one at a time. With heartbeatReplies, heartbeat replies are
    // counted there too.
    static void runModelChecks(CReceiveRing& ring, const QVector<ModelCheck>& checks,
                               QVector<Recognition>& recognised, QStringList& refused,
                               int* heartbeatReplies = nullptr);
};

#endif
