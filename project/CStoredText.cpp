#include "project/CStoredText.h"

#include <QVector>

QList<int> CStoredText::numbers(const QString& text)
{
    QList<int> out;
    // References into the text: a mode apply reads thousands of these.
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char(','), Qt::SkipEmptyParts);
    out.reserve(parts.size());
    for (const QStringRef& part : parts)
        out << part.trimmed().toInt();  // not a number: 0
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
