// The match list of a search: (position, length) pairs in blocks of a fixed
// size, so that it grows without moving what it holds (about 8 bytes a match
// at any moment) and still reads any entry in constant time.
// Not std::deque: its block size is the library's choice (libstdc++: 512
// bytes, 64 matches), so a list of millions of matches would cost a block
// pointer and an allocation per 64 entries, and a failed growth or a swap
// would not be as plainly noexcept-or-unchanged as the one here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace gleaner {

// One match: 1-based position of its first byte, and its length.
struct TMatchPos {
  std::int32_t position = 1;
  std::int32_t length = 0;
  friend bool operator==(const TMatchPos&, const TMatchPos&) = default;
};

class TMatchList {
  static constexpr std::size_t kBlockShift = 12;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockShift;  // entries

 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = TMatchPos;
    using difference_type = std::ptrdiff_t;
    using pointer = const TMatchPos*;
    using reference = const TMatchPos&;

    const_iterator() = default;
    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    reference operator[](difference_type n) const { return (*list_)[index_ + static_cast<std::size_t>(n)]; }
    const_iterator& operator++() { ++index_; return *this; }
    const_iterator operator++(int) { auto old = *this; ++index_; return old; }
    const_iterator& operator--() { --index_; return *this; }
    const_iterator operator--(int) { auto old = *this; --index_; return old; }
    const_iterator& operator+=(difference_type n) { index_ += static_cast<std::size_t>(n); return *this; }
    const_iterator& operator-=(difference_type n) { index_ -= static_cast<std::size_t>(n); return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

   private:
    friend class TMatchList;
    const_iterator(const TMatchList* list, std::size_t index) : list_(list), index_(index) {}
    const TMatchList* list_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = const_iterator;
  using value_type = TMatchPos;
  using size_type = std::size_t;

  TMatchList() = default;
  TMatchList(std::initializer_list<TMatchPos> matches) : TMatchList(matches.begin(), matches.end()) {}
  template <std::input_iterator It>
  TMatchList(It first, It last) {
    for (; first != last; ++first) push_back(*first);
  }
  TMatchList(TMatchList&& other) noexcept { swap(other); }
  TMatchList& operator=(TMatchList&& other) noexcept {
    TMatchList(std::move(other)).swap(*this);
    return *this;
  }
  TMatchList(const TMatchList& other) {
    for (const TMatchPos& m : other) push_back(m);
  }
  TMatchList& operator=(const TMatchList& other) {
    if (this != &other) TMatchList(other).swap(*this);
    return *this;
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const TMatchPos& operator[](std::size_t i) const noexcept {
    return blocks_[i >> kBlockShift][i & (kBlockSize - 1)];
  }
  const TMatchPos& front() const noexcept { return (*this)[0]; }
  const TMatchPos& back() const noexcept { return (*this)[size_ - 1]; }
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, size_}; }

  // Appends one entry; throws std::bad_alloc when a new block cannot be had,
  // and the list is then as it was.
  void push_back(const TMatchPos& match) {
    if (next_ == blockEnd_) addBlock();
    *next_++ = match;
    ++size_;
  }

  void clear() noexcept { TMatchList().swap(*this); }

  void swap(TMatchList& other) noexcept {
    blocks_.swap(other.blocks_);
    std::swap(size_, other.size_);
    std::swap(next_, other.next_);
    std::swap(blockEnd_, other.blockEnd_);
  }

  friend bool operator==(const TMatchList& a, const TMatchList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  struct Release {
    void operator()(TMatchPos* block) const noexcept { ::operator delete(block); }
  };
  using Block = std::unique_ptr<TMatchPos[], Release>;

  void addBlock() {
    // Raw storage: an entry is written before it is read, never constructed twice.
    Block block(static_cast<TMatchPos*>(::operator new(kBlockSize * sizeof(TMatchPos))));
    blocks_.push_back(std::move(block));  // on failure the block goes, the list stays
    next_ = blocks_.back().get();
    blockEnd_ = next_ + kBlockSize;
  }

  std::vector<Block> blocks_;
  std::size_t size_ = 0;
  TMatchPos* next_ = nullptr;
  TMatchPos* blockEnd_ = nullptr;
};

}  // namespace gleaner
