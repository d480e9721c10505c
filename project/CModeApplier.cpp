/*
 * Brings a stored mode back in two stages: readMode loads and checks its rows and writes the
 * partition table, and only then do signals tell the views to follow. A refusal or failed read
 * ends before the second stage.
 */
#include "project/CModeApplier.h"

#include "project/CCombineCase.h"
#include "project/CCombineMgr.h"
#include "project/CScreenState.h"
#include "project/globals.h"

CModeApplier::CModeApplier(QObject* parent) : QObject(parent) {}

CModeApplier* CModeApplier::instance()
{
    static CModeApplier applier;
    return &applier;
}

bool CModeApplier::applyCurrent()
{
    return apply(g_combineMgr->currentCase());
}

bool CModeApplier::apply(CCombineCase* mode)
{
    // The lock is tested before the mode, so a null mode also emits lockRefused while the screen
    // is locked.
    if (CScreenState::instance()->isLocked()) {
        emit lockRefused();
        return false;
    }
    if (!mode)
        return false;
    CModeStore::ModeRows rows;
    QString why;
    switch (CModeStore::readMode(mode->m_strName, &rows, &why)) {
    case CModeStore::ModeRead::Read:
        break;
    case CModeStore::ModeRead::Unreadable:
        emit failed(uiText(QStringLiteral("/msg_mode_unreadable")).arg(mode->m_strName, why));
        return false;
    case CModeStore::ModeRead::NotRestored:
        emit failed(uiText(QStringLiteral("/msg_mode_partitions_not_restored")).arg(mode->m_strName));
        return false;
    }
    // The partition table is already written here, and no later step can turn the result into
    // false.
    emit recallBegins();
    // The partitions first: the windows are linked to them by name.
    emit partitionsRestored(rows.checkedPartitions);
    emit sceneRowsRead(mode, rows.scene, rows.zoom);
    CModeStore::resendRouting(rows.scene);
    CModeStore::restoreMonitorRows(rows.monitors);
    emit modeApplied(mode->m_strName);
    return true;
}

bool CModeApplier::restorePartitions(CCombineCase* mode)
{
    QList<CPartitionStore::Row> rows;
    // Unlike in apply, mode must not be null, and the screen lock is not consulted.
    if (!CModeStore::restorePartitions(mode->m_strName, &rows))
        return false;
    emit partitionsRestored(rows);
    return true;
}
