// malloc and free of the tool's own objects, wrapped at link time (-Wl,--wrap=malloc,--wrap=free):
// they pass through to the C library, but a test can make a chosen allocation fail and see which
// blocks were asked for and which are still held. The standard library's operator new is not wrapped.
#pragma once

#include <cstddef>
#include <vector>

namespace fake {

struct Allocation {
    std::size_t size;  // the size asked for
    void* block;       // what malloc gave: null when it failed
    bool freed;
};

// Forgets the allocations recorded so far and disarms any failure.
void reset_malloc();

// Makes the nth malloc from now (1 is the next one) return null.
void fail_allocation(int nth);

// Every malloc since the last reset, in order.
const std::vector<Allocation>& allocations();

// How many blocks malloc gave since the last reset and free has not taken back.
std::size_t blocks_held();

}  // namespace fake
