/*
 * Hands out references to function-local static icons, which are built on first use and stay valid
 * until the program ends.
 */
#include "mainwindow/CTreeIcons.h"

#include <QString>

const QIcon& CTreeIcons::group()
{
    static const QIcon icon(QStringLiteral(":/image/32.png"));
    return icon;
}

const QIcon& CTreeIcons::leaf()
{
    static const QIcon icon(QStringLiteral(":/image/50.png"));
    return icon;
}

const QIcon& CTreeIcons::inputCard(int code)
{
    // The first call builds all seven, whichever code it asks for; later calls only choose.
    static const QIcon hdmi(QStringLiteral(":/image/38.png"));
    static const QIcon dvi(QStringLiteral(":/image/40.png"));
    static const QIcon component(QStringLiteral(":/image/42.png"));
    static const QIcon ip(QStringLiteral(":/image/48.png"));
    static const QIcon sf(QStringLiteral(":/image/44.png"));
    static const QIcon cat5(QStringLiteral(":/image/46.png"));
    static const QIcon none(QStringLiteral(":/image/49.png"));
    // Codes without a case share the default icon: 4 and 5 look the same as 0.
    switch (code) {
    case 1: return hdmi;
    case 2: return dvi;
    case 3: return component;
    case 6: return ip;
    case 7: return sf;
    case 8: return cat5;
    default: return none;
    }
}
