/*
 * Supplies serial port names through a replaceable lister: current() returns the installed one, or
 * a built-in default while none is installed.
 */
#include "project/CSerialPortLister.h"

#include <QSerialPortInfo>

QStringList CSerialPortLister::availablePorts() const
{
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        names << info.portName();
    // Test tooling: run.sh names the simulator's pseudo-terminal here, which
    // the system never lists. Unset for an operator.
    const QString simulator = qEnvironmentVariable("VELMORA_SIM_PTY");
    // The check keeps a name the system did list from appearing twice.
    if (!simulator.isEmpty() && !names.contains(simulator))
        names << simulator;
    return names;
}

// Returns the pointer by reference, so that setCurrent can assign through it and current() sees
// the change.
CSerialPortLister*& CSerialPortLister::installed()
{
    static CSerialPortLister* lister = nullptr;
    return lister;
}

CSerialPortLister* CSerialPortLister::current()
{
    static CSerialPortLister systemLister;
    CSerialPortLister* lister = installed();
    return lister ? lister : &systemLister;
}

void CSerialPortLister::setCurrent(CSerialPortLister* lister)
{
    installed() = lister;
}
