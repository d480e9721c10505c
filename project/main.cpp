#include "CMacCode.h"
#include "globals.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    initLanguage();
    initProjectDir();
    registerMacCodes();

    // No window exists yet to open a project in: leave as a start that was not accepted.
    return 1;
}
