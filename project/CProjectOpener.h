#ifndef CPROJECTOPENER_H
#define CPROJECTOPENER_H

#include <QString>

#include <functional>

class QObject;

// Opens the project the start dialog chose, step by step: the file checked
// and claimed, the queries to the chosen device, the model and the project
// globals, the project database and its trees, the application-wide dialogs
// and the main window.
class CProjectOpener
{
public:
    // What the operator chose: a listed device's row (its model, project and
    // client), an imported file, or nothing (the default project).
    struct Choice
    {
        QString model;
        QString project;
        QString imported;  // an imported project file, else empty
        bool row = false;  // a listed device was chosen
        bool serial = false;  // the row is a serial connection
        const QObject* client = nullptr;  // the row's client; only compared
    };

    // Opened, or why nothing was: a refusal leaves the globals and the
    // project root as they were.
    struct Result
    {
        bool opened = false;
        QString refusal;
    };

    // The model and project name of a start without a chosen connection.
    static Choice defaultChoice();

    // Runs the steps in their order. `chosen` runs once the file is claimed
    // and the globals name it, before anything is loaded: the chooser ends there.
    static Result open(const Choice& choice, const std::function<void()>& chosen = {});

    // The model's folder under the project root, made when missing; empty
    // for a model that is not one of the six.
    static QString projectFolder(const QString& model);

private:
    // The project folder and file of the choice, or the refusal.
    static QString chooseProjectFile(const Choice& choice, QString* folder, QString* path);
    static void queryDevice(const Choice& choice);
};

#endif
