// A value behind an exclusive borrow: one borrower at a time, and a second
// simultaneous borrow is a programming error that stops the process (it would
// otherwise corrupt state shared by two storage operations).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace korvell::storage {

template <typename T>
class ExclusiveCell {
 public:
  class Borrow {
   public:
    explicit Borrow(ExclusiveCell& cell) : cell_(&cell) {
      if (cell_->borrowed_) {
        std::fputs("korvell: value borrowed twice at once\n", stderr);
        std::abort();
      }
      cell_->borrowed_ = true;
    }
    Borrow(Borrow&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    Borrow& operator=(Borrow&&) = delete;
    ~Borrow() {
      if (cell_ != nullptr) cell_->borrowed_ = false;
    }
    T& operator*() { return cell_->value_; }
    T* operator->() { return &cell_->value_; }

   private:
    ExclusiveCell* cell_;
  };

  ExclusiveCell() = default;
  explicit ExclusiveCell(T value) : value_(std::move(value)) {}
  Borrow borrow() { return Borrow(*this); }
  bool is_borrowed() const { return borrowed_; }

 private:
  T value_{};
  bool borrowed_ = false;
};

}  // namespace korvell::storage
