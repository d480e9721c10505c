#include "project/CUnlockPassword.h"

#include "project/CDataBaseProject.h"
#include "project/CModalAsker.h"
#include "project/CPasswordBackoff.h"
#include "project/globals.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlError>
#include <QStringList>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
int s_nTestIterations = 0;

// The stored value last read from or written to a project file in this run.
struct Known
{
    QString path;
    QString stored;
};
Known s_known;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations, int length)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              quint64(length));
}

} // namespace

int CUnlockPassword::iterations()
{
    return s_nTestIterations > 0 ? s_nTestIterations : kIterations;
}

void CUnlockPassword::setIterationsForTests(int iterations)
{
    s_nTestIterations = qBound(0, iterations, int(kIterations));
}

int CUnlockPassword::minIterations()
{
    return s_nTestIterations > 0 ? qMin(s_nTestIterations, int(kMinIterations)) : kMinIterations;
}

QString CUnlockPassword::hash(const QString& password, int iterations)
{
    if (iterations == 0)
        iterations = CUnlockPassword::iterations();
    if (iterations < minIterations())
        iterations = minIterations();
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / int(sizeof(quint32)));
    const QByteArray key = derive(password, salt, iterations, kHashBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

bool CUnlockPassword::isHashed(const QString& stored)
{
    return stored.startsWith(kScheme + QLatin1Char('$'));
}

namespace {

// Even-length text of hex digits only (QByteArray::fromHex skips others).
bool isHexText(const QString& text)
{
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

} // namespace

bool CUnlockPassword::parse(const QString& stored, Parsed* parsed)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool numberOk = false;
    const int iterations = parts.at(1).toInt(&numberOk);
    if (!numberOk || iterations <= 0 || iterations > kMaxIterations)
        return false;
    if (!isHexText(parts.at(2)) || !isHexText(parts.at(3)) || parts.at(3).size() > 128)
        return false;
    parsed->iterations = iterations;
    parsed->salt = QByteArray::fromHex(parts.at(2).toLatin1());
    parsed->hash = QByteArray::fromHex(parts.at(3).toLatin1());
    return true;
}

bool CUnlockPassword::isVerifiable(const QString& stored)
{
    if (stored.isEmpty())
        return false;
    Parsed parsed;
    return !isHashed(stored) || parse(stored, &parsed);
}

bool CUnlockPassword::verify(const QString& password, const QString& stored, bool* rewrite)
{
    if (rewrite)
        *rewrite = false;
    // No password set, or none given: nothing to match.
    if (password.isEmpty() || stored.isEmpty())
        return false;
    if (!isHashed(stored)) {
        const bool ok = equalConstantTime(password.toUtf8(), stored.toUtf8());
        if (ok && rewrite)
            *rewrite = true;
        return ok;
    }
    Parsed parsed;
    if (!parse(stored, &parsed))
        return false;
    const bool ok =
        equalConstantTime(derive(password, parsed.salt, parsed.iterations, parsed.hash.size()), parsed.hash);
    if (ok && rewrite && parsed.iterations < minIterations())
        *rewrite = true;
    return ok;
}

bool CUnlockPassword::equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    // Walks the longer text whatever the contents; only the lengths leak.
    const int n = qMax(a.size(), b.size());
    unsigned diff = unsigned(a.size() ^ b.size());
    for (int i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b.at(i)) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

QString CUnlockPassword::settingsPath()
{
    return QDir(g_appDir).filePath(QStringLiteral("velmora.ini"));
}

QString CUnlockPassword::defaultPassword(bool* found)
{
    if (found)
        *found = false;
    const QString path = settingsPath();
    if (!QFileInfo(path).isFile()) {
        qWarning("Settings file %s is missing: no default unlock password", qUtf8Printable(path));
        return QString();
    }
    QSettings settings(path, QSettings::IniFormat);
    const QVariant value = settings.value(QStringLiteral("security/default_unlock_password"));
    if (!value.isValid() || value.toString().isEmpty()) {
        qWarning("Settings file %s has no security/default_unlock_password: no default unlock password",
                 qUtf8Printable(path));
        return QString();
    }
    if (found)
        *found = true;
    return value.toString();
}

bool CUnlockPassword::reportMissingDefault(QWidget* parent)
{
    bool found = false;
    defaultPassword(&found);
    if (found)
        return true;
    CModalAsker::warning(parent, QStringLiteral("Velmora"),
                        QCoreApplication::translate("CUnlockPassword",
                                                    "The settings file %1 is missing, unreadable or has no "
                                                    "default unlock password.\nNew projects get no unlock "
                                                    "password; locking the screen asks for one first.")
                            .arg(QDir::toNativeSeparators(settingsPath())));
    return false;
}

bool CUnlockPassword::readProjectPassword(QString* stored)
{
    stored->clear();
    CDataBaseProject db(g_dbPath);
    if (!db.isOpen() || !db.m_pQuery) {
        qWarning("Unlock password not read: project database %s is not open", qUtf8Printable(g_dbPath));
        return false;
    }
    CDataBaseProject::Query* q = db.m_pQuery;
    if (!q->exec(QStringLiteral("SELECT cup_pwd FROM CUnlockPassword"))) {
        qWarning("Unlock password cannot be read: %s", qUtf8Printable(q->lastError().text()));
        return false;
    }
    if (q->next())
        *stored = q->value(0).toString();
    q->finish();
    remember(*stored);
    return true;
}

void CUnlockPassword::remember(const QString& stored)
{
    s_known = {g_dbPath, stored};
}

bool CUnlockPassword::lockingPassword(QString* stored)
{
    if (readProjectPassword(stored))
        return true;
    if (CDataBaseProject::openedFileState(g_dbPath) == CDataBaseProject::Usable || s_known.path != g_dbPath
        || s_known.stored.isEmpty())
        return false;
    *stored = s_known.stored;
    return true;
}

bool CUnlockPassword::isProjectPasswordSet()
{
    QString stored;
    return readProjectPassword(&stored) && !stored.isEmpty();
}

bool CUnlockPassword::setProjectPassword(const QString& password)
{
    if (password.isEmpty())
        return false;
    const QString hashed = hash(password);
    CDataBaseProject db(g_dbPath);
    if (!db.isOpen() || !db.m_pQuery || !db.transaction())
        return false;
    CDataBaseProject::Query* q = db.m_pQuery;
    bool ok = q->prepare(QStringLiteral("UPDATE CUnlockPassword SET cup_pwd = ?"));
    if (ok) {
        q->addBindValue(hashed);
        ok = q->exec();
    }
    if (ok && q->numRowsAffected() == 0) {
        ok = q->prepare(QStringLiteral("INSERT INTO CUnlockPassword (cup_ID, cup_pwd) VALUES (?, ?)"));
        if (ok) {
            q->addBindValue(1);
            q->addBindValue(hashed);
            ok = q->exec();
        }
    }
    if (!ok) {
        qWarning("Unlock password not stored: %s", qUtf8Printable(q->lastError().text()));
        q->finish();
        db.rollback();
        return false;
    }
    q->finish();
    if (!db.commit()) {
        db.rollback();
        return false;
    }
    remember(hashed);
    return true;
}

bool CUnlockPassword::checkProjectPassword(const QString& entered, const QString& held)
{
    if (entered.isEmpty())
        return false;
    bool rewrite = false;
    if (!held.isEmpty()) {
        // Locked: what the file holds now, a new row or another project's,
        // opens nothing.
        if (!verify(entered, held, &rewrite))
            return false;
        QString stored;
        if (rewrite && readProjectPassword(&stored) && stored == held)
            rewriteAsHash(entered);
        return true;
    }
    QString stored;
    if (!readProjectPassword(&stored) || !verify(entered, stored, &rewrite))
        return false;
    if (rewrite)
        rewriteAsHash(entered);
    return true;
}

bool CUnlockPassword::rewriteAsHash(const QString& entered)
{
    const QString hashed = hash(entered);
    CDataBaseProject db(g_dbPath);
    CDataBaseProject::Query* q = db.m_pQuery;
    bool ok = q && q->prepare(QStringLiteral("UPDATE CUnlockPassword SET cup_pwd = ?"));
    if (ok) {
        q->addBindValue(hashed);
        ok = q->exec();
    }
    if (!ok)
        qWarning("Unlock password not rewritten as a hash: %s", q ? qUtf8Printable(q->lastError().text()) : "no database");
    if (q)
        q->finish();
    if (ok)
        remember(hashed);
    return ok;
}

CUnlockPassword::Check CUnlockPassword::attempt(const QString& entered, const QString& held)
{
    if (CPasswordBackoff::waitMs() > 0)
        return Waiting;
    if (!checkProjectPassword(entered, held)) {
        CPasswordBackoff::recordFailure();
        return Wrong;
    }
    CPasswordBackoff::recordSuccess();
    return Right;
}
