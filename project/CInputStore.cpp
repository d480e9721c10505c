/*
 * Reads and writes the input tree's two database tables. Reading runs on a query passed in and
 * reports through two flags how far it got, while each writer opens its own database object on
 * g_dbPath. Writers with several statements chain them through one ok flag: the first failure
 * skips the rest, and finish receives the flag to end the transaction. Inputs refer to their group
 * by name, which is why group changes touch both tables.
 */
#include "project/CInputStore.h"

#include "project/CDataBaseProject.h"
#include "project/CModelTable.h"
#include "project/globals.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

CInputStore::Tree CInputStore::read(QSqlQuery* query)
{
    Tree tree;
    if (!query)
        return tree;
    if (!query->exec(QStringLiteral("SELECT cis_ID, cis_RootItem FROM CInputSignal"))) {
        qWarning("Input tree: reading the groups failed: %s", qUtf8Printable(query->lastError().text()));
        return tree;
    }
    // Set once the statement has run, so an empty table still counts as read, unlike a failed
    // statement or a null query.
    tree.groupsRead = true;
    while (query->next())
        tree.groups.append(query->value(1).toString());
    // Releases the result so that the same query object can run the next statement.
    query->finish();

    if (!query->exec(QStringLiteral(
            "SELECT cisi_Item, cisi_Port, cisi_RootItem FROM CInputSignalItem ORDER BY cisi_Port"))) {
        qWarning("Input tree: reading the inputs failed: %s", qUtf8Printable(query->lastError().text()));
        return tree;
    }
    tree.inputsRead = true;
    while (query->next()) {
        const QString name = query->value(0).toString();
        const QString groupName = query->value(2).toString();
        bool isNumber = false;
        // Read as 64 bits so that the range is checked before narrowing: 4294967297 is rejected
        // here, whereas cut to 32 bits it would pass as port 1.
        const qlonglong stored = query->value(1).toLongLong(&isNumber);
        if (!isNumber || stored < ModelTable::kFirstPort || stored > ModelTable::kLastPort) {
            qWarning("Input tree: input \"%s\" of group \"%s\" has the port \"%s\", not 1 to %d; skipped",
                     qUtf8Printable(name), qUtf8Printable(groupName), qUtf8Printable(query->value(1).toString()),
                     ModelTable::kLastPort);
            // One bad row costs only itself; the remaining inputs are still read and inputsRead
            // stays true.
            continue;
        }
        tree.inputs.append({name, int(stored), groupName});
    }
    query->finish();
    return tree;
}

std::function<std::optional<bool>(QSqlQuery*)> CInputStore::loaderFor(std::function<bool()> present,
                                                                       std::function<bool(const Tree&)> show)
{
    // The returned function owns both callables, so whatever they refer to must live as long as it
    // does.
    return [present = std::move(present), show = std::move(show)](QSqlQuery* query) -> std::optional<bool> {
        // Asked at each call and before any reading, so without a tree the query is left
        // untouched. No value differs from false, which is what show itself returned.
        if (!present())
            return std::nullopt;
        // The tree is handed over even when reading failed, so show has to look at the flags.
        return show(read(query));
    };
}

bool CInputStore::insertTree(const QList<Group>& groups)
{
    // Without a project path nothing is opened, and the caller gets false.
    if (g_dbPath.isEmpty())
        return false;
    CDataBaseProject db(g_dbPath);
    bool ok = db.transaction();
    // Both loops test ok, so the first failed insert ends them and no later statement runs.
    for (int i = 0; ok && i < groups.size(); ++i) {
        const Group& group = groups.at(i);
        for (int c = 0; ok && c < group.inputs.size(); ++c)
            ok = db.run(QStringLiteral("INSERT INTO CInputSignalItem (cisi_Item, cisi_Port, cisi_RootItem) "
                                       "VALUES (?, ?, ?)"),
                        {group.inputs.at(c).first, group.inputs.at(c).second, group.name});
        // The group's row follows its inputs' rows; the first group gets cis_ID 1, the second 2.
        if (ok)
            ok = db.run(QStringLiteral("INSERT INTO CInputSignal (cis_ID, cis_RootItem) VALUES (?, ?)"),
                        {i + 1, group.name});
    }
    return db.finish(ok);
}

bool CInputStore::insertGroup(const QString& name)
{
    CDataBaseProject db(g_dbPath);
    // A single statement, so it needs no explicit transaction.
    return db.run(QStringLiteral("INSERT INTO CInputSignal (cis_RootItem) VALUES (?)"), {name});
}

bool CInputStore::insertInput(const QString& name, const QString& group, int port)
{
    CDataBaseProject db(g_dbPath);
    bool ok = db.transaction();
    ok = ok
        && db.run(QStringLiteral("INSERT INTO CInputSignalItem (cisi_Item, cisi_RootItem, cisi_Port) "
                                 "VALUES (?, ?, ?)"),
                  {name, group, port});
    return db.finish(ok);
}

bool CInputStore::renameGroup(const QString& oldName, const QString& newName)
{
    CDataBaseProject db(g_dbPath);
    // Both updates share one transaction: if only the first took effect, the inputs would still
    // carry the old name and belong to no group.
    bool ok = db.transaction();
    ok = ok
        && db.run(QStringLiteral("UPDATE CInputSignal SET cis_RootItem = ? WHERE cis_RootItem = ?"),
                  {newName, oldName});
    ok = ok
        && db.run(QStringLiteral("UPDATE CInputSignalItem SET cisi_RootItem = ? WHERE cisi_RootItem = ?"),
                  {newName, oldName});
    return db.finish(ok);
}

bool CInputStore::renameInput(const QString& oldName, const QString& newName, int newPort)
{
    CDataBaseProject db(g_dbPath);
    // Matches by name alone, so inputs of that name in every group get the new name and port.
    return db.run(QStringLiteral("UPDATE CInputSignalItem SET cisi_Item = ?, cisi_Port = ? WHERE cisi_Item = ?"),
                  {newName, newPort, oldName});
}

bool CInputStore::remove(const QStringList& groups, const QStringList& inputs)
{
    CDataBaseProject db(g_dbPath);
    bool ok = db.transaction();
    for (const QString& group : groups) {
        // The && keeps a failed statement's false and skips every later one, even though the loop
        // itself runs on.
        ok = ok && db.run(QStringLiteral("DELETE FROM CInputSignal WHERE cis_RootItem = ?"), {group});
        ok = ok && db.run(QStringLiteral("DELETE FROM CInputSignalItem WHERE cisi_RootItem = ?"), {group});
    }
    for (const QString& name : inputs) {
        if (!ok)
            break;
        ok = db.run(QStringLiteral("DELETE FROM CInputSignalItem WHERE cisi_Item = ?"), {name});
    }
    return db.finish(ok);
}
