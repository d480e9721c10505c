/*
 * Runs one SQL statement and reads its rows by one of two paths: a Qt query when the open
 * connection gives no SQLite handle, otherwise a prepared statement stepped directly. The
 * constructor picks the path and binds the values, next() moves to a row, the column readers look
 * at that row, and the destructor hands the statement back. A failed bind or step clears one flag,
 * after which next() moves no further; reaching the end sets another flag with the same effect.
 */
#include "project/CProjectRows.h"

#include <QByteArray>
#include <QSqlError>

#include <sqlite3.h>

CProjectRows::CProjectRows(CDataBaseProject& db, const QString& statement, const QVariantList& values)
    : m_db(db)
    , m_strStatement(statement)
{
    if (db.isOpen() && !db.handle()) {
        m_pQuery.reset(new CDataBaseProject::Query(&db, db.m_db));
        m_pQuery->setForwardOnly(true);
        if (!m_pQuery->prepare(statement)) {
            db.warnFailed(*m_pQuery, QStringLiteral("preparing ") + statement);
            return;
        }
        for (const QVariant& value : values)
            m_pQuery->addBindValue(value);
        // The query already runs here, so on this path a write takes effect during construction;
        // on the direct path nothing runs until the first next().
        m_bOk = m_pQuery->exec();
        if (!m_bOk)
            db.warnFailed(*m_pQuery, statement);
        return;
    }
    // The ownership flag and the epoch are kept with the pointer because the destructor passes all
    // three back, and next() compares the epoch to learn whether the pointer still stands.
    m_pStatement = db.preparedOnce(statement, &m_bOwn);
    m_nEpoch = CDataBaseProject::preparedEpoch();
    m_bOk = m_pStatement != nullptr;
    // Every parameter bound, as the Qt driver refuses a statement otherwise
    // (SQLite would take NULL for the rest).
    if (m_bOk && values.size() != sqlite3_bind_parameter_count(m_pStatement)) {
        m_db.noteResult(SQLITE_RANGE, QStringLiteral("binding the values of ") + m_strStatement,
                        QStringLiteral("Parameter count mismatch"));
        m_bOk = false;
    }
    for (int i = 0; m_bOk && i < values.size(); ++i)
        m_bOk = bind(i + 1, values.at(i));
}

CProjectRows::~CProjectRows()
{
    CDataBaseProject::releasePrepared(m_pStatement, m_bOwn, m_nEpoch);
}

bool CProjectRows::bind(int index, const QVariant& value)
{
    // As the Qt driver binds a value.
    int code = SQLITE_OK;
    // Null is tested before the type, so a null QString is stored as NULL and not as an empty
    // text.
    if (value.isNull()) {
        code = sqlite3_bind_null(m_pStatement, index);
    } else {
        switch (value.userType()) {
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local
            // array is gone before the statement runs.
            code = sqlite3_bind_blob(m_pStatement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Int:
        case QMetaType::Bool:
            code = sqlite3_bind_int(m_pStatement, index, value.toInt());
            break;
        case QMetaType::Double:
            code = sqlite3_bind_double(m_pStatement, index, value.toDouble());
            break;
        case QMetaType::UInt:
        case QMetaType::LongLong:
            code = sqlite3_bind_int64(m_pStatement, index, value.toLongLong());
            break;
        default: {
            const QString text = value.toString();
            code = sqlite3_bind_text16(m_pStatement, index, text.utf16(), int(text.size() * sizeof(QChar)),
                                       SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (code == SQLITE_OK)
        return true;
    m_db.noteResult(code, QStringLiteral("binding the values of ") + m_strStatement);
    return false;
}

bool CProjectRows::next()
{
    // Without the done flag a further call would step the finished statement again, which SQLite
    // runs from its start, repeating a write.
    if (!ok() || m_bDone)
        return false;
    // An inner instance may have closed the connection since (and its
    // statements with it): refused as a stale instance's statement is.
    const bool finalized = !m_pQuery && m_nEpoch != CDataBaseProject::preparedEpoch();
    if (!m_db.checkUsable(m_strStatement) || finalized) {
        // Dropping the pointer keeps the column readers and the destructor off a statement that is
        // already finalized.
        if (finalized)
            m_pStatement = nullptr;
        m_bOk = false;
        return false;
    }
    if (m_pQuery) {
        if (m_pQuery->next())
            return true;
        m_bDone = true;
        // QSqlQuery::next() returns false both at the end and on an error; lastError() tells them
        // apart.
        m_bOk = !m_pQuery->lastError().isValid();
        if (!m_bOk) {
            m_db.noteQueryError(m_pQuery->lastError());
            m_db.warnFailed(*m_pQuery, m_strStatement);
        }
        m_pQuery->finish();
        return false;
    }
    const int code = sqlite3_step(m_pStatement);
    if (code == SQLITE_ROW)
        return true;
    m_db.noteResult(code, m_strStatement);
    m_bDone = true;
    m_bOk = code == SQLITE_DONE;
    return false;
}

bool CProjectRows::exec()
{
    while (next()) {
    }
    return ok();
}

int CProjectRows::storedType(int column) const
{
    // sqlite3_data_count() is 0 when no row is current, so a read before the first next() or after
    // the last row gets 0, which is none of SQLite's type codes.
    if (m_pQuery || !m_pStatement || column < 0 || column >= sqlite3_data_count(m_pStatement))
        return 0;
    return sqlite3_column_type(m_pStatement, column);
}

bool CProjectRows::integerAt(int column, qlonglong* out) const
{
    if (storedType(column) != SQLITE_INTEGER)
        return false;
    *out = sqlite3_column_int64(m_pStatement, column);
    return true;
}

QByteArray CProjectRows::textBytesAt(int column) const
{
    if (storedType(column) != SQLITE_TEXT)
        return QByteArray();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_pStatement, column));
    if (!text)
        return QByteArray();
    return QByteArray::fromRawData(text, sqlite3_column_bytes(m_pStatement, column));
}

QLatin1String CProjectRows::asciiAt(int column) const
{
    const QByteArray bytes = textBytesAt(column);
    if (bytes.isNull())
        return QLatin1String();
    // A plain char may be signed: byte 0xC3 would compare as -61 and pass as ASCII without the
    // cast.
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return QLatin1String();
    // The view stays valid after the local array is gone, since that array only wraps SQLite's own
    // buffer.
    return QLatin1String(bytes.constData(), bytes.size());
}

QVariant CProjectRows::value(int column, bool* sameWhenWritten) const
{
    if (sameWhenWritten)
        *sameWhenWritten = true;
    if (m_pQuery) {
        // The stored bytes are out of sight: only an ASCII text is known
        // to be stored as read.
        const QVariant v = m_pQuery->value(column);
        if (sameWhenWritten && v.userType() == QMetaType::QString) {
            const QString text = v.toString();
            for (int i = 0; *sameWhenWritten && i < text.size(); ++i)
                *sameWhenWritten = text.at(i).unicode() < 0x80;
        }
        return v;
    }
    switch (storedType(column)) {
    case 0:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_pStatement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_pStatement, column));
    case SQLITE_NULL:
        // A null text keeps isNull() true, so bind() writes it back as NULL.
        return QVariant(QVariant::String);
    case SQLITE_BLOB: {
        const char* blob = static_cast<const char*>(sqlite3_column_blob(m_pStatement, column));
        return QByteArray(blob, sqlite3_column_bytes(m_pStatement, column));
    }
    default:
        break;
    }
    // A text read as it is stored where it is plain ASCII; otherwise SQLite's
    // own UTF-16 of it, as the Qt driver reads every text.
    const unsigned char* text = sqlite3_column_text(m_pStatement, column);
    const int size = sqlite3_column_bytes(m_pStatement, column);
    bool ascii = true;
    for (int i = 0; ascii && i < size; ++i)
        ascii = text[i] < 0x80;
    if (ascii)
        return QString::fromLatin1(reinterpret_cast<const char*>(text), size);
    // The stored bytes, before the UTF-16 read converts the value in place.
    const QByteArray stored = sameWhenWritten ? QByteArray(reinterpret_cast<const char*>(text), size) : QByteArray();
    const void* wide = sqlite3_column_text16(m_pStatement, column);
    const QString read(static_cast<const QChar*>(wide),
                       sqlite3_column_bytes16(m_pStatement, column) / int(sizeof(QChar)));
    // A valid C3 A9 reads as U+00E9 and encodes to the same two bytes; a lone FF reads as U+FFFD,
    // which encodes to EF BF BD, so the flag turns false.
    if (sameWhenWritten)
        *sameWhenWritten = read.toUtf8() == stored;
    return read;
}
