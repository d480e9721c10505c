#include "link/CDescriptorHeadroom.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/resource.h>

namespace {

// The most descriptors a process may have (fs.nr_open): the highest soft
// limit the kernel takes.
rlim_t systemCeiling()
{
    rlim_t ceiling = 1024 * 1024;
    if (FILE* f = std::fopen("/proc/sys/fs/nr_open", "re")) {
        unsigned long value = 0;
        if (std::fscanf(f, "%lu", &value) == 1 && value > 0)
            ceiling = rlim_t(value);
        std::fclose(f);
    }
    return ceiling;
}

} // namespace

bool CDescriptorHeadroom::allowsLink()
{
    return freeDescriptors() >= kHeadroom;
}

int CDescriptorHeadroom::freeDescriptors()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return INT_MAX;
    const long long soft = limit.rlim_cur == RLIM_INFINITY ? LLONG_MAX : (long long)limit.rlim_cur;
    // Counting needs a descriptor itself: where none is left, none is free.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return errno == EMFILE || errno == ENFILE ? 0 : INT_MAX;
    const int own = ::dirfd(dir);
    long long taken = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const long long fd = std::strtoll(entry->d_name, nullptr, 10);
        // Numbers at or above the limit (opened before it was lowered) take
        // none of the numbers below it.
        if (fd != own && fd < soft)
            ++taken;
    }
    ::closedir(dir);
    // The directory's own descriptor is free again now.
    const long long free = soft - taken;
    return free <= 0 ? 0 : free >= INT_MAX ? INT_MAX : int(free);
}

bool CDescriptorHeadroom::raiseSoftLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    // The kernel refuses a soft limit beyond its ceiling, whatever the hard one.
    const rlim_t ceiling = systemCeiling();
    const rlim_t target = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > ceiling ? ceiling : limit.rlim_max;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= target)
        return true;
    limit.rlim_cur = target;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}
