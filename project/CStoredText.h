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
    static QString portListText(const QList<int>& ports);
    // The first three numbers, each kept within 0 to 255, alpha 255.
    static QColor color(const QString& text);
    static QString colorText(const QColor& color);
};

#endif
