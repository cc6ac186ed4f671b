#include "platform/sparse_memory.h"

#include <windows.h>

#include <mutex>
#include <vector>

namespace tolvane::platform {
namespace {

// Windows gives memory in two steps: address space reserved, then pages committed, which counts
// them against all the memory the system can hand out. Only the pages written are committed up
// front; a page first touched elsewhere (a reader looking where no block was copied) faults, and
// this handler commits it, zeroed, before the reader goes on: the area reads as zeros everywhere,
// as a mapping without reserved swap does on POSIX systems.
struct Area {
    std::uintptr_t start;
    std::uintptr_t end;
};

SRWLOCK g_lock = SRWLOCK_INIT;
std::vector<Area> g_areas;

std::uintptr_t page_size() {
    static const std::uintptr_t size = [] {
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        return std::uintptr_t(info.dwPageSize);
    }();
    return size;
}

LONG CALLBACK commit_on_first_touch(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const std::uintptr_t at = record->ExceptionInformation[1];
    bool ours = false;
    ::AcquireSRWLockShared(&g_lock);
    for (const Area& area : g_areas)
        ours = ours || (at >= area.start && at < area.end);
    ::ReleaseSRWLockShared(&g_lock);
    if (!ours)
        return EXCEPTION_CONTINUE_SEARCH;
    void* page = reinterpret_cast<void*>(at & ~(page_size() - 1));
    if (::VirtualAlloc(page, page_size(), MEM_COMMIT, PAGE_READWRITE) == nullptr)
        return EXCEPTION_CONTINUE_SEARCH;
    return EXCEPTION_CONTINUE_EXECUTION;
}

void watch(std::uint8_t* data, std::uint64_t size) {
    static std::once_flag once;
    std::call_once(once, [] { ::AddVectoredExceptionHandler(1, commit_on_first_touch); });
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
    ::AcquireSRWLockExclusive(&g_lock);
    g_areas.push_back({start, start + std::uintptr_t(size)});
    ::ReleaseSRWLockExclusive(&g_lock);
}

void forget(std::uint8_t* data) {
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
    ::AcquireSRWLockExclusive(&g_lock);
    std::erase_if(g_areas, [&](const Area& area) { return area.start == start; });
    ::ReleaseSRWLockExclusive(&g_lock);
}

}  // namespace

SparseMemory::SparseMemory(std::uint64_t size) : size_(size) {
    if (size == 0)
        return;
    void* area = size <= SIZE_MAX
                     ? ::VirtualAlloc(nullptr, SIZE_T(size), MEM_RESERVE, PAGE_READWRITE)
                     : nullptr;
    if (area == nullptr) {
        error_ = size <= SIZE_MAX ? int(::GetLastError()) : ERROR_NOT_ENOUGH_MEMORY;
        size_ = 0;
        return;
    }
    data_ = static_cast<std::uint8_t*>(area);
    watch(data_, size_);
}

SparseMemory::~SparseMemory() {
    if (data_ == nullptr)
        return;
    forget(data_);
    ::VirtualFree(data_, 0, MEM_RELEASE);
}

int SparseMemory::make_writable(std::uint64_t offset, std::uint64_t length) {
    if (length == 0)
        return 0;
    if (::VirtualAlloc(data_ + offset, SIZE_T(length), MEM_COMMIT, PAGE_READWRITE) == nullptr)
        return int(::GetLastError());
    return 0;
}

}  // namespace tolvane::platform
