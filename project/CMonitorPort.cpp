/*
 * Builds an output record, then gives it the monitor windows' own colour.
 */
#include "project/CMonitorPort.h"

CMonitorPort::CMonitorPort(QObject* parent)
    : COutPutPort(parent)
{
    m_color = QColor(0, 100, 180, 255);
}

CMonitorPort::~CMonitorPort() = default;
