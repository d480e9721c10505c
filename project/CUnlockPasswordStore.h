#ifndef CUNLOCKPASSWORDSTORE_H
#define CUNLOCKPASSWORDSTORE_H

#include <QString>

// The project's unlock password: the CUnlockPassword rows of the file at
// g_dbPath, in the form CUnlockPassword writes and checks.
class CUnlockPasswordStore
{
public:
    // The project's stored value (first row of CUnlockPassword; empty without
    // a row). False when the table cannot be read.
    static bool readProjectPassword(QString* stored);
    // The value the screen locks with: the file's; when the opened project's
    // file is gone or another file (CDataBaseProject::openedFileState), the
    // value last read from or stored in it in this run. False when neither.
    static bool lockingPassword(QString* stored);
    // Whether the project has an unlock password; false when unreadable.
    static bool isProjectPasswordSet();
    // Stores the hash of password in every row (row 1 when there is none),
    // in one transaction. An empty password is refused.
    static bool setProjectPassword(const QString& password);

    // The entry against the project's stored unlock password. A matching
    // plain value, or a weak hash, is replaced by a new hash in every row.
    // With held (the value the screen was locked with) only held is tried,
    // whatever the file holds now; a matching plain or weak held value is
    // rewritten only where the file still holds it.
    static bool checkProjectPassword(const QString& entered, const QString& held = QString());

    enum Check { Right, Wrong, Waiting };
    // One check of the entry under the shared backoff (CPasswordBackoff):
    // Waiting, unchecked, while a wait runs; otherwise counted.
    static Check attempt(const QString& entered, const QString& held = QString());

private:
    // The value last read from or stored in the project file at g_dbPath.
    static void remember(const QString& stored);
};

#endif
