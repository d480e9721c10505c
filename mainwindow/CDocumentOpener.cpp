/*
 * Checks that a path is absolute and names an existing file, then hands it as a file URL to the
 * replaceable opener or, when none is set, to the desktop.
 */
#include "mainwindow/CDocumentOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

CDocumentOpener::Opener& CDocumentOpener::opener()
{
    static Opener o;
    return o;
}

void CDocumentOpener::setOpener(Opener o)
{
    opener() = std::move(o);
}

bool CDocumentOpener::open(const QString& absolutePath)
{
    const QFileInfo info(absolutePath);
    if (!info.isAbsolute() || !info.isFile())
        return false;
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}
