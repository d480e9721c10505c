#ifndef CMODELTABLE_H
#define CMODELTABLE_H

#include <array>
#include <cstddef>

// The fixed by-number tables of the models and their bounds.
// Output, monitor and changeover tables hold 1000 entries of which 1 to 999 are
// used (entry 0 stays empty); the input table holds 1024 entries, 0 to 1023.
namespace ModelTable {

constexpr int kPortTableSize = 1000;
constexpr int kFirstPort = 1;
constexpr int kLastPort = 999;

constexpr int kInputTableSize = 1024;

// An output, monitor or changeover port (or an input in a routing table): 1 to 999.
constexpr bool isPort(int n)
{
    return n >= kFirstPort && n <= kLastPort;
}

// An index of the input table: 0 to 1023.
constexpr bool isInputIndex(int n)
{
    return n >= 0 && n < kInputTableSize;
}

// Sets every entry of the table that points at `record` to null.
template <typename T, std::size_t N>
void clearReferences(std::array<T*, N>& table, const T* record)
{
    if (!record)
        return;
    for (T*& entry : table) {
        if (entry == record)
            entry = nullptr;
    }
}

} // namespace ModelTable

#endif
