#include "CUnlockPassword.h"

#include "CDataBaseProject.h"

#include <QSqlError>

#include "globals.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// Bounds the work a crafted stored value can ask for.
const int kMaxIterations = 10000000;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations, int length)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              quint64(length));
}

} // namespace

QString CUnlockPassword::hash(const QString& password, int iterations)
{
    if (iterations < kMinIterations)
        iterations = kMinIterations;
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

bool CUnlockPassword::verify(const QString& password, const QString& stored, bool* rewrite)
{
    if (rewrite)
        *rewrite = false;
    if (!isHashed(stored)) {
        const bool ok = equalConstantTime(password.toUtf8(), stored.toUtf8());
        if (ok && rewrite)
            *rewrite = true;
        return ok;
    }
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4)
        return false;
    bool numberOk = false;
    const int iterations = parts.at(1).toInt(&numberOk);
    if (!numberOk || iterations <= 0 || iterations > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    if (salt.isEmpty() || expected.isEmpty() || expected.size() > 64)
        return false;
    const bool ok = equalConstantTime(derive(password, salt, iterations, expected.size()), expected);
    if (ok && rewrite && iterations < kMinIterations)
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

bool CUnlockPassword::checkProjectPassword(const QString& entered)
{
    CDataBaseProject db(g_dbPath);
    if (!db.isOpen() || !db.m_pQuery) {
        qWarning("Unlock password not checked: project database %s is not open", qUtf8Printable(g_dbPath));
        return false;
    }
    CDataBaseProject::Query* q = db.m_pQuery;
    if (!q->exec(QStringLiteral("SELECT cup_pwd FROM CUnlockPassword"))) {
        qWarning("Unlock password cannot be read: %s", qUtf8Printable(q->lastError().text()));
        return false;
    }
    const QString stored = q->next() ? q->value(0).toString() : QString();
    q->finish();

    bool rewrite = false;
    if (!CUnlockPassword::verify(entered, stored, &rewrite))
        return false;
    if (rewrite) {
        bool ok = q->prepare(QStringLiteral("UPDATE CUnlockPassword SET cup_pwd = ?"));
        if (ok) {
            q->addBindValue(CUnlockPassword::hash(entered));
            ok = q->exec();
        }
        if (!ok)
            qWarning("Unlock password not rewritten as a hash: %s", qUtf8Printable(q->lastError().text()));
        q->finish();
    }
    return true;
}
