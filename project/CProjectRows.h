#ifndef CPROJECTROWS_H
#define CPROJECTROWS_H

#include "project/CDataBaseProject.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

struct sqlite3_stmt;

// One statement of an instance's on the connection's own SQLite handle,
// prepared once per open of the connection: one value bound to each of its
// parameters, in order (texts, numbers, NULL and bytes, as the Qt driver binds
// them; a count that differs is refused), its rows read front to back. The
// values read are those QSqlQuery gives on the same row (an integer as a
// qlonglong, a real as a double, NULL as a null text, a blob as bytes, a text
// as QString), without Qt's copy of each row. Where the driver runs on a
// SQLite of its own, the same through a query of the instance.
// Refused, failed and warned as a query of the instance is; the statement is
// reset at the end, so that it holds no lock on the file.
class CProjectRows
{
public:
    CProjectRows(CDataBaseProject& db, const QString& statement, const QVariantList& values = {});
    ~CProjectRows();
    CProjectRows(const CProjectRows&) = delete;
    CProjectRows& operator=(const CProjectRows&) = delete;

    // Prepared and bound, and no step failed so far.
    bool ok() const { return (m_pStatement || m_pQuery) && m_bOk; }
    // The next row; false at the end, and after a failure (ok() false).
    bool next();
    // Runs the statement to its end (a write); true unless it failed.
    bool exec();
    // *sameWhenWritten, when asked: whether binding the value back as read
    // stores what the file holds now. False for a text that is no sound
    // UTF-8 (SQLite reads such bytes as other characters); through the
    // driver's query, where the stored bytes are out of sight, for every
    // text that is not plain ASCII.
    QVariant value(int column, bool* sameWhenWritten = nullptr) const;
    // Without a QVariant, for readers that take the common cases first: the
    // column's integer when SQLite holds one there (false otherwise), and
    // its text when it is plain ASCII (null otherwise), valid until the next
    // step or a value() of the column, which may convert the text in place.
    // Through the driver's query, never: value() then.
    bool integerAt(int column, qlonglong* out) const;
    QLatin1String asciiAt(int column) const;
    // The stored bytes of the column's text (null when it holds none), not
    // copied: the same bytes are the same text read.
    QByteArray textBytesAt(int column) const;

private:
    bool bind(int index, const QVariant& value);
    // SQLite's type of the column in the row on our own handle; 0 when
    // there is no such column or the handle is not ours.
    int storedType(int column) const;

    CDataBaseProject& m_db;
    QString m_strStatement;
    sqlite3_stmt* m_pStatement = nullptr;
    bool m_bOwn = false;
    int m_nEpoch = 0;
    bool m_bOk = false;
    bool m_bDone = false;
    std::unique_ptr<CDataBaseProject::Query> m_pQuery;  // when the handle is not ours
};

#endif
