#include "project/CProjectFile.h"

#include "link/CDeviceModels.h"
#include "project/CModalAsker.h"
#include "project/globals.h"

#include <QDir>
#include <QTemporaryFile>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char kLongestFileSuffix[] = ".db-journal";

} // namespace

int CProjectFile::fileNameLimit(const QString& folder)
{
    int limit = 255;
#ifdef Q_OS_UNIX
    // The folder may not exist yet: ask the nearest one that does.
    QString path = QDir::cleanPath(QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath());
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    const long max = ::pathconf(QFile::encodeName(path).constData(), _PC_NAME_MAX);
    if (max > 0 && max < 4096)
        limit = int(max);
#else
    Q_UNUSED(folder)
#endif
    return limit;
}

QString CProjectFile::modelFolder(const QString& model)
{
    return CDeviceModels::isKnown(model) ? QDir(g_projectDir).filePath(model) : g_projectDir;
}

QString CProjectFile::filePath(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name + QStringLiteral(".db"));
}

bool CProjectFile::staysInside(const QString& path, const QString& folder)
{
    const QString canonical = QDir(folder).canonicalPath();
    QFileInfo file(path);
    if (file.isSymLink()) {
        // The file SQLite opens is the link's target, which may not exist yet.
        const QString target = file.canonicalFilePath();
        file = QFileInfo(target.isEmpty() ? file.symLinkTarget() : target);
        if (file.isSymLink())
            return false;  // a dangling link to a link
    }
    return file.absolutePath() == canonical || file.absoluteDir().canonicalPath() == canonical;
}

namespace {

// A refusal's text, never empty: without its UI text the key's name stands
// in, so that a missing text never reads as no problem.
QString refusal(const QString& key)
{
    const QString text = uiText(key);
    return text.isEmpty() ? key.mid(1) : text;
}

} // namespace

QString CProjectFile::nameProblem(const QString& name, const QString& folder)
{
    if (name.isEmpty())
        return refusal(QStringLiteral("/msg_name_empty"));
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return refusal(QStringLiteral("/msg_name_path_separator"));
    if (name == QLatin1String(".."))
        return refusal(QStringLiteral("/msg_name_dot_dot"));
    if (name.contains(QLatin1Char(':')))
        return refusal(QStringLiteral("/msg_name_colon"));
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return refusal(QStringLiteral("/msg_name_control_character"));
    }
    // Half of a surrogate pair has no UTF-8 form: the file would be named
    // otherwise than the project.
    if (QString::fromUtf8(name.toUtf8()) != name)
        return refusal(QStringLiteral("/msg_name_invalid_text"));
    const QChar first = name.front();
    const QChar last = name.back();
    if (first == QLatin1Char('.') || first.isSpace() || last == QLatin1Char('.') || last.isSpace())
        return refusal(QStringLiteral("/msg_name_dot_or_space"));
    // SQLite keeps "<name>.db-journal" beside the file while it writes, the
    // longest name it makes there ("-wal" and "-shm" are shorter).
    const int limit = fileNameLimit(folder.isEmpty() ? g_projectDir : folder);
    const int bytes = (name + QLatin1String(kLongestFileSuffix)).toUtf8().size();
    if (bytes > limit) {
        const QString text = refusal(QStringLiteral("/msg_name_too_long"));
        if (!text.contains(QLatin1String("%3")))
            return text;
        return text.arg(QLatin1String(kLongestFileSuffix)).arg(bytes).arg(limit);
    }
    return QString();
}

bool CProjectFile::canCreateIn(const QString& folder)
{
    // Permission bits alone do not tell: the superuser passes them, a
    // read-only file system does not.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".velmora-write-XXXXXX")));
    return probe.open();
}

QString CProjectFile::resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    if (!real.isEmpty())
        return real;
    // No file yet: a link's target, or the name in its folder.
    const QFileInfo file(info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath());
    const QString folder = file.absoluteDir().canonicalPath();
    return folder.isEmpty() ? file.absoluteFilePath() : QDir(folder).filePath(file.fileName());
}

bool CProjectFile::sameFile(const QString& a, const QString& b)
{
#ifdef Q_OS_UNIX
    struct stat sa;
    struct stat sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#else
    const QString real = QFileInfo(a).canonicalFilePath();
    return !real.isEmpty() && real.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#endif
}

bool CProjectFile::hasOtherNames(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
#else
    Q_UNUSED(path)
    return false;
#endif
}

namespace {

// SQLite rolls a journal back only when its first byte is not zero.
bool isHotJournal(const QString& journal)
{
    const QFileInfo info(journal);
    if (!info.exists() && !info.isSymLink())
        return false;
    QFile file(journal);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return true;  // something stands there that cannot be read as a journal
    char first = 0;
    return file.read(&first, 1) == 1 && first != 0;
}

} // namespace

QString CProjectFile::copyTargetProblem(const QString& target)
{
    const QString file = resolvedPath(target);
    const QString shown = QDir::toNativeSeparators(target);
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString side = file + QLatin1String(suffix);
        const QFileInfo info(side);
        if (info.exists() || info.isSymLink())
            return uiText(QStringLiteral("/msg_save_as_side_file")).arg(QDir::toNativeSeparators(side), shown);
    }
    const QString journal = file + QStringLiteral("-journal");
    if (isHotJournal(journal))
        return uiText(QStringLiteral("/msg_save_as_unfinished")).arg(shown, QDir::toNativeSeparators(journal));
    return QString();
}

QString CProjectFile::sideFileNotPlain(const QString& path)
{
    const QString file = resolvedPath(path);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString side = file + QLatin1String(suffix);
#ifdef Q_OS_UNIX
        struct stat st;
        if (::lstat(QFile::encodeName(side).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return side;
#else
        const QFileInfo info(side);
        if ((info.exists() || info.isSymLink()) && (!info.isFile() || info.isSymLink()))
            return side;
#endif
    }
    return QString();
}

QString CProjectFile::unwritablePart(const QString& path, bool orFolder)
{
    const QString file = QFileInfo(path).isSymLink() ? resolvedPath(path) : QFileInfo(path).absoluteFilePath();
    const auto writable = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
    };
    if (!writable(file))
        return file;
    const QString journal = file + QStringLiteral("-journal");
    if (QFileInfo::exists(journal) && !writable(journal))
        return journal;
    const QString folder = QFileInfo(file).absolutePath();
    return !orFolder && canCreateIn(folder) ? QString() : folder;
}

bool CProjectFile::confirmName(QWidget* parent, const QString& name, const QString& folder)
{
    const QString problem = nameProblem(name, folder);
    if (problem.isEmpty())
        return true;
    CModalAsker::warning(parent, uiText(QStringLiteral("/msg_project_name")),
                        uiText(QStringLiteral("/msg_project_name_retry"))
                            .arg(problem));
    return false;
}
