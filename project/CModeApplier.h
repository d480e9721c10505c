#ifndef CMODEAPPLIER_H
#define CMODEAPPLIER_H

#include <QList>
#include <QObject>
#include <QString>

#include "project/CModeStore.h"
#include "project/CPartitionStore.h"

class CCombineCase;

// Applies a mode: its partitions, wall, routing and monitor windows come
// back from the project file. What the views must show is announced (wired
// in CViewWiring); nothing here reaches a view. One for the program.
class CModeApplier : public QObject
{
    Q_OBJECT

public:
    static CModeApplier* instance();

    // Every row is read before anything changes; the partition table, the
    // one write, goes before the wall, the resend and the strip. False with
    // nothing changed while the screen is locked (lockRefused), for no mode,
    // and when the mode cannot be read or its partitions cannot be stored
    // (failed).
    bool apply(CCombineCase* mode);
    // The mode tree's current mode (CCombineMgr::currentCase): a drop's.
    bool applyCurrent();
    // The mode's partitions alone become the project's; nothing is told
    // when they cannot be.
    bool restorePartitions(CCombineCase* mode);

signals:
    // An apply refused while the screen is locked.
    void lockRefused();
    // An apply that changed nothing, with the operator's message.
    void failed(const QString& text);
    // A mode was read and is about to change the views (the signals below
    // follow in this order, then its routing is resent).
    void recallBegins();
    // The partition table now holds a mode's partitions, these as they were
    // read and checked: the partition tree takes them as the registry and
    // its items.
    void partitionsRestored(const QList<CPartitionStore::Row>& partitions);
    // An applied mode's wall rows, read and not yet shown: the wall takes
    // them (tiles, routing, names, zoom) before the routing is resent.
    void sceneRowsRead(CCombineCase* mode, const QList<CModeStore::SceneRow>& rows, int zoom);
    // The wall, strip and partitions of a mode are back.
    void modeApplied(const QString& name);

private:
    explicit CModeApplier(QObject* parent = nullptr);
};

#endif
