#ifndef CMONITORPORT_H
#define CMONITORPORT_H

#include "project/COutPutPort.h"

// The record of one monitor window of the strip: the eleven fields
// of COutPutPort (position and size are the window's in the strip's scene;
// m_nGridCols holds the strip's running number of the window), then the
// window's link to a partition. Owned by CMonitorMgr (records made with
// addPort) or by a mode or changeover snapshot.
class CMonitorPort : public COutPutPort
{
    Q_OBJECT

public:
    // As COutPutPort's constructor, except m_color = rgb(0, 100, 180), alpha 255.
    explicit CMonitorPort(QObject* parent = nullptr);
    ~CMonitorPort() override;

    // Input shown because the window is linked to a partition; 0: none (cmd_Linkage).
    int m_nLinkage = 0;
    // The window is linked to a partition (cmd_LinkageFlag).
    bool m_nLinkageFlag = false;
};

#endif
