#ifndef CLINKCLIENTFACTORY_H
#define CLINKCLIENTFACTORY_H

#include <functional>

class CSerialClient;
class CTcpClient;

// Makes the clients that the connection dialogs probe through and hand to
// their managers. Who makes them (the main window, which owns the network
// clients) is set where the program is assembled; without a maker a client
// is made without a parent.
class CLinkClientFactory
{
public:
    using TcpMaker = std::function<CTcpClient*()>;
    using SerialMaker = std::function<CSerialClient*()>;

    static void setMakers(TcpMaker tcp, SerialMaker serial);
    static CTcpClient* makeTcpClient();
    static CSerialClient* makeSerialClient();

private:
    static TcpMaker& tcpMaker();
    static SerialMaker& serialMaker();
};

#endif
