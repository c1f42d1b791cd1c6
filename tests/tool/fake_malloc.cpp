#include "fake_malloc.h"

#include <cstdlib>

extern "C" void* __real_malloc(std::size_t size);
extern "C" void __real_free(void* block);

namespace fake {

namespace {

// The list's room is reserved once, so recording inside malloc never grows it.
std::vector<Allocation>& records() {
    static std::vector<Allocation>* list = [] {
        auto* created = new std::vector<Allocation>();
        created->reserve(1024);
        return created;
    }();
    return *list;
}

int allocations_until_failure = 0;  // 0: none armed

}  // namespace

void reset_malloc() {
    records().clear();
    allocations_until_failure = 0;
}

void fail_allocation(int nth) { allocations_until_failure = nth; }

const std::vector<Allocation>& allocations() { return records(); }

std::size_t blocks_held() {
    std::size_t held = 0;
    for (const Allocation& allocation : records())
        if (allocation.block != nullptr && !allocation.freed) ++held;
    return held;
}

}  // namespace fake

extern "C" void* __wrap_malloc(std::size_t size) {
    void* block = nullptr;
    if (fake::allocations_until_failure > 0 && --fake::allocations_until_failure == 0) block = nullptr;
    else block = __real_malloc(size);
    auto& records = fake::records();
    if (records.size() < records.capacity()) records.push_back({size, block, false});
    return block;
}

extern "C" void __wrap_free(void* block) {
    if (block != nullptr) {
        // The latest live record of this block: the allocator may hand an address out again.
        auto& records = fake::records();
        for (auto record = records.rbegin(); record != records.rend(); ++record) {
            if (record->block == block && !record->freed) {
                record->freed = true;
                break;
            }
        }
    }
    __real_free(block);
}
