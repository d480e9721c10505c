/*
 * Turns the partition rows of CSaveProject into Row values and writes partitions back without
 * losing stored text this model cannot use. Loading passes each row's texts through readRouting,
 * which filters outputs and type; writing takes its values from rowValues and outputsText. The
 * changing operations hand their statements as a lambda to inTransaction, which opens the database
 * and commits or rolls back. The methods share only g_dbPath and g_nPorts; the latter decides
 * which outputs count as the model's, so it must be set before rows are read.
 */
#include "project/CPartitionStore.h"

#include "project/CDataBaseProject.h"
#include "project/CModelTable.h"
#include "project/COutPutMgr.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CStoredText.h"

#include <QSqlError>
#include "project/globals.h"

#include <QVarLengthArray>
#include <QDebug>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <functional>

namespace {

const QString kInsert = QStringLiteral("INSERT INTO CSaveProject (csp_Item, csp_ListID, csp_Color) VALUES (?, ?, ?)");
const QString kDelete = QStringLiteral("DELETE FROM CSaveProject WHERE csp_Item = ?");

bool run(CDataBaseProject& db, const QString& statement, const QVariantList& values)
{
    return db.run(statement, values);
}

// The order must match the placeholders of kInsert: name, output list, colour.
QVariantList rowValues(const CSaveOutputProgramChild& child)
{
    return {child.m_strName, CPartitionStore::outputsText(child), CStoredText::colorText(child.m_color)};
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
    // A failed commit also falls through to the rollback.
    if (statements(db) && db.commit())
        return true;
    db.rollback();
    return false;
}

// A stored number: empty reads as 0; anything else must be a whole number.
bool storedNumber(const QString& text, int* value)
{
    const QChar* const from = text.constData();
    // Text of spaces alone passes too; callers start the value at 0.
    return CStoredText::number(from, from + text.size(), value) || text.trimmed().isEmpty();
}

} // namespace

namespace {

int lastModelPort()
{
    // Keeps port numbers usable as table indexes even when g_nPorts is larger: 1200 ports would
    // give 999.
    return qMin(g_nPorts, ModelTable::kPortTableSize - 1);
}

// A part of a stored list that is an output of this model.
bool modelOutput(const QChar* from, const QChar* to, int lastPort, int* out)
{
    return CStoredText::number(from, to, out) && *out >= 1 && *out <= lastPort;
}

} // namespace

bool CPartitionStore::readRouting(const QString& outputsText, const QString& inputText, const QString& typeText,
                                  Row* row, QString* why)
{
    why->clear();
    const int lastPort = lastModelPort();
    QList<int> outputs;
    QStringList ignored;
    // Indexed by port number, so it needs lastPort + 1 flags; qMax keeps the size valid if
    // g_nPorts is negative.
    QVarLengthArray<bool, ModelTable::kPortTableSize> seen(qMax(lastPort, 0) + 1);
    std::fill(seen.begin(), seen.end(), false);
    CStoredText::eachPart(outputsText, [&](const QChar* from, const QChar* to) {
        int out = 0;
        // modelOutput has to come first: it bounds the number before it indexes seen. With
        // lastPort 8, the parts 3, 3 and 9 give the output 3 and the ignored parts 3 and 9.
        if (!modelOutput(from, to, lastPort, &out) || seen[out]) {
            ignored << QString(from, int(to - from));
            return true;
        }
        seen[out] = true;
        outputs.append(out);
        return true;
    });
    if (!ignored.isEmpty())
        *why = QStringLiteral("outputs \"%1\" not outputs 1 to %2 or given twice, ignored")
                   .arg(ignored.join(QLatin1Char(',')))
                   .arg(lastPort);
    // The input is the routing another device may have had: the partition
    // keeps it, and its recall sends only an input of this model.
    int input = 0;
    // Unreadable input is only logged: it adds nothing to *why, so on its own it leaves the result
    // true.
    if (!storedNumber(inputText, &input)) {
        qDebug() << "Partitions: input" << inputText << "is no number; read as none";
        input = 0;
    }
    int type = 0;
    // Type 0 means none and is accepted beside the switch types 1 to 8; a stored 9 is noted in
    // *why and becomes 0.
    if (!storedNumber(typeText, &type)
        || (type != 0 && (type < COutPutMgr::SwitchAudioVideo || type > COutPutMgr::SwitchAll))) {
        if (!why->isEmpty())
            *why += QStringLiteral("; ");
        *why += QStringLiteral("type \"%1\" is no switch type, read as none").arg(typeText);
        type = 0;
    }
    row->outputs = outputs;
    // With lastPort 8, a stored list of 3 and 9 yields only output 3, which cannot reproduce the
    // text, so the text is kept and a later save does not drop the 9.
    row->storedOutputs = CStoredText::isPortListText(outputs, outputsText) ? QString() : outputsText;
    row->input = input;
    row->type = type;
    return why->isEmpty();
}

QStringList CPartitionStore::otherOutputs(const QString& outputsText)
{
    const int lastPort = lastModelPort();
    QStringList others;
    CStoredText::eachPart(outputsText, [&](const QChar* from, const QChar* to) {
        int out = 0;
        // Unlike readRouting, this keeps no record of outputs already met, so a repeated output of
        // this model is not reported.
        if (!modelOutput(from, to, lastPort, &out))
            others << QString(from, int(to - from));
        return true;
    });
    return others;
}

QString CPartitionStore::outputsText(const CSaveOutputProgramChild& child)
{
    // The kept text wins over m_outputs, so code that changes the outputs must also clear
    // m_strStoredOutputs, or the old list is written again.
    return child.m_strStoredOutputs.isEmpty() ? CStoredText::portListText(child.m_outputs)
                                              : child.m_strStoredOutputs;
}

bool CPartitionStore::load(QList<Row>* rows)
{
    rows->clear();
    if (g_dbPath.isEmpty())
        return false;
    CDataBaseProject db(g_dbPath);
    if (!db.m_pQuery
        || !db.m_pQuery->exec(QStringLiteral("SELECT csp_Item, csp_ListID, csp_Color, csp_NumIn, csp_Type "
                                             "FROM CSaveProject"))) {
        // Reached with a null query as well as after a failed statement; only an existing query
        // can supply an error text.
        if (db.m_pQuery)
            qWarning("Partitions: loading failed: %s", qUtf8Printable(db.m_pQuery->lastError().text()));
        return false;
    }
    QSet<QString> names;
    while (db.m_pQuery->next()) {
        Row row;
        row.name = db.m_pQuery->value(0).toString();
        // The name is the partition's key: a second row of it (a file made
        // without the key) is no second partition.
        if (names.contains(row.name)) {
            // The first row returned wins; the SELECT sets no order, so which one that is depends
            // on the database.
            qDebug() << "Partitions: a further row of" << row.name << "is skipped: the name is taken";
            continue;
        }
        QString why;
        // The value indexes follow the SELECT list, where the colour sits at 2 between the list
        // and the input. A NULL input or type arrives as empty text and reads as 0. A false result
        // is only logged, and the row is still appended.
        if (!readRouting(db.m_pQuery->value(1).toString(), db.m_pQuery->value(3).toString(),
                         db.m_pQuery->value(4).toString(), &row, &why))
            qDebug() << "Partitions: the row of" << row.name << "is kept as stored:" << why;
        row.color = CStoredText::color(db.m_pQuery->value(2).toString());
        names.insert(row.name);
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
        // Null entries are skipped. The first failing insert ends the loop, and the rollback then
        // also removes the rows inserted before it.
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
        // The old rows go first because the name is the key: the merged partition may then reuse
        // one of their names. If the insert fails, the rollback restores them.
        for (const QString& name : mergedNames)
            if (!run(db, kDelete, {name}))
                return false;
        return run(db, kInsert, rowValues(merged));
    });
}

bool CPartitionStore::rename(const QString& oldName, const QString& newName)
{
    return inTransaction([&](CDataBaseProject& db) {
        // Values bind in placeholder order, so the new name comes before the old one.
        return run(db, QStringLiteral("UPDATE CSaveProject SET csp_Item = ? WHERE csp_Item = ?"), {newName, oldName});
    });
}

bool CPartitionStore::setRouting(const QString& name, int input, int type)
{
    return inTransaction([&](CDataBaseProject& db) {
        // Touches only input and type; the stored output list and colour stay as they are.
        return run(db, QStringLiteral("UPDATE CSaveProject SET csp_NumIn = ?, csp_Type = ? WHERE csp_Item = ?"),
                   {input, type, name});
    });
}

bool CPartitionStore::clear()
{
    return inTransaction([&](CDataBaseProject& db) { return run(db, QStringLiteral("DELETE FROM CSaveProject"), {}); });
}
