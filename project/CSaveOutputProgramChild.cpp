/*
 * Sets a new partition's starting colour; the other fields keep the defaults of their
 * declarations.
 */
#include "project/CSaveOutputProgramChild.h"

CSaveOutputProgramChild::CSaveOutputProgramChild(QObject* parent)
    : QObject(parent)
    , m_color(QColor(Qt::blue).lighter(150))
{
}

CSaveOutputProgramChild::~CSaveOutputProgramChild() = default;
