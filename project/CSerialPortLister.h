#ifndef CSERIALPORTLISTER_H
#define CSERIALPORTLISTER_H

#include <QStringList>

// The serial ports the serial connection dialog offers. The default lists
// what QSerialPortInfo finds, then the simulator's pseudo-terminal that
// run.sh names in VELMORA_SIM_PTY; a test installs its own (pseudo-terminals
// are never listed by the system).
class CSerialPortLister
{
public:
    virtual ~CSerialPortLister() = default;

    // Port names in the system's order.
    virtual QStringList availablePorts() const;

    // The lister in use; setCurrent(nullptr) brings back the default. The
    // caller keeps ownership of what it installs.
    static CSerialPortLister* current();
    static void setCurrent(CSerialPortLister* lister);

private:
    static CSerialPortLister*& installed();
};

#endif
