/*
 * Shares a byte limit among threads through a ticket queue. A caller of reserve() sleeps until its
 * ticket is the one served and its bytes fit; the Reservation it gets returns them through
 * release(), which wakes the waiters. The mutex guards the reserved total, both ticket counters
 * and the abandoned tickets. With a remote, reserving by reserve(), releasing and waking are
 * passed on and leave that state untouched.
 */
#include "memory_budget.h"

#include "platform/physical_memory.h"

#include <algorithm>

namespace tolvane {

uint64_t default_memory_limit() {
    constexpr uint64_t cap = uint64_t(4) << 30;
    const uint64_t physical = platform::physical_memory();
    // A size of 0 gives 1 GiB; 8 GiB gives 2 GiB, and from 16 GiB up the cap decides.
    if (physical == 0)
        return cap / 4;
    return std::min(cap, physical / 4);
}

MemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(other.budget_), bytes_(other.bytes_) {
    // Emptied, the source releases nothing when destroyed, so the bytes go back once.
    other.budget_ = nullptr;
    other.bytes_ = 0;
}

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        if (budget_ != nullptr)
            budget_->release(bytes_);
        budget_ = other.budget_;
        bytes_ = other.bytes_;
        other.budget_ = nullptr;
        other.bytes_ = 0;
    }
    return *this;
}

MemoryBudget::Reservation::~Reservation() {
    if (budget_ != nullptr)
        budget_->release(bytes_);
}

MemoryBudget::Reservation MemoryBudget::reserve(uint64_t bytes,
                                                const std::function<bool()>& give_up) {
    // Uncut, a request above the limit would never fit and would block every ticket behind it.
    bytes = std::min(bytes, limit_);
    if (remote_ != nullptr) {
        if (!remote_->reserve(bytes, give_up))
            return {};
        return {this, bytes};
    }
    std::unique_lock lock(mutex_);
    const uint64_t ticket = next_ticket_++;
    bool granted = false;
    // The mutex is held while give_up runs, so it must not call back into this budget's locking
    // methods.
    changed_.wait(lock, [&] {
        if (ticket == serving_ && reserved_ + bytes <= limit_) {
            granted = true;
            return true;
        }
        return give_up && give_up();
    });
    if (!granted) {
        // Leaving the queue: the tickets behind this one are served in its place.
        abandoned_.push_back(ticket);
        advance();
        changed_.notify_all();
        return {};
    }
    reserved_ += bytes;
    ++serving_;
    advance();
    // The next ticket may fit as well, but sleeps until told that serving_ moved.
    changed_.notify_all();
    return {this, bytes};
}

MemoryBudget::Reservation MemoryBudget::try_reserve(uint64_t bytes) {
    bytes = std::min(bytes, limit_);
    const std::lock_guard lock(mutex_);
    if (next_ticket_ != serving_ || reserved_ + bytes > limit_)
        return {};
    // A ticket taken and served at once, so that the queue's count stays whole.
    ++next_ticket_;
    ++serving_;
    reserved_ += bytes;
    return {this, bytes};
}

// Call with the mutex held. With serving_ at 4 and tickets 4 and 5 abandoned, it ends at 6.
void MemoryBudget::advance() {
    for (auto at = std::find(abandoned_.begin(), abandoned_.end(), serving_);
         at != abandoned_.end(); at = std::find(abandoned_.begin(), abandoned_.end(), serving_)) {
        abandoned_.erase(at);
        ++serving_;
    }
}

void MemoryBudget::wake_all() {
    if (remote_ != nullptr) {
        remote_->wake_all();
        return;
    }
    const std::lock_guard lock(mutex_);
    changed_.notify_all();
}

uint64_t MemoryBudget::reserved() const {
    const std::lock_guard lock(mutex_);
    return reserved_;
}

void MemoryBudget::release(uint64_t bytes) {
    if (remote_ != nullptr) {
        remote_->release(bytes);
        return;
    }
    const std::lock_guard lock(mutex_);
    reserved_ -= bytes;
    changed_.notify_all();
}

}  // namespace tolvane
