#include "project/CLogRules.h"

#include <QLoggingCategory>

void CLogRules::quietDebug()
{
    // Rules from the environment and configuration files are applied after
    // these, so they can turn the lines on again.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}
