#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace tolvane {

// A quarter of the machine's physical memory, at most 4 GiB: room for a run beside everything
// else the user has open.
uint64_t default_memory_limit();

// The memory a run may give its conversions at once. Each lane reserves its file's estimate before
// decoding and gives it back when done, so files that together exceed the limit never run side by
// side; a file that fits alone waits for the others. Reservations are granted in the order they
// were asked for, so a large file is not overtaken forever by small ones.
class MemoryBudget {
  public:
    // Where the memory is granted by a budget in another process (a worker process of a run,
    // whose run holds the one budget of all its lanes): reserve, release and wake_all go there.
    class Remote {
      public:
        virtual ~Remote() = default;
        // Whether `bytes` were granted; false once `give_up` answered true.
        virtual bool reserve(uint64_t bytes, const std::function<bool()>& give_up) = 0;
        virtual void release(uint64_t bytes) = 0;
        virtual void wake_all() = 0;
    };

    explicit MemoryBudget(uint64_t limit, Remote* remote = nullptr)
        : limit_(limit), remote_(remote) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    uint64_t limit() const { return limit_; }

    // Holds part of the budget until destroyed.
    class Reservation {
      public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        ~Reservation();
        uint64_t bytes() const { return bytes_; }
        // Granted, rather than given up on.
        bool held() const { return budget_ != nullptr; }

      private:
        friend class MemoryBudget;
        Reservation(MemoryBudget* budget, uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        MemoryBudget* budget_ = nullptr;
        uint64_t bytes_ = 0;
    };

    // Waits until `bytes` (at most the limit) fit beside what is reserved. Returns an empty
    // reservation, without waiting further, once `give_up` answers true; it is asked whenever the
    // budget changes and after wake_all().
    Reservation reserve(uint64_t bytes, const std::function<bool()>& give_up = {});

    // The bytes at once, when they fit and no one waits before them; else an empty reservation,
    // and no place taken in the queue. Not for a remote budget.
    Reservation try_reserve(uint64_t bytes);
    // Makes every waiting reserve() ask its give_up again (for a run being stopped).
    void wake_all();

    uint64_t reserved() const;

  private:
    void release(uint64_t bytes);
    void advance();  // skips the tickets of callers that gave up

    const uint64_t limit_;
    Remote* const remote_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t reserved_ = 0;
    uint64_t next_ticket_ = 0;
    uint64_t serving_ = 0;
    std::vector<uint64_t> abandoned_;
};

}  // namespace tolvane
