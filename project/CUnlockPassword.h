#ifndef CUNLOCKPASSWORD_H
#define CUNLOCKPASSWORD_H

#include <QString>

class QWidget;

// The screen-unlock password as the project stores it: a salted
// PBKDF2-HMAC-SHA256 hash in the text form
//   pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>
// A project without a row, or with an empty value, has no password set:
// nothing matches it. Nothing here writes a password to the debug output.
// The project's own row is CUnlockPasswordStore's.
class CUnlockPassword
{
public:
    static const int kIterations = 120000;
    static const int kMinIterations = 100000;
    // A stored count above this is refused unread: it only buys a stall.
    static const int kMaxIterations = 4 * kIterations;
    static const int kSaltBytes = 16;
    static const int kHashBytes = 32;
    // What a password field takes (QLineEdit's maxLength): the longest plain
    // value, default password or entry that is ever compared.
    static const int kMaxPasswordLength = 32767;
    // The longest text hash() writes: scheme, the cap's count, salt and hash.
    static const int kMaxHashedLength = 14 + 6 + 1 + 2 * kSaltBytes + 1 + 2 * kHashBytes;

    // A new hash of the password with a fresh random salt; 0 iterations
    // means iterations().
    static QString hash(const QString& password, int iterations = 0);

    // The count a new hash gets: kIterations unless a test lowered it.
    static int iterations();
    // Key derivations run so far (hashing and checking), for tests.
    static int derivationCount();
    // Tests only: new hashes get this count, which is also the floor below
    // which a stored hash counts as weak. 0 brings back the shipped counts.
    static void setIterationsForTests(int iterations);

    // True when the stored text has the hash form (it may still be malformed).
    static bool isHashed(const QString& stored);
    // True when some password can match the stored value: a plain value of at
    // most kMaxPasswordLength characters, or a hash in the form hash() writes
    // (kSaltBytes of salt and kHashBytes of hash in hex, count 1 to
    // kMaxIterations). Anything else is refused before any derivation.
    static bool isVerifiable(const QString& stored);

    // Whether the password matches the stored value, compared in constant time.
    // An empty password or an empty stored value never matches.
    // A stored plain value (a project made elsewhere) is accepted when equal;
    // *rewrite is then set: the caller should store hash(password) in its
    // place. It is also set for a hash with fewer than kMinIterations.
    static bool verify(const QString& password, const QString& stored, bool* rewrite = nullptr);

    // What the settings file gives as the default unlock password.
    enum DefaultState { DefaultFound, NoSettingsFile, NoDefaultValue, DefaultNotUtf8, DefaultTooLong };
    // The default unlock password of the settings file beside the program
    // (g_appDir/velmora.ini, [security] default_unlock_password), read from
    // the file's bytes as written: UTF-8, no INI escape, quote or comment
    // rule applied, only the spaces around it left out. Empty with *found
    // false when the file or the value is missing, when the value is no
    // UTF-8 text or when it is longer than kMaxPasswordLength; there is no
    // built-in value.
    static QString defaultPassword(bool* found = nullptr, DefaultState* state = nullptr);
    static QString settingsPath();
    // At start: tells the operator, in a message, when the settings file gives
    // no usable default password (new projects then get none). False then.
    static bool reportMissingDefault(QWidget* parent);

private:
    struct Parsed
    {
        int iterations = 0;
        QByteArray salt;
        QByteArray hash;
    };
    // Splits a hashed value; false when any part is malformed.
    static bool parse(const QString& stored, Parsed* parsed);
    static int minIterations();
    static bool equalConstantTime(const QByteArray& a, const QByteArray& b);
};

#endif
