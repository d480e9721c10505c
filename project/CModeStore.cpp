#include "project/CModeStore.h"

#include "link/CLinks.h"
#include "project/CDataBaseProject.h"
#include "project/CModelTable.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CProjectRows.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CStoredText.h"
#include "project/globals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>
#include <QSqlError>
#include <QTextCharFormat>
#include <QVariant>

#include <cmath>
#include <limits>
#include <vector>

namespace {

CModeStore::StripLinks s_stripLinks;
std::function<void(int)> s_rowWrittenHook;

bool run(CDataBaseProject& db, const QString& statement, const QVariantList& values = {})
{
    return db.run(statement, values);
}

// Rows read once, front to back: the query keeps no copy of the rows passed.
class ForwardOnly
{
public:
    explicit ForwardOnly(CDataBaseProject& db)
        : m_pQuery(db.m_pQuery)
    {
        if (m_pQuery) {
            m_bWas = m_pQuery->isForwardOnly();
            m_pQuery->setForwardOnly(true);
        }
    }
    ~ForwardOnly()
    {
        if (m_pQuery)
            m_pQuery->setForwardOnly(m_bWas);
    }
    ForwardOnly(const ForwardOnly&) = delete;
    ForwardOnly& operator=(const ForwardOnly&) = delete;

private:
    QSqlQuery* m_pQuery;
    bool m_bWas = false;
};

// One statement of an operation, prepared once and run for each of its rows
// with the values bound in order.
class Prepared
{
public:
    Prepared(CDataBaseProject& db, const QString& statement)
        : m_db(db)
        , m_statement(statement)
    {
        m_bOk = db.m_pQuery && db.m_pQuery->prepare(statement);
        if (!m_bOk && db.m_pQuery)
            warn();
    }
    bool exec(const QVariantList& values)
    {
        if (!m_bOk)
            return false;
        for (int i = 0; i < values.size(); ++i)
            m_db.m_pQuery->bindValue(i, values.at(i));
        if (m_db.m_pQuery->exec())
            return true;
        warn();
        return false;
    }

private:
    void warn() const
    {
        qWarning("Modes: %s failed: %s", qUtf8Printable(m_statement), qUtf8Printable(m_db.m_pQuery->lastError().text()));
    }

    CDataBaseProject& m_db;
    QString m_statement;
    bool m_bOk = false;
};

int s_nRowsWritten = 0;
int s_nLiveCopies = 0;

// Counts the rows of the running save for the test seam.
void rowWritten()
{
    ++s_nRowsWritten;
    if (s_rowWrittenHook)
        s_rowWrittenHook(s_nRowsWritten);
}

// A stored real: finite, else no value.
bool readReal(const QVariant& v, double* out)
{
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

bool readInt(const QVariant& v, int* out)
{
    // A stored integer as it is, anything else by its text.
    if (v.userType() == QMetaType::LongLong) {
        const qlonglong n = v.toLongLong();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return false;
        *out = int(n);
        return true;
    }
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (!ok)
        return false;
    *out = n;
    return true;
}

// The fonts of one read: most rows share one text.
struct FontCache
{
    QString text;
    QByteArray stored;  // the text's stored bytes, when it was read from a row's text
    QFont font;
    bool filled = false;
};

QFont readFont(const QVariant& v, FontCache* cache)
{
    if (v.canConvert<QFont>() && v.userType() == QMetaType::QFont)
        return v.value<QFont>();
    const QString text = v.toString();
    if (cache->filled && cache->text == text)
        return cache->font;
    cache->stored.clear();
    QFont font;
    if (!font.fromString(text))
        font = QFont();
    cache->text = text;
    cache->font = font;
    cache->filled = true;
    return font;
}

QColor readColor(const QVariant& v)
{
    if (v.userType() == QMetaType::QColor)
        return v.value<QColor>();
    return QColor(v.toString());
}

// An absent text is stored as the empty text, never as NULL.
QString storedText(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

bool readFlag(const QVariant& v)
{
    if (v.userType() == QMetaType::LongLong)
        return v.toLongLong() == 1;
    const QString text = v.toString().trimmed();
    return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The readers of one column of a row: the common cases (an integer stored
// as one, an ASCII text) straight from the row, the same values as the
// readers of the column's QVariant above, which take every other case.

// An optional minus, then 1 to 15 digits in all with at most one point
// between them: a quotient of two exact doubles, so any correct parse
// gives this one.
bool plainDecimal(QLatin1String text, double* out)
{
    const char* c = text.data();
    const char* const end = c + text.size();
    const bool negative = c != end && *c == '-';
    if (negative)
        ++c;
    qint64 mantissa = 0;
    int digits = 0;
    int fraction = -1;  // digits after the point; -1 without one
    for (; c != end; ++c) {
        if (*c >= '0' && *c <= '9') {
            mantissa = mantissa * 10 + (*c - '0');
            if (++digits > 15)
                return false;
            if (fraction >= 0)
                ++fraction;
        } else if (*c == '.' && fraction < 0 && digits > 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || fraction == 0)
        return false;
    static const double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double d = double(mantissa) / kTens[fraction < 0 ? 0 : fraction];
    *out = negative ? -d : d;
    return true;
}

bool readReal(const CProjectRows& q, int column, double* out)
{
    if (plainDecimal(q.asciiAt(column), out))
        return true;
    return readReal(q.value(column), out);
}

bool readInt(const CProjectRows& q, int column, int* out)
{
    qlonglong n = 0;
    if (!q.integerAt(column, &n))
        return readInt(q.value(column), out);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return false;
    *out = int(n);
    return true;
}

QFont readFont(const CProjectRows& q, int column, FontCache* cache)
{
    const QByteArray stored = q.textBytesAt(column);
    if (!stored.isNull() && cache->filled && !cache->stored.isNull() && cache->stored == stored)
        return cache->font;
    // Copied first: reading the value may convert the stored text in place.
    const QByteArray kept = stored.isNull() ? QByteArray() : QByteArray(stored.constData(), stored.size());
    const QFont font = readFont(q.value(column), cache);
    if (!kept.isNull() && cache->stored.isNull())
        cache->stored = kept;
    return font;
}

QColor readColor(const CProjectRows& q, int column)
{
    const QLatin1String text = q.asciiAt(column);
    if (text.data())
        return QColor(text);
    return readColor(q.value(column));
}

bool readFlag(const CProjectRows& q, int column)
{
    qlonglong n = 0;
    if (q.integerAt(column, &n))
        return n == 1;
    return readFlag(q.value(column));
}

// Positive sizes that fit an int; the wall and the strip draw nothing else.
bool sizeOk(int width, int height)
{
    return width > 0 && height > 0 && width <= 100000 && height <= 100000;
}

void skip(int* skipped, const char* table, const QString& mode, const QString& why)
{
    ++*skipped;
    qDebug() << "Modes: a" << table << "row of mode" << mode << "is skipped:" << why;
}

} // namespace

void CModeStore::setStripLinks(StripLinks links)
{
    s_stripLinks = std::move(links);
}

const CModeStore::StripLinks& CModeStore::stripLinks()
{
    return s_stripLinks;
}

int CModeStore::livePartitionCopyCount()
{
    return s_nLiveCopies;
}

void CModeStore::setRowWrittenHook(std::function<void(int)> hook)
{
    s_rowWrittenHook = std::move(hook);
}

bool CModeStore::modeNames(CDataBaseProject& db, QStringList* names)
{
    names->clear();
    if (!run(db, QStringLiteral("SELECT ced_Name FROM CExerciseData")))
        return false;
    QSet<QString> seen;
    while (db.m_pQuery->next()) {
        const QString name = db.m_pQuery->value(0).toString();
        // Two items never bear one name.
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        names->append(name);
    }
    db.m_pQuery->finish();
    return true;
}

bool CModeStore::livePartitionRows(CDataBaseProject& db, QList<PartitionRow>* rows)
{
    rows->clear();
    ForwardOnly forward(db);
    if (!run(db, QStringLiteral("SELECT csp_Item,csp_NumIn,csp_ListID,csp_Color,csp_Type FROM CSaveProject")))
        return false;
    while (db.m_pQuery->next()) {
        PartitionRow row;
        row.item = db.m_pQuery->value(0).toString();
        row.numIn = db.m_pQuery->value(1).toString();
        row.listId = db.m_pQuery->value(2).toString();
        row.color = db.m_pQuery->value(3).toString();
        row.type = db.m_pQuery->value(4).toString();
        // Every row as it is stored: the partition tree checks them when it
        // loads them.
        rows->append(row);
    }
    db.m_pQuery->finish();
    return true;
}

QString CModeStore::positionText(double value)
{
    return QString::number(value, 'g', 6);
}

bool CModeStore::writeModeRow(CDataBaseProject& db, const QString& name, int zoom, bool insert)
{
    const bool ok = insert ? run(db, QStringLiteral("INSERT INTO CExerciseData (ced_Name, ced_Scale) VALUES (?, ?)"),
                                 {name, zoom})
                           : run(db, QStringLiteral("UPDATE CExerciseData SET ced_Scale = ? WHERE ced_Name = ?"),
                                 {zoom, name});
    if (ok)
        rowWritten();
    return ok;
}

bool CModeStore::writeScene(CDataBaseProject& db, const QString& name, const QList<SceneRow>& rows)
{
    if (!run(db, QStringLiteral("DELETE FROM CSceneData WHERE csd_ModeName = ?"), {name}))
        return false;
    if (rows.isEmpty())
        return true;
    const QString insert = QStringLiteral(
        "INSERT INTO CSceneData (csd_ModeName, csd_Name, csd_Row, csd_Column, csd_Width, csd_Height, csd_nPort, "
        "csd_nIn, csd_Color, csd_Rx, csd_Ry, csd_Font, csd_UFlag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!db.m_pQuery->prepare(insert))
        return false;
    for (const SceneRow& r : rows) {
        const QVariant values[] = {name, storedText(r.name), r.rows, r.columns, r.width, r.height, r.port, r.input,
                                   r.color.name(), positionText(r.x), positionText(r.y), r.font.toString(),
                                   r.underline ? 1 : 0};
        for (int v = 0; v < int(sizeof values / sizeof values[0]); ++v)
            db.m_pQuery->bindValue(v, values[v]);
        if (!db.m_pQuery->exec()) {
            qWarning("Modes: a tile row of %s failed: %s", qUtf8Printable(name),
                     qUtf8Printable(db.m_pQuery->lastError().text()));
            return false;
        }
        rowWritten();
    }
    return true;
}

bool CModeStore::writeMonitors(CDataBaseProject& db, const QString& name, const QList<MonitorRow>& rows)
{
    if (!run(db, QStringLiteral("DELETE FROM CMonitorData WHERE cmd_ModeName = ?"), {name}))
        return false;
    if (rows.isEmpty())
        return true;
    Prepared insert(db, QStringLiteral("INSERT INTO CMonitorData (cmd_ModeName, cmd_Name, cmd_Width, cmd_Height, "
                                       "cmd_nPort, cmd_Color, cmd_Rx, cmd_Ry, cmd_Font, cmd_UFlag, cmd_Linkage, "
                                       "cmd_LinkageFlag, cmd_ZoneName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const MonitorRow& r : rows) {
        if (!insert.exec({name, storedText(r.name), r.width, r.height, r.port, r.color.name(), positionText(r.x),
                          positionText(r.y), r.font.toString(), r.underline ? 1 : 0, r.linkage, r.linkageFlag ? 1 : 0,
                          storedText(r.zoneName)}))
            return false;
        rowWritten();
    }
    return true;
}

bool CModeStore::writePartitions(CDataBaseProject& db, const QString& name, const QList<PartitionRow>& rows)
{
    if (!run(db, QStringLiteral("DELETE FROM CPatitionData WHERE cpd_ModeName = ?"), {name}))
        return false;
    if (rows.isEmpty())
        return true;
    Prepared insert(db, QStringLiteral("INSERT INTO CPatitionData (cpd_ModeName, cpd_Item, cpd_NumIn, cpd_ListID, "
                                       "cpd_Color, cpd_Type) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const PartitionRow& r : rows) {
        if (!insert.exec({name, storedText(r.item), storedText(r.numIn), storedText(r.listId), storedText(r.color),
                          storedText(r.type)}))
            return false;
        rowWritten();
    }
    return true;
}

bool CModeStore::renameMode(const QString& oldName, const QString& newName)
{
    if (g_dbPath.isEmpty())
        return false;
    CDataBaseProject db(g_dbPath);
    bool ok = db.transaction();
    ok = ok && run(db, QStringLiteral("UPDATE CExerciseData SET ced_Name = ? WHERE ced_Name = ?"), {newName, oldName});
    ok = ok && run(db, QStringLiteral("UPDATE CSceneData SET csd_ModeName = ? WHERE csd_ModeName = ?"), {newName, oldName});
    ok = ok && run(db, QStringLiteral("UPDATE CMonitorData SET cmd_ModeName = ? WHERE cmd_ModeName = ?"), {newName, oldName});
    ok = ok && run(db, QStringLiteral("UPDATE CPatitionData SET cpd_ModeName = ? WHERE cpd_ModeName = ?"), {newName, oldName});
    return db.finish(ok);
}

bool CModeStore::deleteModes(const QStringList& names)
{
    if (g_dbPath.isEmpty())
        return false;
    CDataBaseProject db(g_dbPath);
    bool ok = db.transaction();
    const QString statements[] = {QStringLiteral("DELETE FROM CExerciseData WHERE ced_Name = ?"),
                                  QStringLiteral("DELETE FROM CSceneData WHERE csd_ModeName = ?"),
                                  QStringLiteral("DELETE FROM CMonitorData WHERE cmd_ModeName = ?"),
                                  QStringLiteral("DELETE FROM CPatitionData WHERE cpd_ModeName = ?")};
    for (const QString& statement : statements) {
        if (!ok)
            break;
        Prepared remove(db, statement);
        for (int i = 0; ok && i < names.size(); ++i)
            ok = remove.exec({names.at(i)});
    }
    if (!db.finish(ok))
        return false;
    // Compacting is housekeeping: the rows are gone whether or not it runs.
    db.m_pQuery->exec(QStringLiteral("vacuum;"));
    return true;
}

bool CModeStore::sceneRows(CDataBaseProject& db, const QString& mode, QList<SceneRow>* rows, int* skipped)
{
    int dummy = 0;
    int* bad = skipped ? skipped : &dummy;
    *bad = 0;
    rows->clear();
    FontCache fonts;
    CProjectRows q(db,
                   QStringLiteral("SELECT csd_Name, csd_Row, csd_Column, csd_nPort, csd_Color, csd_Width, csd_Height, "
                                  "csd_Rx, csd_Ry, csd_nIn, csd_Font, csd_UFlag FROM CSceneData WHERE csd_ModeName = ?"),
                   {mode});
    const int lastPort = qMin(g_nPorts, ModelTable::kPortTableSize - 1);
    std::vector<bool> ports(ModelTable::kPortTableSize);  // by port, 1 to 999
    while (q.next()) {
        SceneRow r;
        r.name = q.value(0).toString();
        if (!readInt(q, 3, &r.port) || r.port < 1 || r.port > lastPort) {
            skip(bad, "tile", mode, QStringLiteral("port %1 outside 1 to %2").arg(q.value(3).toString()).arg(lastPort));
            continue;
        }
        if (ports[r.port]) {
            skip(bad, "tile", mode, QStringLiteral("port %1 twice").arg(r.port));
            continue;
        }
        if (!readInt(q, 1, &r.rows) || !readInt(q, 2, &r.columns) || r.rows < 1 || r.columns < 1
            || qint64(r.rows) * r.columns > g_nPorts) {
            skip(bad, "tile", mode, QStringLiteral("grid %1 x %2 outside the model").arg(q.value(1).toString(), q.value(2).toString()));
            continue;
        }
        if (!readInt(q, 5, &r.width) || !readInt(q, 6, &r.height) || !sizeOk(r.width, r.height)) {
            skip(bad, "tile", mode, QStringLiteral("size of port %1").arg(r.port));
            continue;
        }
        if (!readReal(q, 7, &r.x) || !readReal(q, 8, &r.y)) {
            skip(bad, "tile", mode, QStringLiteral("position of port %1").arg(r.port));
            continue;
        }
        // The input is the routing another device may have had: the tile
        // keeps it, and the resend leaves out what this model has not.
        if (!readInt(q, 9, &r.input)) {
            qDebug() << "Modes: tile" << r.port << "of mode" << mode << "has no readable input" << q.value(9).toString();
            r.input = -1;
        }
        r.color = readColor(q, 4);
        r.font = readFont(q, 10, &fonts);
        r.underline = readFlag(q, 11);
        ports[r.port] = true;
        rows->append(r);
    }
    return q.ok();
}

bool CModeStore::zoomOf(CDataBaseProject& db, const QString& mode, int* zoom)
{
    CProjectRows q(db, QStringLiteral("SELECT ced_Scale FROM CExerciseData WHERE ced_Name = ?"), {mode});
    int level = 0;
    const bool found = q.next() && readInt(q, 0, &level);
    if (!q.ok() || !found || level < 100 || level > 300)
        return false;
    *zoom = level;
    return true;
}

bool CModeStore::monitorRows(CDataBaseProject& db, const QString& mode, QList<MonitorRow>* rows, int* skipped)
{
    int dummy = 0;
    int* bad = skipped ? skipped : &dummy;
    *bad = 0;
    rows->clear();
    FontCache fonts;
    CProjectRows q(db,
                   QStringLiteral("SELECT cmd_Width, cmd_Height, cmd_nPort, cmd_Name, cmd_Color, cmd_Rx, cmd_Ry, "
                                  "cmd_Font, cmd_UFlag, cmd_Linkage, cmd_LinkageFlag, cmd_ZoneName FROM CMonitorData "
                                  "WHERE cmd_ModeName = ?"),
                   {mode});
    std::vector<bool> ports(ModelTable::kPortTableSize);
    while (q.next()) {
        MonitorRow r;
        if (!readInt(q, 2, &r.port) || !ModelTable::isPort(r.port)) {
            skip(bad, "monitor", mode, QStringLiteral("port %1 outside 1 to 999").arg(q.value(2).toString()));
            continue;
        }
        if (ports[r.port]) {
            skip(bad, "monitor", mode, QStringLiteral("port %1 twice").arg(r.port));
            continue;
        }
        if (!readInt(q, 0, &r.width) || !readInt(q, 1, &r.height) || !sizeOk(r.width, r.height)) {
            skip(bad, "monitor", mode, QStringLiteral("size of window %1").arg(r.port));
            continue;
        }
        if (!readReal(q, 5, &r.x) || !readReal(q, 6, &r.y)) {
            skip(bad, "monitor", mode, QStringLiteral("position of window %1").arg(r.port));
            continue;
        }
        // The linked input as stored, whatever the model: the window shows
        // only an input the input tree has.
        int linkage = 0;
        if (readInt(q, 9, &linkage))
            r.linkage = linkage;
        r.name = q.value(3).toString();
        r.color = readColor(q, 4);
        r.font = readFont(q, 7, &fonts);
        r.underline = readFlag(q, 8);
        r.linkageFlag = readFlag(q, 10);
        r.zoneName = q.value(11).toString();
        ports[r.port] = true;
        rows->append(r);
    }
    return q.ok();
}

bool CModeStore::partitionRows(CDataBaseProject& db, const QString& mode, QList<PartitionRow>* rows, int* skipped,
                               QList<CPartitionStore::Row>* checked, bool* copyable)
{
    bool plain = true;
    int dummy = 0;
    int* bad = skipped ? skipped : &dummy;
    *bad = 0;
    rows->clear();
    if (checked)
        checked->clear();
    CProjectRows q(db,
                   QStringLiteral("SELECT cpd_Item, cpd_ListID, cpd_Color, cpd_NumIn, cpd_Type FROM CPatitionData "
                                  "WHERE cpd_ModeName = ? ORDER BY rowid"),
                   {mode});
    QSet<QString> names;
    while (q.next()) {
        PartitionRow r;
        QString* const columns[] = {&r.item, &r.listId, &r.color, &r.numIn, &r.type};
        for (int c = 0; c < 5; ++c) {
            bool same = true;
            const QVariant v = q.value(c, &same);
            plain = plain && same && v.userType() != QMetaType::Double && v.userType() != QMetaType::QByteArray;
            *columns[c] = v.toString();
        }
        if (r.item.isEmpty() || names.contains(r.item)) {
            skip(bad, "partition", mode, QStringLiteral("name \"%1\" empty or twice").arg(r.item));
            continue;
        }
        names.insert(r.item);
        rows->append(r);
        if (!checked)
            continue;
        // Every row is the mode's, and the registry's once applied.
        CPartitionStore::Row partition;
        QString why;
        if (!CPartitionStore::readRouting(r.listId, r.numIn, r.type, &partition, &why))
            qDebug("Mode \"%s\": partition \"%s\" is kept as stored: %s", qUtf8Printable(mode),
                   qUtf8Printable(r.item), qUtf8Printable(why));
        partition.name = r.item;
        partition.color = CStoredText::color(r.color);
        checked->append(partition);
    }
    if (copyable)
        *copyable = plain && *bad == 0;
    return q.ok();
}

namespace {

// A partition row's texts as one, in the order of the columns below.
QString joinedTexts(const CModeStore::PartitionRow& r)
{
    const QChar unit(0x1f);
    return r.item + unit + r.numIn + unit + r.listId + unit + r.color + unit + r.type;
}

// Whether storing the text would leave the stored value as it is: both
// NULL, the same text, or in an integer column the integer the text is
// written as. Anything else counts as a difference.
bool storedAs(const QVariant& stored, const QString& text, bool integerColumn)
{
    if (stored.isNull() || text.isNull())
        return stored.isNull() && text.isNull();
    if (stored.userType() == QMetaType::QString)
        return stored.toString() == text;
    return integerColumn && stored.userType() == QMetaType::LongLong && QString::number(stored.toLongLong()) == text;
}

// The partition table takes exactly the rows, on the caller's transaction.
// A table that holds them already (text for text, NULL as the empty text)
// is left alone; otherwise the leading rows that are stored as the rows
// would be (numbered 1, 2, ... as a fresh table numbers them) stay, and
// the table is written from the first that differs, so that it ends as a
// fresh table holding the rows would. copyOf, when not empty, names the
// mode whose every partition row the rows are, as read on the same
// transaction, each value a text or NULL: SQLite then copies the rows from
// the first that differs itself, with the values the row-by-row writes
// would give.
bool replaceLivePartitions(CDataBaseProject& db, const QList<CModeStore::PartitionRow>& rows,
                           const QString& copyOf = QString())
{
    int same = 0;       // leading rows stored as they would be written
    bool prefix = true;  // no difference found yet
    int live = 0;
    bool holds = true;
    {
        CProjectRows q(db, QStringLiteral("SELECT ifnull(csp_Item,'') || char(31) || ifnull(csp_NumIn,'') || char(31) || "
                                          "ifnull(csp_ListID,'') || char(31) || ifnull(csp_Color,'') || char(31) || "
                                          "ifnull(csp_Type,''), rowid, csp_Item, csp_NumIn, csp_ListID, csp_Color, "
                                          "csp_Type FROM CSaveProject ORDER BY rowid"));
        while (q.next()) {
            const int i = live++;
            if (i >= rows.size()) {
                holds = false;
                break;
            }
            const CModeStore::PartitionRow& r = rows.at(i);
            holds = holds && q.value(0).toString() == joinedTexts(r);
            prefix = prefix && q.value(1).toLongLong() == i + 1 && storedAs(q.value(2), r.item, false)
                     && storedAs(q.value(3), r.numIn, true) && storedAs(q.value(4), r.listId, false)
                     && storedAs(q.value(5), r.color, false) && storedAs(q.value(6), r.type, true);
            if (prefix)
                same = i + 1;
            if (!holds && !prefix)
                break;
        }
        if (!q.ok())
            return false;
    }
    // A table that already holds them is left alone: no write, no sync.
    if (holds && live == rows.size())
        return true;
    const auto dropFrom = [&db](int kept) {
        return kept == 0 ? CProjectRows(db, QStringLiteral("DELETE FROM CSaveProject")).exec()
                         : CProjectRows(db, QStringLiteral("DELETE FROM CSaveProject WHERE rowid > ?"), {kept}).exec();
    };
    if (!dropFrom(same))
        return false;
    if (!copyOf.isEmpty()) {
        if (!CProjectRows(db,
                          QStringLiteral("INSERT INTO CSaveProject (csp_Item, csp_ListID, csp_Color, csp_NumIn, "
                                         "csp_Type) SELECT cpd_Item, cpd_ListID, cpd_Color, cpd_NumIn, cpd_Type FROM "
                                         "CPatitionData WHERE cpd_ModeName = ? ORDER BY rowid LIMIT -1 OFFSET ?"),
                          {copyOf, same})
                 .exec())
            return false;
        CProjectRows count(db, QStringLiteral("SELECT COUNT(*) FROM CSaveProject"));
        const bool whole = count.next() && count.value(0).toInt() == rows.size();
        if (!count.ok())
            return false;
        if (whole) {
            ++s_nLiveCopies;
            return true;
        }
        // Not the rows read after all: written one by one as below.
        if (!dropFrom(same))
            return false;
    }
    Prepared insert(db, QStringLiteral("INSERT INTO CSaveProject (csp_Item, csp_ListID, csp_Color, csp_NumIn, "
                                       "csp_Type) VALUES (?, ?, ?, ?, ?)"));
    for (int i = same; i < rows.size(); ++i) {
        const CModeStore::PartitionRow& r = rows.at(i);
        if (!insert.exec({r.item, r.listId, r.color, r.numIn, r.type}))
            return false;
    }
    return true;
}

} // namespace

bool CModeStore::restorePartitions(const QString& mode, QList<CPartitionStore::Row>* checked)
{
    if (g_dbPath.isEmpty())
        return false;
    CDataBaseProject db(g_dbPath);
    QList<PartitionRow> rows;
    bool copyable = false;
    const bool ok = db.transaction() && partitionRows(db, mode, &rows, nullptr, checked, &copyable)
                    && replaceLivePartitions(db, rows, copyable ? mode : QString());
    return db.finish(ok);
}

void CModeStore::fillRecord(COutPutPort* record, const LookRow& row)
{
    record->m_nPort = row.port;
    record->m_strName = row.name;
    record->m_color = row.color;
    record->m_dWidth = row.width;
    record->m_dHeight = row.height;
    record->m_dX = row.x;
    record->m_dY = row.y;
    record->m_font = row.font;
    // The tiles of a mode mostly share one look: its format is made once
    // and shared (each record's copy detaches when it is changed).
    struct LastLook
    {
        QFont font;
        bool underline = false;
        QTextCharFormat format;
        bool made = false;
    };
    static LastLook* last = new LastLook;  // never destroyed: no font may outlive the application
    if (!last->made || last->underline != row.underline || !(last->font == row.font)
        || last->font.resolve() != row.font.resolve()) {
        QTextCharFormat format;
        format.setFont(row.font);
        format.setFontUnderline(row.underline);
        *last = {row.font, row.underline, format, true};
    }
    record->setTextFormat(new QTextCharFormat(last->format));
}

void CModeStore::fillRow(LookRow* row, const COutPutPort* record)
{
    row->name = record->m_strName;
    row->port = record->m_nPort;
    row->color = record->m_color;
    row->width = int(record->m_dWidth);
    row->height = int(record->m_dHeight);
    row->x = record->m_dX;
    row->y = record->m_dY;
    row->font = record->m_font;
    row->underline = record->m_pTextFormat && record->m_pTextFormat->fontUnderline();
}

bool CModeStore::restoreMonitors(const QString& mode)
{
    if (g_dbPath.isEmpty())
        return false;
    QList<MonitorRow> rows;
    {
        CDataBaseProject db(g_dbPath);
        if (!monitorRows(db, mode, &rows))
            return false;
    }
    restoreMonitorRows(rows);
    return true;
}

void CModeStore::restoreMonitorRows(const QList<MonitorRow>& rows)
{
    if (s_stripLinks.rebuild && s_stripLinks.rebuild(rows))
        return;
    // No strip: the records by port are the monitor model's whole content.
    CMonitorMgr* mgr = g_monitorMgr;
    QSet<CMonitorPort*> old;
    for (CMonitorPort* rec : mgr->m_portRecord)
        if (rec)
            old.insert(rec);
    for (CMonitorPort* rec : qAsConst(mgr->m_ports))
        old.remove(rec);  // a window's record belongs to its window
    // Every number goes: its linkage too, so that no link of the old records
    // reaches a new record of the same number.
    QSet<int> dropped;
    for (int port = 1; port < int(mgr->m_portRecord.size()); ++port)
        if (mgr->m_portRecord[port])
            dropped.insert(port);
    for (int port : qAsConst(mgr->m_linkage))
        dropped.insert(port);
    for (int port : qAsConst(dropped))
        mgr->forgetPort(port);
    qDeleteAll(old);
    mgr->clearTables();
    for (const MonitorRow& r : qAsConst(rows)) {
        auto* rec = new CMonitorPort(nullptr);
        fillRecord(rec, r);
        rec->m_nLinkage = r.linkage;
        rec->m_nLinkageFlag = r.linkageFlag;
        mgr->setPortRecord(rec);
        if (!r.linkageFlag || !s_stripLinks.linkPartition)
            continue;
        if (CSaveOutputProgramChild* p = g_saveOutputProgramGroup->childNamed(r.zoneName))
            s_stripLinks.linkPartition(p, r.port);
    }
}

bool CModeStore::readScene(const QString& mode, QList<SceneRow>* rows, int* zoom)
{
    int skipped = 0;
    {
        CDataBaseProject db(g_dbPath);
        if (!sceneRows(db, mode, rows, &skipped))
            return false;
        zoomOf(db, mode, zoom);
    }
    if (skipped)
        qDebug() << "Wall: mode" << mode << "loads without" << skipped << "bad tile rows";
    return true;
}

void CModeStore::resendRouting(const QList<SceneRow>& rows)
{
    QMap<int, QList<int>> outputsOfInput;
    QList<int> enabled;
    for (const SceneRow& r : rows) {
        outputsOfInput[r.input].append(r.port);
        if (!r.name.endsWith(QLatin1String("(OFF)")))
            enabled << r.port;
    }
    QList<int> covered;
    const QStringList commands =
        CMacCode::routingResendCommands(outputsOfInput, enabled, g_outPutMgr->m_nSwitchType, &covered);
    // One write per link: the device gets the commands' bytes in order.
    CLinks::oneLink([&](auto& mgr) { mgr.sendTexts59(commands); });
    if (!covered.isEmpty())
        g_outPutMgr->announceRoutingResent(covered);
}

CModeStore::ModeRead CModeStore::readMode(const QString& mode, ModeRows* rows, QString* why)
{
    const auto fail = [why](const char* key) {
        *why = uiText(QString::fromLatin1(key));
        return ModeRead::Unreadable;
    };
    *rows = ModeRows();
    if (g_dbPath.isEmpty())
        return fail("/msg_mode_db_not_open");
    CDataBaseProject db(g_dbPath);
    int badTiles = 0;
    int badWindows = 0;
    int badPartitions = 0;
    bool copyable = false;
    // One transaction: the partitions copied are the ones read.
    if (!db.transaction())
        return fail("/msg_mode_rows_unreadable");
    if (!sceneRows(db, mode, &rows->scene, &badTiles) || !monitorRows(db, mode, &rows->monitors, &badWindows)
        || !partitionRows(db, mode, &rows->partitions, &badPartitions, &rows->checkedPartitions, &copyable))
        return fail("/msg_mode_rows_unreadable");
    bool named = false;
    {
        CProjectRows q(db, QStringLiteral("SELECT COUNT(*) FROM CExerciseData WHERE ced_Name = ?"), {mode});
        named = q.next() && q.value(0).toInt() > 0;
        if (!q.ok())
            return fail("/msg_mode_rows_unreadable");
    }
    if (!zoomOf(db, mode, &rows->zoom))
        rows->zoom = 0;
    const int found = rows->scene.size() + rows->monitors.size() + rows->partitions.size();
    if (!named && found + badTiles + badWindows + badPartitions == 0)
        return fail("/msg_mode_no_rows");
    if (badTiles && rows->scene.isEmpty())
        return fail("/msg_mode_no_tiles");
    // A mode without tiles would empty the wall and be reported as applied.
    if (rows->scene.isEmpty())
        return fail("/msg_mode_no_scene_rows");
    if (badWindows && rows->monitors.isEmpty())
        return fail("/msg_mode_no_windows");
    if (badPartitions && rows->partitions.isEmpty())
        return fail("/msg_mode_no_partitions");
    const bool ok = replaceLivePartitions(db, rows->partitions, copyable ? mode : QString());
    return db.finish(ok) ? ModeRead::Read : ModeRead::NotRestored;
}
