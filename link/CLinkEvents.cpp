/*
 * Creates the shared event object on the first instance() call.
 */
#include "link/CLinkEvents.h"

CLinkEvents* CLinkEvents::instance()
{
    static CLinkEvents events;
    return &events;
}
