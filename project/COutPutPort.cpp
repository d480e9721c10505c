/*
 * Gives each tile record a default label font and a character format that the record owns.
 */
#include "project/COutPutPort.h"

#include <QTextCharFormat>

COutPutPort::COutPutPort(QObject* parent)
    : QObject(parent)
    , m_font(QStringLiteral("宋体"), 12, 50, false)
    , m_pTextFormat(new QTextCharFormat)
{
    m_pTextFormat->setFont(m_font);
}

COutPutPort::~COutPutPort()
{
    delete m_pTextFormat;
}

void COutPutPort::setTextFormat(QTextCharFormat* format)
{
    // Passing the held format again must not delete it.
    if (format == m_pTextFormat)
        return;
    delete m_pTextFormat;
    m_pTextFormat = format;
}
