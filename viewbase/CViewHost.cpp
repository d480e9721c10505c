/*
 * Keeps one replaceable function that finds the main window, and calls it afresh on each request.
 */
#include "viewbase/CViewHost.h"

namespace {

std::function<QMainWindow*()>& source()
{
    static std::function<QMainWindow*()> find;
    return find;
}

} // namespace

QMainWindow* CViewHost::mainWindow()
{
    return source() ? source()() : nullptr;
}

void CViewHost::setMainWindowSource(std::function<QMainWindow*()> find)
{
    source() = std::move(find);
}
