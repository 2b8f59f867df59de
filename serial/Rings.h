#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

// Fixed-size byte rings of the serial service: one write position, one read position and
// a full flag for "write position = read position with every byte in use". Allocated once
// per open; no locking here, the service holds its locks around every use.
template <size_t N>
class ByteRing {
 public:
  static constexpr size_t kSize = N;

  void Allocate() {
    if (!buf_) buf_ = std::make_unique<uint8_t[]>(N);
    Reset();
  }
  void Free() { buf_.reset(); Reset(); }
  bool Allocated() const { return buf_ != nullptr; }
  void Reset() { rp_ = wp_ = 0; full_ = false; }

  size_t Count() const { return full_ ? N : (wp_ + N - rp_) % N; }
  size_t FreeSpace() const { return N - Count(); }
  bool Full() const { return full_; }

  // The free room behind the write position that is one piece of memory.
  std::pair<uint8_t*, size_t> FreePiece() {
    if (full_) return {buf_.get() + wp_, 0};
    const size_t len = wp_ < rp_ ? rp_ - wp_ : N - wp_;
    return {buf_.get() + wp_, len};
  }
  // Bytes placed into FreePiece() count as written.
  void Commit(size_t n) {
    if (n == 0) return;
    wp_ = (wp_ + n) % N;
    if (wp_ == rp_) full_ = true;
  }
  void Push(uint8_t byte) {
    buf_[wp_] = byte;
    Commit(1);
  }

  // The byte `offset` places behind the read position.
  uint8_t Peek(size_t offset) const { return buf_[(rp_ + offset) % N]; }
  void Advance(size_t n) {
    if (n == 0) return;
    rp_ = (rp_ + n) % N;
    full_ = false;
  }
  // Drops everything waiting: the read position catches up with the write position.
  void Clear() {
    rp_ = wp_;
    full_ = false;
  }

  // Copies every waiting byte, in order, to dst (N bytes of room); returns how many.
  size_t CopyOut(uint8_t* dst) const {
    const size_t count = Count();
    const size_t first = std::min(count, N - rp_);
    std::memcpy(dst, buf_.get() + rp_, first);
    std::memcpy(dst + first, buf_.get(), count - first);
    return count;
  }

 private:
  std::unique_ptr<uint8_t[]> buf_;
  size_t rp_ = 0;
  size_t wp_ = 0;
  bool full_ = false;
};

// Bytes received and not yet taken.
using ReceiveRing = ByteRing<8192>;
// Bytes queued for sending (OutSize).
using OutputRing = ByteRing<4096>;
