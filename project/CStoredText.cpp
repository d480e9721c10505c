/*
 * Converts between comma-separated stored text and port lists or colours. numbers and color walk
 * the text with eachPart and read each part through number, taking an unreadable part as 0.
 * portListText writes a list, and isPortListText tells whether a text is exactly what it would
 * write, without building that string.
 */
#include "project/CStoredText.h"

#include <QVector>

#include <limits>

// Accepts spaces around the number and one sign directly before the digits: " -12 " gives -12,
// while "+ 5" and a lone sign fail. On failure the value is 0.
bool CStoredText::number(const QChar* from, const QChar* to, int* value)
{
    *value = 0;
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
        return false;
    qint64 read = 0;
    for (; from < to; ++from) {
        const ushort c = from->unicode();
        if (c < '0' || c > '9')
            return false;
        read = read * 10 + (c - '0');
        // Stops a long run of digits before it can overflow 64 bits. One more than the largest int
        // may pass here, as it is the size of the smallest: "-2147483648" is accepted, and the
        // same without the sign fails the range check below.
        if (read > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        read = -read;
    if (read < std::numeric_limits<int>::min() || read > std::numeric_limits<int>::max())
        return false;
    *value = int(read);
    return true;
}

QList<int> CStoredText::numbers(const QString& text)
{
    QList<int> out;
    // Read in place: a mode apply reads thousands of these.
    eachPart(text, [&out](const QChar* from, const QChar* to) {
        int value = 0;
        number(from, to, &value);  // not a number: 0
        out << value;
        return true;
    });
    return out;
}

// Every number is followed by a comma, the last one too: 3 and 17 give "3,17,", an empty list
// gives empty text.
QString CStoredText::portListText(const QList<int>& ports)
{
    QString text;
    for (int port : ports)
        text += QString::number(port) + QLatin1Char(',');
    return text;
}

// For ports 3 and 17 only "3,17," matches; "3,17" lacks the last comma and "03,17," differs at the
// first digit.
bool CStoredText::isPortListText(const QList<int>& ports, const QString& text)
{
    const QChar* at = text.constData();
    const QChar* const end = at + text.size();
    // Room for the longest int, "-2147483648", which takes 11 characters.
    char digits[12];
    for (int port : ports) {
        // The number's digits, last first, as QString::number writes them.
        qint64 rest = port;
        const bool negative = rest < 0;
        // In 64 bits even the smallest int can be negated without overflow.
        if (negative)
            rest = -rest;
        int n = 0;
        // Runs at least once, so that port 0 yields the digit 0.
        do {
            digits[n++] = char('0' + rest % 10);
            rest /= 10;
        } while (rest > 0);
        if (negative)
            digits[n++] = '-';
        while (n > 0)
            if (at == end || *at++ != QLatin1Char(digits[--n]))
                return false;
        if (at == end || *at != QLatin1Char(','))
            return false;
        ++at;
    }
    // Text left over after the last port is a mismatch.
    return at == end;
}

QColor CStoredText::color(const QString& text)
{
    int rgb[3] = {0, 0, 0};
    int parts = 0;
    eachPart(text, [&rgb, &parts](const QChar* from, const QChar* to) {
        int value = 0;
        number(from, to, &value);
        // Out-of-range parts are clamped and absent ones stay 0: "10,300" gives 10, 255, 0.
        rgb[parts++] = qBound(0, value, 255);
        // Ends the walk after the third part, so that rgb is not written past its end.
        return parts < 3;
    });
    return QColor(rgb[0], rgb[1], rgb[2], 255);
}

// Alpha is not written; color() reads every colour back as opaque.
QString CStoredText::colorText(const QColor& color)
{
    return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
}
