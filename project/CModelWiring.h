#ifndef CMODELWIRING_H
#define CMODELWIRING_H

#include <QCoreApplication>

// What the links take from the models, handed in once where the program is
// assembled (main, and the tests that need device reports in the models):
// every client's decoded replies go to the reply applier, the close-port
// command reads the output model's switch type, and the link title takes
// its texts from the UI texts; a link's fault (a device that stopped taking
// commands, a socket that could not be made) is told through the models'
// asker.
class CModelWiring
{
    Q_DECLARE_TR_FUNCTIONS(CModelWiring)

public:
    static void connectLinks();
    // The links on their own again: no reply sink, no switch type, no texts.
    static void disconnectLinks();
};

#endif
