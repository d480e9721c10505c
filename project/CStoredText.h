#ifndef CSTOREDTEXT_H
#define CSTOREDTEXT_H

#include <QColor>
#include <QList>
#include <QString>

// The text forms the project database keeps numbers and colours in: a port
// list is each number followed by a comma ("3,4,11,"), a colour is red, green
// and blue separated by commas ("0,100,180"). Reading is tolerant: parts are
// split at commas, empty parts dropped, a part that is no number reads as 0,
// and missing colour parts read as 0.
class CStoredText
{
public:
    static QList<int> numbers(const QString& text);
    // A part as QString::toInt reads it once trimmed: an optional sign and
    // ASCII digits within int. False, with 0, for anything else (an empty
    // part, a sign alone, other characters, a number beyond int).
    static bool number(const QChar* from, const QChar* to, int* value);
    // Calls take(from, to) for each part of text between commas, empty
    // parts dropped, while it returns true; read in place, as a mode apply
    // reads thousands of these.
    template <typename Take>
    static void eachPart(const QString& text, Take take)
    {
        const QChar* const begin = text.constData();
        const QChar* const end = begin + text.size();
        for (const QChar* part = begin; part < end;) {
            const QChar* stop = part;
            while (stop < end && *stop != QLatin1Char(','))
                ++stop;
            if (stop > part && !take(part, stop))
                return;
            part = stop + 1;
        }
    }
    static QString portListText(const QList<int>& ports);
    // Whether text is the ports as portListText writes them.
    static bool isPortListText(const QList<int>& ports, const QString& text);
    // The first three numbers, each kept within 0 to 255, alpha 255.
    static QColor color(const QString& text);
    static QString colorText(const QColor& color);
};

#endif
