// Handles: numbers the library hands out and looks up, never addresses, so
// a stale or made-up handle is found to be invalid instead of being read,
// and a handle once closed never names a later record.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace nwrfc_standin {

// Unique for the life of the process; aligned like a record's address.
inline std::uintptr_t NewHandleNumber() {
  static std::atomic<std::uintptr_t> next{0x10000};
  return next.fetch_add(16);
}

// A lock for the registries' few map operations: a caller makes one lookup
// per field it sets or gets, nearly always from one thread, so the lock is
// as light as it can be; a thread that finds it taken yields until it is free.
class SpinLock {
 public:
  void lock() {
    while (taken_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  bool try_lock() { return !taken_.test_and_set(std::memory_order_acquire); }
  void unlock() { taken_.clear(std::memory_order_release); }

 private:
  std::atomic_flag taken_ = ATOMIC_FLAG_INIT;
};

template <typename Record>
class Registry {
 public:
  std::uintptr_t Add(std::shared_ptr<Record> record) {
    const std::uintptr_t number = NewHandleNumber();
    const std::lock_guard<SpinLock> lock(lock_);
    Forget(number);
    records_[number] = std::move(record);
    return number;
  }
  void AddAs(std::uintptr_t number, std::shared_ptr<Record> record) {
    const std::lock_guard<SpinLock> lock(lock_);
    Forget(number);
    records_[number] = std::move(record);
  }
  // Made in its caller's code: a caller makes one lookup per field it sets or gets.
  __attribute__((always_inline)) std::shared_ptr<Record> Find(std::uintptr_t number) {
    const std::lock_guard<SpinLock> lock(lock_);
    // A caller mostly asks for the handle it asked for last (a table's
    // fields row by row): that one is at hand without a search.
    if (number == last_number_ && last_) return last_;
    const auto found = records_.find(number);
    if (found == records_.end()) return nullptr;
    last_number_ = number;
    last_ = found->second;
    return last_;
  }
  // The record itself, without a share of it: for a caller that knows the
  // record outlives its use (see Containers() for the data containers).
  __attribute__((always_inline)) Record* Peek(std::uintptr_t number) {
    const std::lock_guard<SpinLock> lock(lock_);
    if (number == last_number_ && last_) return last_.get();
    const auto found = records_.find(number);
    if (found == records_.end()) return nullptr;
    last_number_ = number;
    last_ = found->second;
    return last_.get();
  }
  // As Peek for the handle asked for last, and null for any other or while
  // another thread holds the registry (Peek then answers): no call, no
  // wait, so a caller's short way needs nothing saved for one.
  __attribute__((always_inline)) Record* PeekLast(std::uintptr_t number) {
    if (!lock_.try_lock()) return nullptr;
    Record* const record = number == last_number_ ? last_.get() : nullptr;
    lock_.unlock();
    return record;
  }
  std::shared_ptr<Record> Remove(std::uintptr_t number) {
    const std::lock_guard<SpinLock> lock(lock_);
    Forget(number);
    const auto found = records_.find(number);
    if (found == records_.end()) return nullptr;
    std::shared_ptr<Record> record = std::move(found->second);
    records_.erase(found);
    return record;
  }

 private:
  void Forget(std::uintptr_t number) {
    if (number == last_number_) last_.reset();
  }

  SpinLock lock_;
  std::map<std::uintptr_t, std::shared_ptr<Record>> records_;
  std::uintptr_t last_number_ = 0;
  std::shared_ptr<Record> last_;  // the record of last_number_, while registered
};

template <typename Handle>
std::uintptr_t NumberOf(Handle handle) {
  return reinterpret_cast<std::uintptr_t>(handle);
}

template <typename Handle>
Handle HandleOf(std::uintptr_t number) {
  return reinterpret_cast<Handle>(number);
}

}  // namespace nwrfc_standin
