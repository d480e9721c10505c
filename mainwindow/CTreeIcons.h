#ifndef CTREEICONS_H
#define CTREEICONS_H

#include <QIcon>

// The icons of the trees' items, each read from the resources once and then
// shared by every item that shows it.
class CTreeIcons
{
public:
    // A tree's root or group item.
    static const QIcon& group();
    // A leaf: an input, a mode, a partition, a changeover.
    static const QIcon& leaf();
    // An input of the given card type code (0 for no card).
    static const QIcon& inputCard(int code);
};

#endif
