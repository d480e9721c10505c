#ifndef CVIEWWIRING_H
#define CVIEWWIRING_H

#include <QList>
#include <QMetaObject>

// Connects what the link layer and the models announce to the views that
// show it: each received chunk to the console, the link state to the main
// window's title, each reported route to the wall's tile, the strip's
// window and then the keypad, a new switch type to the switch-type bar and
// the keypad, the bar's lock and unlock requests to the main window (and
// the main window to the bar for its tool bar), a changed window (its linked partition's
// input) to the strip, the card lists to the wall and the input tree, the
// select-mode requests to the main window, a mode's apply (a drop on the
// wall) to the partition tree and the wall (its refusals over the mode
// tree), the wall's partition requests (new, merge,
// recall on a drop) to the partition tree and a partition's new colour to the
// wall; lends the strip to the modes (its rebuild and partition linkage) and
// hands the project file the trees' and the wall's loaders. The
// views are reached through their globals at each announcement and act only
// while they exist, so a view made later needs no connection of its own.
// Direct connections, made once and in that order. The main window holds
// one; the connections stand while any instance lives.
class CViewWiring
{
public:
    CViewWiring();
    ~CViewWiring();
    CViewWiring(const CViewWiring&) = delete;
    CViewWiring& operator=(const CViewWiring&) = delete;

    // The main window's trees, once it has made them: a double-click in the
    // input tree routes on the wall; a changeover's recall rebuilds the wall
    // and the strip (while they exist).
    void connectTrees();

private:
    static int s_nUsers;
    static QList<QMetaObject::Connection> s_connections;
};

#endif
