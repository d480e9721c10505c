/*
 * Hands out TCP and serial clients from makers kept in function-local statics, which exist from
 * their first use. While a maker is empty, plain new is used, so setMakers must run before the
 * first client is made.
 */
#include "link/CLinkClientFactory.h"

#include "link/CSerialClient.h"
#include "link/CTcpClient.h"

CLinkClientFactory::TcpMaker& CLinkClientFactory::tcpMaker()
{
    static TcpMaker maker;
    return maker;
}

CLinkClientFactory::SerialMaker& CLinkClientFactory::serialMaker()
{
    static SerialMaker maker;
    return maker;
}

void CLinkClientFactory::setMakers(TcpMaker tcp, SerialMaker serial)
{
    tcpMaker() = std::move(tcp);
    serialMaker() = std::move(serial);
}

CTcpClient* CLinkClientFactory::makeTcpClient()
{
    return tcpMaker() ? tcpMaker()() : new CTcpClient;
}

CSerialClient* CLinkClientFactory::makeSerialClient()
{
    return serialMaker() ? serialMaker()() : new CSerialClient;
}
