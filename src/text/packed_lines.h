// An ordered list of text lines kept in one buffer: for the many short lines of a report,
// their bytes and one offset each instead of a string object and a heap block per line.
// A list holds at most 4 GiB of bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace quarnel {

class PackedLines {
 public:
  // Walks the lines in order, each a view into the buffer (valid until the next change).
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    std::string_view operator*() const { return (*lines_)[index_]; }
    std::string_view operator[](difference_type n) const { return (*lines_)[index_ + n]; }
    const_iterator& operator++() { return ++index_, *this; }
    const_iterator operator++(int) { return {lines_, index_++}; }
    const_iterator& operator--() { return --index_, *this; }
    const_iterator operator--(int) { return {lines_, index_--}; }
    const_iterator& operator+=(difference_type n) { return index_ += n, *this; }
    const_iterator& operator-=(difference_type n) { return index_ -= n, *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.index_ == b.index_;
    }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
      return a.index_ <=> b.index_;
    }

   private:
    friend class PackedLines;
    const_iterator(const PackedLines* lines, std::size_t index) : lines_(lines), index_(index) {}
    const PackedLines* lines_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;
  using size_type = std::size_t;

  PackedLines() = default;
  PackedLines(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) push_back(line);
  }
  explicit PackedLines(const TextLines& lines) {
    for (const std::string& line : lines) push_back(line);
  }

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  std::string_view back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // All lines one after another, without anything between them.
  std::string_view bytes() const { return bytes_; }

  // Makes room for this many more lines of this many bytes in all. Room that is never
  // written to takes no memory of the machine (the system gives pages as they are first
  // touched), so an upper bound is a fair guess.
  void reserve(std::size_t lines, std::size_t bytes) {
    ends_.reserve(ends_.size() + lines);
    bytes_.reserve(bytes_.size() + bytes);
  }

  // Throws std::length_error (the list as it was) when the bytes would pass 4 GiB.
  void push_back(std::string_view line) {
    if (line.size() > kMaxBytes - bytes_.size()) throw std::length_error("line list past 4 GiB");
    bytes_.append(line);
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  }

  // Appends every line of `other`, in order.
  // Throws std::length_error (the list as it was) when the bytes would pass 4 GiB.
  void Append(const PackedLines& other) {
    if (other.bytes_.size() > kMaxBytes - bytes_.size()) {
      throw std::length_error("line list past 4 GiB");
    }
    const auto shift = static_cast<std::uint32_t>(bytes_.size());
    bytes_.append(other.bytes_);
    for (const std::uint32_t end : other.ends_) ends_.push_back(shift + end);
  }

  // Appends the line that build(text) appends to `text` (the buffer) when it returns true;
  // when it returns false whatever it appended is taken back and no line is added. Throws
  // std::length_error (the list as it was) when the bytes would pass 4 GiB.
  template <typename Build>
  bool AppendBuilt(Build&& build) {
    const std::size_t start = bytes_.size();
    const bool built = build(bytes_);
    if (!built || bytes_.size() > kMaxBytes) {
      bytes_.resize(start);
      if (built) throw std::length_error("line list past 4 GiB");
      return false;
    }
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    return true;
  }

  // Reorders the lines from `first` on so that the line at `middle` comes first, as
  // std::rotate would, in place: the lines before `first` stay, and no more memory than the
  // shorter of the two parts is taken on the way. first <= middle <= size().
  void Rotate(std::size_t first, std::size_t middle) {
    if (first >= middle || middle >= size()) return;
    const std::size_t b0 = first == 0 ? 0 : ends_[first - 1];
    const std::size_t bm = ends_[middle - 1];
    const std::size_t be = bytes_.size();
    // The bytes: the shorter part is kept aside while the longer one moves over.
    char* const base = bytes_.data();
    if (bm - b0 <= be - bm) {
      const std::string front(base + b0, bm - b0);
      std::memmove(base + b0, base + bm, be - bm);
      std::memcpy(base + b0 + (be - bm), front.data(), front.size());
    } else {
      const std::string back(base + bm, be - bm);
      std::memmove(base + b0 + (be - bm), base + b0, bm - b0);
      std::memcpy(base + b0, back.data(), back.size());
    }
    // The ends: the lines that come first end earlier by the length of the part that went
    // back, and the others later by the length of the part that came forward.
    std::rotate(ends_.begin() + static_cast<std::ptrdiff_t>(first),
                ends_.begin() + static_cast<std::ptrdiff_t>(middle), ends_.end());
    const std::size_t forward = size() - middle;
    for (std::size_t i = first; i < size(); ++i) {
      if (i < first + forward) {
        ends_[i] -= static_cast<std::uint32_t>(bm - b0);
      } else {
        ends_[i] += static_cast<std::uint32_t>(be - bm);
      }
    }
  }

  // Keeps the first `lines` lines (all when there are fewer) and drops the others.
  void Truncate(std::size_t lines) {
    if (lines >= size()) return;
    ends_.resize(lines);
    bytes_.resize(lines == 0 ? 0 : ends_.back());
  }

  void clear() {
    bytes_.clear();
    ends_.clear();
  }

  // The lines as separate strings.
  TextLines ToLines() const { return TextLines(begin(), end()); }

  friend bool operator==(const PackedLines& a, const PackedLines& b) {
    return a.ends_ == b.ends_ && a.bytes_ == b.bytes_;
  }
  friend bool operator==(const PackedLines& a, const TextLines& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 private:
  static constexpr std::size_t kMaxBytes = 0xFFFFFFFF;
  std::string bytes_;
  std::vector<std::uint32_t> ends_;  // where each line ends in bytes_
};

}  // namespace quarnel
