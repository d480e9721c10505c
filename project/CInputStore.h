#ifndef CINPUTSTORE_H
#define CINPUTSTORE_H

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSqlQuery;

// The input tree's rows: the groups in CInputSignal (cis_ID, cis_RootItem)
// and the inputs in CInputSignalItem (cisi_Item, cisi_Port, cisi_RootItem,
// the group's name). Every value is a bound parameter. Each writer is one use
// of the project database (g_dbPath); those of several rows run in one
// transaction, so a false result means the tables are as they were.
class CInputStore
{
public:
    struct Input
    {
        QString name;
        int port = 0;
        QString group;
    };
    // What the project file holds of the tree.
    struct Tree
    {
        bool groupsRead = false;  // false: the groups' statement failed, nothing else was read
        QStringList groups;       // in the order the table returns them
        bool inputsRead = false;  // false: the inputs' statement failed
        // By ascending port; an input whose port is not 1 to 999 is skipped
        // with a debug line.
        QList<Input> inputs;
    };
    // Reads the tree through the start dialog's query.
    static Tree read(QSqlQuery* query);
    // How the start dialog's load reaches the input tree
    // (CDataBaseProject::setInputTreeLoader): while there is a tree to show
    // it (present), reads the tree through the query and returns what show
    // returns; no value otherwise.
    static std::function<std::optional<bool>(QSqlQuery*)> loaderFor(std::function<bool()> present,
                                                                     std::function<bool(const Tree&)> show);

    // A group and its inputs (name and port), as a new tree stores them.
    struct Group
    {
        QString name;
        QList<QPair<QString, int>> inputs;
    };
    // Inserts every group (cis_ID 1, 2, ...) and input as new rows.
    static bool insertTree(const QList<Group>& groups);
    // A new group; its cis_ID is the table's choice.
    static bool insertGroup(const QString& name);
    static bool insertInput(const QString& name, const QString& group, int port);
    // Renames a group and moves its inputs' rows with it.
    static bool renameGroup(const QString& oldName, const QString& newName);
    // Renames the inputs of the name and gives them the port.
    static bool renameInput(const QString& oldName, const QString& newName, int newPort);
    // Deletes the rows of the groups with their inputs', then the inputs of
    // the names.
    static bool remove(const QStringList& groups, const QStringList& inputs);
};

#endif
