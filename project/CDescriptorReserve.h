#ifndef CDESCRIPTORRESERVE_H
#define CDESCRIPTORRESERVE_H

// A few file descriptors held on /dev/null for the moment the program has
// no other left (it is at its open-file limit): a new window needs one for
// its backing store, and without one the window system waits for ever.
// Whoever is about to make a window lends them out (Lend) and takes them
// back after; the program takes them once at start.
class CDescriptorReserve
{
public:
    static const int kCount = 4;

    // Opens what is missing of the reserve; takes what it can.
    static void take();
    // Closes the reserve.
    static void release();
    static int held();

    // The reserve is free while it lives and taken again at its end (once
    // take() was called at all).
    class Lend
    {
    public:
        Lend() { release(); }
        ~Lend();
        Lend(const Lend&) = delete;
        Lend& operator=(const Lend&) = delete;
    };
};

#endif
