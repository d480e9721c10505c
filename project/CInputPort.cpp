/*
 * Supplies the constructor and destructor of the plain input record.
 */
#include "project/CInputPort.h"

CInputPort::CInputPort(QObject* parent)
    : QObject(parent)
{
}

CInputPort::~CInputPort() = default;
