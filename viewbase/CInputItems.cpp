/*
 * Finds an input item's port number by asking the input manager for the record under the item's
 * parent.
 */
#include "viewbase/CInputItems.h"

#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "project/globals.h"

#include <QTreeWidgetItem>

int CInputItems::portOf(QTreeWidgetItem* item)
{
    if (!item || !item->parent() || !g_inputMgr)
        return 0;
    const CInputPort* record = g_inputMgr->port(item->parent(), item);
    return record ? record->m_nPort : 0;
}
