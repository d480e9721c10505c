/*
 * Parks spare descriptors in static slots, where -1 means empty; take() refills only empty ones.
 */
#include "project/CDescriptorReserve.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// A fifth slot would start as 0, which release() would close as standard input.
static_assert(CDescriptorReserve::kCount == 4, "every slot starts empty");
int s_fds[CDescriptorReserve::kCount] = {-1, -1, -1, -1};
bool s_wanted = false;

} // namespace

void CDescriptorReserve::take()
{
    s_wanted = true;
    for (int& fd : s_fds)
        if (fd < 0)
            fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void CDescriptorReserve::release()
{
    for (int& fd : s_fds) {
        if (fd >= 0)
            ::close(fd);
        // Keeps a second release() from closing a reused number.
        fd = -1;
    }
}

int CDescriptorReserve::held()
{
    int n = 0;
    for (int fd : s_fds)
        n += fd >= 0;
    return n;
}

CDescriptorReserve::Lend::~Lend()
{
    if (s_wanted)
        take();
}
