#ifndef CLOGRULES_H
#define CLOGRULES_H

// The program's logging rules.
class CLogRules
{
public:
    // Debug lines off, unless QT_LOGGING_RULES (or a logging configuration
    // file) turns them on; warnings and worse still show. For release builds.
    static void quietDebug();
};

#endif
