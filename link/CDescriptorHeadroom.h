#ifndef CDESCRIPTORHEADROOM_H
#define CDESCRIPTORHEADROOM_H

// The one answer to "may a link make a descriptor now". Every new window
// takes a descriptor from the window system for its backing store, and
// without one the program waits for the window system for ever; so the
// links (a socket, the serial port), which retry on their own, never take
// the last ones: a link makes a descriptor only while at least kHeadroom
// stay free below the soft open-file limit. The windows get the rest. At
// start the program raises that limit to the hard one.
class CDescriptorHeadroom
{
public:
    static const int kHeadroom = 32;

    // Whether a link may make one descriptor now.
    static bool allowsLink();
    // The descriptors that can still be opened below the soft open-file
    // limit: 0 when none can (not even to count them).
    static int freeDescriptors();
    // Raises the soft open-file limit to the hard limit (to the system's
    // ceiling where the hard limit is above it); false when it cannot.
    static bool raiseSoftLimit();
};

#endif
