// A growable array of trivially copyable values, grown by realloc: the C
// library moves a large block by remapping its pages rather than copying
// them, and pages of room not yet filled are never touched, so an array of
// gigabytes grows without ever holding two copies of itself, and holds in
// memory little more than it is filled with.
//
// It may instead view values that lie in memory it does not own (a saved
// catalogue's bytes, read where they lie): such an array is read-only until
// it is changed, when it first copies its values into memory of its own, so
// that the memory viewed is never written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace fdmatch {

template <typename value>
class packed_array {
    static_assert(std::is_trivially_copyable_v<value>);

public:
    packed_array() = default;
    ~packed_array() {
        if (owned_) std::free(data_);
    }
    packed_array(const packed_array& other) { append(other.data_, other.size_); }
    packed_array(packed_array&& other) noexcept
        : data_(other.data_), size_(other.size_), capacity_(other.capacity_), owned_(other.owned_) {
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
        other.owned_ = true;
    }
    packed_array& operator=(packed_array other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(owned_, other.owned_);
        return *this;
    }

    // `count` values at `from`, not copied: they must stay where they are,
    // unchanged, as long as this array (not a copy of it) views them.
    static packed_array view_of(const value* from, std::size_t count) {
        packed_array out;
        out.data_ = const_cast<value*>(from);
        out.size_ = out.capacity_ = count;
        out.owned_ = false;
        return out;
    }
    // Whether the values lie in memory of the array's own.
    bool owns_values() const { return owned_; }

    const value* data() const { return data_; }
    value* data() {
        own();
        return data_;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const value& operator[](std::size_t i) const { return data_[i]; }
    value& operator[](std::size_t i) {
        own();
        return data_[i];
    }
    const value& back() const { return data_[size_ - 1]; }

    void reserve(std::size_t count) {
        own();
        if (count <= capacity_) return;
        grow(count);
    }
    // New values are zero bytes.
    void resize(std::size_t count) {
        make_room(count);
        if (count > size_) std::memset(static_cast<void*>(data_ + size_), 0, (count - size_) * sizeof(value));
        size_ = count;
    }
    void append(const value* from, std::size_t count) {
        if (count == 0) return;
        make_room(size_ + count);
        std::memcpy(static_cast<void*>(data_ + size_), from, count * sizeof(value));
        size_ += count;
    }
    void push_back(const value& v) { append(&v, 1); }

private:
    void make_room(std::size_t count) {
        own();
        if (count > capacity_) reserve(std::max(count, capacity_ + capacity_ / 2));
    }
    void grow(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(value)) throw std::bad_alloc();
        void* grown = std::realloc(data_, count * sizeof(value));
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<value*>(grown);
        capacity_ = count;
    }
    // The values viewed copied into memory of the array's own.
    void own() {
        if (owned_) return;
        value* const viewed = data_;
        data_ = nullptr;
        capacity_ = 0;
        owned_ = true;
        if (size_ == 0) return;
        try {
            grow(size_);
        } catch (...) {
            data_ = viewed;
            capacity_ = size_;
            owned_ = false;
            throw;
        }
        std::memcpy(static_cast<void*>(data_), viewed, size_ * sizeof(value));
    }

    value* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool owned_ = true;
};

}  // namespace fdmatch
