#include "project/CPartitionStore.h"

#include "project/CDataBaseProject.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CStoredText.h"

#include <QSqlError>
#include "project/globals.h"

#include <QVariant>

#include <functional>

namespace {

const QString kInsert = QStringLiteral("INSERT INTO CSaveProject (csp_Item, csp_ListID, csp_Color) VALUES (?, ?, ?)");
const QString kDelete = QStringLiteral("DELETE FROM CSaveProject WHERE csp_Item = ?");

bool run(CDataBaseProject& db, const QString& statement, const QVariantList& values)
{
    return db.run(statement, values);
}

QVariantList rowValues(const CSaveOutputProgramChild& child)
{
    return {child.m_strName, CStoredText::portListText(child.m_outputs), CStoredText::colorText(child.m_color)};
}

// One transaction around the statements: committed when they all ran,
// rolled back otherwise.
bool inTransaction(const std::function<bool(CDataBaseProject&)>& statements)
{
    if (g_dbPath.isEmpty())
        return false;
    CDataBaseProject db(g_dbPath);
    if (!db.m_pQuery || !db.isOpen() || !db.transaction())
        return false;
    if (statements(db) && db.commit())
        return true;
    db.rollback();
    return false;
}

} // namespace

bool CPartitionStore::load(QList<Row>* rows)
{
    rows->clear();
    if (g_dbPath.isEmpty())
        return false;
    CDataBaseProject db(g_dbPath);
    if (!db.m_pQuery
        || !db.m_pQuery->exec(QStringLiteral("SELECT csp_Item, csp_ListID, csp_Color, csp_NumIn, csp_Type "
                                             "FROM CSaveProject"))) {
        if (db.m_pQuery)
            qWarning("Partitions: loading failed: %s", qUtf8Printable(db.m_pQuery->lastError().text()));
        return false;
    }
    while (db.m_pQuery->next()) {
        Row row;
        row.name = db.m_pQuery->value(0).toString();
        row.outputs = CStoredText::numbers(db.m_pQuery->value(1).toString());
        row.color = CStoredText::color(db.m_pQuery->value(2).toString());
        row.input = db.m_pQuery->value(3).toString().toInt();
        row.type = db.m_pQuery->value(4).toString().toInt();
        rows->append(row);
    }
    return true;
}

bool CPartitionStore::insert(const CSaveOutputProgramChild& child)
{
    return inTransaction([&](CDataBaseProject& db) { return run(db, kInsert, rowValues(child)); });
}

bool CPartitionStore::insertAll(const QList<CSaveOutputProgramChild*>& children)
{
    return inTransaction([&](CDataBaseProject& db) {
        for (const CSaveOutputProgramChild* child : children)
            if (child && !run(db, kInsert, rowValues(*child)))
                return false;
        return true;
    });
}

bool CPartitionStore::remove(const QStringList& names)
{
    return inTransaction([&](CDataBaseProject& db) {
        for (const QString& name : names)
            if (!run(db, kDelete, {name}))
                return false;
        return true;
    });
}

bool CPartitionStore::merge(const QStringList& mergedNames, const CSaveOutputProgramChild& merged)
{
    return inTransaction([&](CDataBaseProject& db) {
        for (const QString& name : mergedNames)
            if (!run(db, kDelete, {name}))
                return false;
        return run(db, kInsert, rowValues(merged));
    });
}

bool CPartitionStore::rename(const QString& oldName, const QString& newName)
{
    return inTransaction([&](CDataBaseProject& db) {
        return run(db, QStringLiteral("UPDATE CSaveProject SET csp_Item = ? WHERE csp_Item = ?"), {newName, oldName});
    });
}

bool CPartitionStore::setRouting(const QString& name, int input, int type)
{
    return inTransaction([&](CDataBaseProject& db) {
        return run(db, QStringLiteral("UPDATE CSaveProject SET csp_NumIn = ?, csp_Type = ? WHERE csp_Item = ?"),
                   {input, type, name});
    });
}

bool CPartitionStore::setColor(const QString& name, const QColor& color)
{
    return inTransaction([&](CDataBaseProject& db) {
        return run(db, QStringLiteral("UPDATE CSaveProject SET csp_Color = ? WHERE csp_Item = ?"),
                   {CStoredText::colorText(color), name});
    });
}

bool CPartitionStore::clear()
{
    return inTransaction([&](CDataBaseProject& db) { return run(db, QStringLiteral("DELETE FROM CSaveProject"), {}); });
}
