#ifndef CDOCUMENTOPENER_H
#define CDOCUMENTOPENER_H

#include <QString>

#include <functional>

class QUrl;

// Opens a document with the desktop's default viewer. Tests replace the
// opener so that nothing is launched.
class CDocumentOpener
{
public:
    using Opener = std::function<bool(const QUrl&)>;

    // Opens the file at an absolute path; false when it is missing or the
    // desktop refused it.
    static bool open(const QString& absolutePath);
    static void setOpener(Opener opener);

private:
    static Opener& opener();
};

#endif
