/*
 * Reads, writes and checks the unlock password row of the project database at g_dbPath. Each read
 * or write opens its own CDataBaseProject, and each success is noted in s_known, which
 * lockingPassword() falls back on when the file is no longer usable. attempt() puts the shared
 * backoff around checkProjectPassword(), which leaves the comparison to CUnlockPassword and stores
 * a new hash when one is asked for.
 */
#include "project/CUnlockPasswordStore.h"

#include "project/CDataBaseProject.h"
#include "project/CPasswordBackoff.h"
#include "project/CUnlockPassword.h"
#include "project/globals.h"

#include <QSqlError>

namespace {

// The stored value last read from or written to a project file in this run.
struct Known
{
    // Kept with the value so that one project's password is not used to lock another.
    QString path;
    QString stored;
};
Known s_known;

} // namespace

bool CUnlockPasswordStore::readProjectPassword(QString* stored)
{
    stored->clear();
    CDataBaseProject db(g_dbPath);
    if (!db.isOpen() || !db.m_pQuery) {
        qWarning("Unlock password not read: project database %s is not open", qUtf8Printable(g_dbPath));
        return false;
    }
    CDataBaseProject::Query* q = db.m_pQuery;
    // A value longer than any the program checks stays in the file: what is
    // read is just long enough to be refused.
    q->prepare(QStringLiteral("SELECT substr(cup_pwd, 1, ?) FROM CUnlockPassword"));
    // The extra character makes a cut value too long to pass: 40000 characters come back as 32768,
    // one above the plain limit. Without it the cut text would count as a valid password.
    q->addBindValue(qMax(int(CUnlockPassword::kMaxPasswordLength), int(CUnlockPassword::kMaxHashedLength)) + 1);
    if (!q->exec()) {
        qWarning("Unlock password cannot be read: %s", qUtf8Printable(q->lastError().text()));
        return false;
    }
    if (q->next())
        *stored = q->value(0).toString();
    q->finish();
    // An empty result is remembered too, so a password since removed does not come back through
    // lockingPassword().
    remember(*stored);
    return true;
}

void CUnlockPasswordStore::remember(const QString& stored)
{
    s_known = {g_dbPath, stored};
}

bool CUnlockPasswordStore::lockingPassword(QString* stored)
{
    if (readProjectPassword(stored))
        return true;
    // A file that is still usable but could not be read gives false here, not the remembered
    // value.
    if (CDataBaseProject::openedFileState(g_dbPath) == CDataBaseProject::Usable || s_known.path != g_dbPath
        || s_known.stored.isEmpty())
        return false;
    *stored = s_known.stored;
    return true;
}

bool CUnlockPasswordStore::isProjectPasswordSet()
{
    QString stored;
    return readProjectPassword(&stored) && !stored.isEmpty();
}

bool CUnlockPasswordStore::setProjectPassword(const QString& password)
{
    if (password.isEmpty())
        return false;
    // Hashed before the database is opened, so the slow derivation does not hold a transaction
    // open.
    const QString hashed = CUnlockPassword::hash(password);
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
    // Only after the commit, so s_known does not hold a value that was rolled back.
    remember(hashed);
    return true;
}

bool CUnlockPasswordStore::checkProjectPassword(const QString& entered, const QString& held)
{
    if (entered.isEmpty())
        return false;
    bool rewrite = false;
    if (!held.isEmpty()) {
        // Locked: what the file holds now, a new row or another project's,
        // opens nothing.
        if (!CUnlockPassword::verify(entered, held, &rewrite))
            return false;
        QString stored;
        // The file is read again because its password may have changed since locking; only the
        // value just matched may be replaced.
        if (rewrite && readProjectPassword(&stored) && stored == held)
            setProjectPassword(entered);
        return true;
    }
    QString stored;
    if (!readProjectPassword(&stored) || !CUnlockPassword::verify(entered, stored, &rewrite))
        return false;
    // The result is not needed: if storing fails, the old value stays and the next right entry
    // tries again.
    if (rewrite)
        setProjectPassword(entered);
    return true;
}

CUnlockPasswordStore::Check CUnlockPasswordStore::attempt(const QString& entered, const QString& held)
{
    // Tested first, so an entry made during a wait costs no derivation and is not counted as a
    // failure.
    if (CPasswordBackoff::waitMs() > 0)
        return Waiting;
    if (!checkProjectPassword(entered, held)) {
        CPasswordBackoff::recordFailure();
        return Wrong;
    }
    CPasswordBackoff::recordSuccess();
    return Right;
}
