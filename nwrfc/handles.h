// Handles: numbers the library hands out and looks up, never addresses, so
// a stale or made-up handle is found to be invalid instead of being read,
// and a handle once closed never names a later record.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace nwrfc_standin {

// Unique for the life of the process; aligned like a record's address.
inline std::uintptr_t NewHandleNumber() {
  static std::atomic<std::uintptr_t> next{0x10000};
  return next.fetch_add(16);
}

template <typename Record>
class Registry {
 public:
  std::uintptr_t Add(std::shared_ptr<Record> record) {
    const std::uintptr_t number = NewHandleNumber();
    AddAs(number, std::move(record));
    return number;
  }
  void AddAs(std::uintptr_t number, std::shared_ptr<Record> record) {
    const std::lock_guard<std::mutex> lock(lock_);
    records_[number] = std::move(record);
  }
  std::shared_ptr<Record> Find(std::uintptr_t number) {
    const std::lock_guard<std::mutex> lock(lock_);
    const auto found = records_.find(number);
    return found != records_.end() ? found->second : nullptr;
  }
  std::shared_ptr<Record> Remove(std::uintptr_t number) {
    const std::lock_guard<std::mutex> lock(lock_);
    const auto found = records_.find(number);
    if (found == records_.end()) return nullptr;
    std::shared_ptr<Record> record = std::move(found->second);
    records_.erase(found);
    return record;
  }

 private:
  std::mutex lock_;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Record>> records_;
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
