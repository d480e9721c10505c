/*
 * Registers 288 named inputs under one group with g_inputMgr and removes them on destruction, so
 * the manager must outlive this object.
 */
#ifndef BENCHINPUTS_H
#define BENCHINPUTS_H

#include "project/CInputMgr.h"
#include "project/globals.h"

#include <QList>
#include <QTreeWidgetItem>

// Inputs 1 to 288 with names as an operator gives them.
struct Inputs288
{
    QTreeWidgetItem group;
    QList<QTreeWidgetItem*> items;
    Inputs288()
    {
        g_inputMgr->newGroup(&group, QStringLiteral("Cameras"));
        for (int i = 1; i <= 288; ++i) {
            const QString name = QStringLiteral("Camera %1 hall").arg(i);
            auto* item = new QTreeWidgetItem(&group, QStringList(name));
            items << item;
            g_inputMgr->addPort(&group, item, name, i);
        }
    }
    // The member group is destroyed only after this call, deleting any items it still owns as
    // their parent.
    ~Inputs288() { g_inputMgr->removeGroup(&group, items); }
};

#endif
