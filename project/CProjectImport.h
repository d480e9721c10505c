#ifndef CPROJECTIMPORT_H
#define CPROJECTIMPORT_H

#include <QString>

class QWidget;

// A project file picked for import: checked as an opener checks it (its
// lock, the files beside it, its soundness) and read read-only, for its
// model alone.
class CProjectImport
{
public:
    // Reads the model a project file records, opening it read-only on a
    // connection of its own (a save a crash left unfinished is rolled back
    // first, CDataBaseProject::probe). False, with the reason, when the file
    // is no readable project file (also when damaged, held by another
    // program, open in another copy of this one, or beside a file SQLite
    // keeps that is no plain file).
    // A file without a model row gives an empty model;
    // one whose model table cannot be read gives *recorded false.
    static bool readModel(const QString& path, QString* model, QString* problem, bool* recorded = nullptr);

    struct Imported
    {
        QString path;      // the picked file
        QString folder;    // its folder with "/" at the end
        QString baseName;  // the project name
        QString model;     // one of the six, or empty when the file records none
        bool recorded = true;  // false: the file has no readable model table

        // The file, while the project field still names it; else empty.
        QString fileWhileNamed(const QString& projectName) const;
    };
    // Where the file dialog of an import starts: the model's folder, or the
    // project root for no model or a folder not made yet.
    static QString importFolder(const QString& model);
    // Asks for a project file, starting in importFolder(shownModel), and checks
    // it; false when cancelled or refused (the operator has been told why).
    static bool pick(QWidget* parent, const QString& shownModel, Imported* project);
};

#endif
