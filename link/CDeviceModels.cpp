/*
 * Maps model names to port counts through one table and finds those names in a ring of received
 * bytes. The lookups by text search a list built from that table, so a position in one is valid in
 * the other. A pass over the ring tries the caller's model checks first, then the check for other
 * names with the same prefix, then optionally the heartbeat reply, and otherwise drops one byte.
 * Each check moves the read position only on a match, so an unfinished name stays in the ring
 * until more bytes arrive.
 */
#include "link/CDeviceModels.h"

#include "link/CReceiveRing.h"
#include "link/protocolglobals.h"

#include <QDebug>

namespace {

struct ModelEntry
{
    const char* name;
    int ports;
};

// In the order of CDeviceModels::Model.
constexpr ModelEntry kModels[] = {
    {"KORVA-NEX0808", 8},   {"KORVA-NEX1616", 16},    {"KORVA-NEX3232", 32},
    {"KORVA-NEX7272", 72},  {"KORVA-NEX144144", 144}, {"KORVA-NEX288288", 288},
};

// kPrefixLen must stay the length of this text without its terminating zero.
const char kModelPrefix[] = "KORVA-NEX";
const unsigned int kPrefixLen = 9;

} // namespace

const char* CDeviceModels::name(Model model)
{
    return kModels[model].name;
}

int CDeviceModels::ports(Model model)
{
    return kModels[model].ports;
}

const QStringList& CDeviceModels::names()
{
    // Built on the first call and kept, so the returned reference stays valid; table order is what
    // lets portsOf use an index found here.
    static const QStringList all = [] {
        QStringList list;
        for (const ModelEntry& entry : kModels)
            list << QString::fromLatin1(entry.name);
        return list;
    }();
    return all;
}

bool CDeviceModels::isKnown(const QString& model)
{
    return names().contains(model);
}

int CDeviceModels::portsOf(const QString& model)
{
    // "KORVA-NEX3232" is found at index 2, which gives 32 ports; the comparison is exact and
    // case-sensitive.
    const int index = names().indexOf(model);
    return index < 0 ? 0 : kModels[index].ports;
}

bool CDeviceModels::setMachineType(const QString& model, QString& machineType)
{
    const int ports = portsOf(model);
    // No table entry has 0 ports, so 0 can only mean an unknown text; leaving here keeps both the
    // name and g_nPorts unchanged.
    if (ports == 0) {
        qWarning("Model %s is not one of the known models", qUtf8Printable(model));
        return false;
    }
    machineType = model;
    g_nPorts = ports;
    return true;
}

QString CDeviceModels::quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

ECodeReturnType CDeviceModels::checkModel(unsigned char* ring, unsigned int& r, unsigned int w, Model model,
                                          QString& name, EDeviceType& type, const QMessageLogger& here,
                                          const char* debugText)
{
    if (!ring)
        return CodeNoMatch;
    if (r == w)
        return CodeIncomplete;
    const char* expected = kModels[model].name;
    if (ring[r] != static_cast<unsigned char>(expected[0]))
        return CodeNoMatch;
    const unsigned int len = unsigned(qstrlen(expected));
    for (unsigned int i = 1; i < len; ++i) {
        // Wraps at the end of the ring: with r at kRingSize - 2, i = 3 reads index 1.
        const unsigned int pos = (r + i) % kRingSize;
        if (pos == w)
            return CodeIncomplete;
        if (ring[pos] != static_cast<unsigned char>(expected[i]))
            return CodeNoMatch;
    }
    QString received = QString::fromLatin1(kModelPrefix);
    for (unsigned int i = kPrefixLen; i < len; ++i)
        received += QLatin1Char(char(ring[(r + i) % kRingSize]));
    // The outputs and r change only here, after every byte has agreed, so the other results leave
    // them untouched.
    name = received;
    type = DeviceKorvaNex;
    r = (r + len) % kRingSize;
    if (debugText)
        here.debug() << debugText << name;
    return CodeMatched;
}

ECodeReturnType CDeviceModels::checkUnknownModel(unsigned char* ring, unsigned int& r, unsigned int w, QString& name)
{
    if (!ring)
        return CodeNoMatch;
    for (unsigned int i = 0; i < kPrefixLen; ++i) {
        const unsigned int pos = (r + i) % kRingSize;
        if (pos == w)
            return CodeIncomplete;
        if (ring[pos] != static_cast<unsigned char>(kModelPrefix[i]))
            return CodeNoMatch;
    }
    // Names are 13 or 15 characters: four digits at the end of the data are
    // taken as a whole name, fewer are waited for.
    QString digits;
    // Stops at six digits; a seventh stays in the ring for the next check.
    for (unsigned int k = 0; k < 6; ++k) {
        const unsigned int pos = (r + kPrefixLen + k) % kRingSize;
        const bool more = pos != w && ring[pos] >= '0' && ring[pos] <= '9';
        if (!more) {
            if (digits.size() >= 4)
                break;
            // With "KORVA-NEX12", the end of the data means more digits may come, while a
            // following ";" rules a name out.
            return pos == w ? CodeIncomplete : CodeNoMatch;
        }
        digits += QLatin1Char(char(ring[pos]));
    }
    name = QString::fromLatin1(kModelPrefix) + digits;
    r = (r + kPrefixLen + unsigned(digits.size())) % kRingSize;
    return CodeMatched;
}

QString CDeviceModels::cutModelName(const QString& name)
{
    // A text shorter than nine characters counts no digits and comes back whole.
    int digits = 0;
    for (int i = 9; i < name.size(); ++i)
        if (name.at(i).isDigit())
            ++digits;
    return name.left(9 + digits);
}

void CDeviceModels::runModelChecks(CReceiveRing& ring, const QVector<ModelCheck>& checks,
                                   QVector<Recognition>& recognised, QStringList& refused,
                                   int* heartbeatReplies)
{
    while (ring.m_readPos != ring.m_writePos) {
        bool matched = false;
        // These must run before checkUnknownModel: for "KORVA-NEX1441" at the end of the data, a
        // check for KORVA-NEX144144 answers CodeIncomplete and ends the pass, where the other
        // would take the four digits as a whole name.
        for (const ModelCheck& check : checks) {
            QString name;
            EDeviceType type = DeviceUnknown;
            const ECodeReturnType result = check(ring.m_ring, ring.m_readPos, ring.m_writePos, name, type);
            if (result == CodeIncomplete)
                return;
            if (result == CodeMatched) {
                recognised.append({name, type});
                matched = true;
                break;
            }
        }
        // A matching check must have moved m_readPos, or this loop would never end.
        if (matched)
            continue;

        QString unknown;
        const ECodeReturnType result = checkUnknownModel(ring.m_ring, ring.m_readPos, ring.m_writePos, unknown);
        if (result == CodeIncomplete)
            return;
        if (result == CodeMatched) {
            refused << unknown;
            continue;
        }
        if (heartbeatReplies) {
            const ECodeReturnType reply = CReceiveRing::checkConnectStateReply(ring.m_ring, ring.m_readPos, ring.m_writePos);
            if (reply == CodeIncomplete)
                return;
            if (reply == CodeMatched) {
                ++*heartbeatReplies;
                continue;
            }
        }
        // Nothing starts at this byte, so the search resumes at the next one; this also guarantees
        // progress through unrelated data.
        ring.m_readPos = (ring.m_readPos + 1) % kRingSize;
    }
}
