#ifndef CUNLOCKPASSWORD_H
#define CUNLOCKPASSWORD_H

#include <QString>

// The screen-unlock password as the project stores it: a salted
// PBKDF2-HMAC-SHA256 hash in the text form
//   pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>
// Nothing here writes a password to the debug output.
class CUnlockPassword
{
public:
    static const int kIterations = 120000;
    static const int kMinIterations = 100000;
    static const int kSaltBytes = 16;
    static const int kHashBytes = 32;

    // A new hash of the password with a fresh random salt.
    static QString hash(const QString& password, int iterations = kIterations);

    // True when the stored text has the hash form (it may still be malformed).
    static bool isHashed(const QString& stored);

    // Whether the password matches the stored value, compared in constant time.
    // A stored plain value (a project made elsewhere) is accepted when equal;
    // *rewrite is then set: the caller should store hash(password) in its
    // place. It is also set for a hash with fewer than kMinIterations.
    static bool verify(const QString& password, const QString& stored, bool* rewrite = nullptr);

    // The default unlock password of the settings file beside the program
    // (g_appDir/velmora.ini, [security] default_unlock_password). Empty with
    // *found false when the file or the key is missing; there is no built-in
    // value.
    static QString defaultPassword(bool* found = nullptr);
    // The entry against the project's stored unlock password (the first row
    // of CUnlockPassword; no row reads as an empty text). A matching plain
    // value, or a weak hash, is replaced by a new hash in every row.
    static bool checkProjectPassword(const QString& entered);
    static QString settingsPath();

private:
    static bool equalConstantTime(const QByteArray& a, const QByteArray& b);
};

#endif
