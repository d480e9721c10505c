#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include "globals.h"

#include <QFile>
#include <QTemporaryDir>

// Loads a copy of the shipped UI texts, so that a test that changes a text
// never writes to the file in the source tree.
inline void loadShippedLanguage()
{
    static QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("language.ini"));
    QFile::remove(copy);
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/language.ini"), copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    loadLanguage(copy);
}

#endif
