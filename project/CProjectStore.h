#ifndef CPROJECTSTORE_H
#define CPROJECTSTORE_H

// What spans the project's tables.
class CProjectStore
{
public:
    // Empties the tables the clear-project step writes anew (CInputSignal,
    // CSaveProject, CChangOver, CModelGroup, CInputSignalItem,
    // CChangOverAttribute, COutputFrames; those the file holds), in one
    // transaction on the project database (g_dbPath); false, with the tables
    // as they were, when a statement fails.
    static bool clearTables();
};

#endif
