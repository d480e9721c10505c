/*
 * Derives salted PBKDF2 texts from unlock passwords, checks entries against such a text or a plain
 * value, and reads the default password from the settings file. hash() and verify() share
 * derive(), so both sides of a comparison use the same digest and encoding. A stored value passes
 * isHashed() and then parse(), which bounds its sizes and count before a key is derived. verify()
 * stores nothing: it tells the caller through *rewrite that a new hash is due. defaultPassword()
 * reads the file afresh at each call.
 */
#include "project/CUnlockPassword.h"

#include "project/CModalAsker.h"
#include "project/globals.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QFile>
#include <QStringList>
#include <QTextCodec>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// kMaxHashedLength counts six digits for the count.
static_assert(CUnlockPassword::kMaxIterations < 1000000, "the cap has more digits than kMaxHashedLength counts");
// 0 means no override. iterations() and minIterations() both read it, so the count for new hashes
// and the floor for weak ones move together.
int s_nTestIterations = 0;

int s_nDerivations = 0;

// Stored hashes depend on the UTF-8 encoding and the digest chosen here; changing either makes
// every existing hash stop matching.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations, int length)
{
    ++s_nDerivations;
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              quint64(length));
}

} // namespace

int CUnlockPassword::derivationCount()
{
    return s_nDerivations;
}

int CUnlockPassword::iterations()
{
    return s_nTestIterations > 0 ? s_nTestIterations : kIterations;
}

void CUnlockPassword::setIterationsForTests(int iterations)
{
    // A test can lower the count but not raise it: a negative value becomes 0, which is no
    // override, and anything above kIterations is cut to it.
    s_nTestIterations = qBound(0, iterations, int(kIterations));
}

int CUnlockPassword::minIterations()
{
    // The floor follows the override only downwards: with 1000 set it is 1000, with 110000 set it
    // stays at 100000.
    return s_nTestIterations > 0 ? qMin(s_nTestIterations, int(kMinIterations)) : kMinIterations;
}

QString CUnlockPassword::hash(const QString& password, int iterations)
{
    if (iterations == 0)
        iterations = CUnlockPassword::iterations();
    // A count under the floor is raised, otherwise verify() would ask for a rewrite of the hash
    // just made.
    if (iterations < minIterations())
        iterations = minIterations();
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The salt starts uninitialised and is filled as four 32-bit words; kSaltBytes must stay a
    // multiple of 4, or the last bytes would not be random.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / int(sizeof(quint32)));
    const QByteArray key = derive(password, salt, iterations, kHashBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

bool CUnlockPassword::isHashed(const QString& stored)
{
    // The dollar sign is part of the test, so a plain password that is just the scheme name still
    // counts as plain.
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
    // Only the sizes hash() writes: a longer salt or hash, or a longer text,
    // would buy a stall per check.
    if (stored.size() > kMaxHashedLength)
        return false;
    // Empty parts are kept, so a missing or an extra dollar sign changes the number of parts and
    // the text is refused.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool numberOk = false;
    const int iterations = parts.at(1).toInt(&numberOk);
    if (!numberOk || iterations <= 0 || iterations > kMaxIterations)
        return false;
    // The sizes are in hex digits, two per byte: 32 for the salt and 64 for the hash.
    if (parts.at(2).size() != 2 * kSaltBytes || parts.at(3).size() != 2 * kHashBytes || !isHexText(parts.at(2))
        || !isHexText(parts.at(3)))
        return false;
    // Written only after every check has passed, so a refused text leaves *parsed as it was.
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
    return isHashed(stored) ? parse(stored, &parsed) : stored.size() <= kMaxPasswordLength;
}

bool CUnlockPassword::verify(const QString& password, const QString& stored, bool* rewrite)
{
    // Cleared before the early returns, so a failed check never leaves an old true behind.
    if (rewrite)
        *rewrite = false;
    // No password set, or none given: nothing to match.
    if (password.isEmpty() || stored.isEmpty())
        return false;
    if (!isHashed(stored)) {
        if (stored.size() > kMaxPasswordLength || password.size() > kMaxPasswordLength)
            return false;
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
    // Set only on a match, because only then is the entry known to be the password that a new hash
    // can be made from.
    if (ok && rewrite && parsed.iterations < minIterations())
        *rewrite = true;
    return ok;
}

bool CUnlockPassword::equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    // Walks the longer text whatever the contents; only the lengths leak.
    const int n = qMax(a.size(), b.size());
    // Starting from the lengths keeps a text apart from the same text with zero bytes added, which
    // the padding below would treat as equal.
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
    // initProjectDir() fills g_appDir and has to run before this path is used.
    return QDir(g_appDir).filePath(QStringLiteral("velmora.ini"));
}

namespace {

// The bytes of key in [section] as the file writes them, the spaces and tabs
// around them left out. Only whole lines starting with ';' or '#' are
// comments; a later line of the key wins, as in QSettings.
bool iniValueAsWritten(const QByteArray& file, const QByteArray& section, const QByteArray& key, QByteArray* value)
{
    // A byte order mark left in place would stick to the first line, and a section header there
    // would not be recognised.
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray text = file.startsWith(bom) ? file.mid(bom.size()) : file;
    bool inSection = false;
    bool found = false;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            // Each header decides anew, so a section that appears twice is read in both places.
            // Names are compared with case.
            inSection = trimmed.mid(1, trimmed.size() - 2).trimmed() == section;
            continue;
        }
        if (!inSection || trimmed.startsWith(';') || trimmed.startsWith('#'))
            continue;
        // Only the first equals sign separates key and value: in "key=a=b;c" the value is "a=b;c".
        const int equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed() != key)
            continue;
        *value = line.mid(equals + 1).trimmed();
        found = true;
    }
    return found;
}

} // namespace

QString CUnlockPassword::defaultPassword(bool* found, DefaultState* state)
{
    // Every return goes through here, so the two optional outputs are set on each path and agree
    // with each other.
    auto result = [&](DefaultState s, const QString& password) {
        if (found)
            *found = s == DefaultFound;
        if (state)
            *state = s;
        return password;
    };
    const QString path = settingsPath();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        qWarning("Settings file %s is missing or unreadable: no default unlock password", qUtf8Printable(path));
        return result(NoSettingsFile, QString());
    }
    QByteArray bytes;
    // A key with nothing after the equals sign is treated like a missing key, so an empty default
    // is never reported as found.
    if (!iniValueAsWritten(file.readAll(), "security", "default_unlock_password", &bytes) || bytes.isEmpty()) {
        qWarning("Settings file %s has no security/default_unlock_password: no default unlock password",
                 qUtf8Printable(path));
        return result(NoDefaultValue, QString());
    }
    QTextCodec::ConverterState converter;
    const QString password = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &converter);
    // The decoder replaces bad bytes instead of failing. invalidChars counts those, and
    // remainingChars shows a sequence cut off at the end of the value; either would give a
    // password other than the one written.
    if (converter.invalidChars > 0 || converter.remainingChars > 0) {
        qWarning("Settings file %s: security/default_unlock_password is not UTF-8 text: no default unlock password",
                 qUtf8Printable(path));
        return result(DefaultNotUtf8, QString());
    }
    if (password.size() > kMaxPasswordLength) {
        qWarning("Settings file %s: security/default_unlock_password is longer than %d characters: no default "
                 "unlock password",
                 qUtf8Printable(path), int(kMaxPasswordLength));
        return result(DefaultTooLong, QString());
    }
    return result(DefaultFound, password);
}

bool CUnlockPassword::reportMissingDefault(QWidget* parent)
{
    // The file is checked again here and the password itself is dropped; only the reason matters.
    DefaultState state = DefaultFound;
    defaultPassword(nullptr, &state);
    if (state == DefaultFound)
        return true;
    const QString file = QDir::toNativeSeparators(settingsPath());
    QString reason;
    switch (state) {
    case DefaultNotUtf8:
        reason = uiText(QStringLiteral("/msg_default_password_not_utf8"))
                     .arg(file);
        break;
    case DefaultTooLong:
        reason = uiText(QStringLiteral("/msg_default_password_too_long"))
                     .arg(file)
                     .arg(kMaxPasswordLength);
        break;
    // Covers both a missing or unreadable file and a file without the value.
    default:
        reason = uiText(QStringLiteral("/msg_settings_file_unusable"))
                     .arg(file);
        break;
    }
    // The texts come from uiText(), which gives empty strings until loadLanguage() has run.
    CModalAsker::warning(parent, QStringLiteral("Velmora"),
                        reason + QLatin1Char('\n')
                            + uiText(QStringLiteral("/msg_new_projects_no_password")));
    return false;
}
