/*
 * Holds the lock and the select modes in one shared object. Each setter returns early when nothing
 * changes, and otherwise stores before it emits: listeners read the new state, and one that sets
 * the same value again starts no loop. LockFlag holds no state and forwards to this object.
 */
#include "project/CScreenState.h"

CScreenState* CScreenState::instance()
{
    static CScreenState state;
    return &state;
}

void CScreenState::setLocked(bool locked)
{
    if (m_bLocked == locked)
        return;
    m_bLocked = locked;
    emit lockChanged(locked);
}

void CScreenState::setSelectModes(const SelectModes& modes)
{
    if (m_modes.allCheckable == modes.allCheckable && m_modes.allChecked == modes.allChecked
        && m_modes.noneCheckable == modes.noneCheckable && m_modes.noneChecked == modes.noneChecked)
        return;
    m_modes = modes;
    emit selectModesChanged();
}

CScreenState::LockFlag& CScreenState::LockFlag::operator=(bool locked)
{
    CScreenState::instance()->setLocked(locked);
    return *this;
}

CScreenState::LockFlag::operator bool() const
{
    return CScreenState::instance()->isLocked();
}
