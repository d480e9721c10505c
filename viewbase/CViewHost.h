#ifndef CVIEWHOST_H
#define CVIEWHOST_H

#include <functional>

class QMainWindow;

// The window the wall and the panels stand in, as they may know it: found
// through a source the window's wiring sets (CViewWiring).
class CViewHost
{
public:
    // The program's main window; null without one.
    static QMainWindow* mainWindow();
    // An empty source: no main window.
    static void setMainWindowSource(std::function<QMainWindow*()> source);
};

#endif
