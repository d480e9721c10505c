#include "project/CStoredText.h"

#include <QVector>

#include <limits>

namespace {

// A part as QString::toInt reads it once trimmed: an optional sign and
// ASCII digits within int; anything else 0.
int partValue(const QChar* from, const QChar* to)
{
    while (from < to && from->isSpace())
        ++from;
    while (to > from && (to - 1)->isSpace())
        --to;
    bool negative = false;
    if (from < to && (*from == QLatin1Char('+') || *from == QLatin1Char('-'))) {
        negative = *from == QLatin1Char('-');
        ++from;
    }
    if (from == to)
        return 0;
    qint64 value = 0;
    for (; from < to; ++from) {
        const ushort c = from->unicode();
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    return value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max() ? 0 : int(value);
}

} // namespace

QList<int> CStoredText::numbers(const QString& text)
{
    QList<int> out;
    // Read in place: a mode apply reads thousands of these.
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    for (const QChar* part = begin; part < end;) {
        const QChar* stop = part;
        while (stop < end && *stop != QLatin1Char(','))
            ++stop;
        if (stop > part)
            out << partValue(part, stop);  // not a number: 0
        part = stop + 1;
    }
    return out;
}

QString CStoredText::portListText(const QList<int>& ports)
{
    QString text;
    for (int port : ports)
        text += QString::number(port) + QLatin1Char(',');
    return text;
}

QColor CStoredText::color(const QString& text)
{
    const QList<int> parts = numbers(text);
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        rgb[i] = qBound(0, parts.at(i), 255);
    return QColor(rgb[0], rgb[1], rgb[2], 255);
}

QString CStoredText::colorText(const QColor& color)
{
    return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
}
