// Indirect<T>: a value held on the heap with value semantics (copy copies the
// value, == compares values). T may be incomplete where an Indirect<T> is
// declared, copied or destroyed; it must be complete only where an Indirect is
// made from a T. That lets a type hold a member whose type is defined in a
// header that itself depends on the holder (FieldType holds an
// EnrichmentConfig, which in turn names field types).
#pragma once

#include <concepts>
#include <memory>
#include <utility>

namespace korvell::model {

template <typename T>
class Indirect {
 public:
  explicit Indirect(T value) : ops_(&ops_for<T>), ptr_(new T(std::move(value))) {
    static_assert(std::equality_comparable<T>, "Indirect compares values: T needs operator==");
  }

  Indirect(const Indirect& o) : ops_(o.ops_), ptr_(o.ptr_ ? ops_->clone(o.ptr_) : nullptr) {}
  Indirect(Indirect&& o) noexcept : ops_(o.ops_), ptr_(std::exchange(o.ptr_, nullptr)) {}
  Indirect& operator=(const Indirect& o) {
    if (this != &o) {
      Indirect copy(o);
      swap(copy);
    }
    return *this;
  }
  Indirect& operator=(Indirect&& o) noexcept {
    Indirect moved(std::move(o));
    swap(moved);
    return *this;
  }
  ~Indirect() {
    if (ptr_) ops_->destroy(ptr_);
  }

  // REQUIRES: not moved from.
  const T& operator*() const { return *ptr_; }
  T& operator*() { return *ptr_; }
  const T* operator->() const { return ptr_; }
  T* operator->() { return ptr_; }
  const T& get() const { return *ptr_; }

  friend bool operator==(const Indirect& a, const Indirect& b) {
    if (a.ptr_ == b.ptr_) return true;
    if (!a.ptr_ || !b.ptr_) return false;
    return a.ops_->equal(a.ptr_, b.ptr_);
  }

  void swap(Indirect& o) noexcept {
    std::swap(ops_, o.ops_);
    std::swap(ptr_, o.ptr_);
  }

 private:
  struct Ops {
    T* (*clone)(const T*);
    void (*destroy)(T*);
    bool (*equal)(const T*, const T*);
  };

  template <typename U>
  static constexpr Ops ops_for = {
      [](const U* p) { return new U(*p); },
      [](U* p) { delete p; },
      [](const U* a, const U* b) { return *a == *b; },
  };

  const Ops* ops_;
  T* ptr_;
};

}  // namespace korvell::model
