#pragma once
// Many short lines held as one block of text and the end of each line. A
// G-code file of a CAM program has hundreds of thousands of lines, and its
// converted list several times as many: a std::string per line would cost a
// heap block and 32 bytes of string per line on top of the text itself.
//
// LineView reads either a LineTable or a plain vector of lines, so the readers
// of an expanded list (preview, job, export) take both without copying.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// A growing array of plain values in one block from malloc. Unlike a
// std::vector or std::string it grows and shrinks with realloc, which glibc
// does for a large block by moving its pages (mremap) rather than copying
// them: tens of megabytes of converted text grow without a copy and without
// touching fresh pages twice.
template <class T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray& other) { assign(other.data_, other.size_); }
    GrowingArray(GrowingArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0))
    {
    }
    GrowingArray& operator=(const GrowingArray& other)
    {
        if (this != &other)
            assign(other.data_, other.size_);
        return *this;
    }
    GrowingArray& operator=(GrowingArray&& other) noexcept
    {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    ~GrowingArray() { std::free(data_); }

    std::size_t size() const { return size_; }
    const T* data() const { return data_; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    void append(const T* values, std::size_t count)
    {
        if (count > capacity_ - size_)
            resize(size_ + count > 2 * capacity_ ? size_ + count : 2 * capacity_ + 16);
        if (count != 0)
            std::memcpy(data_ + size_, values, count * sizeof(T));
        size_ += count;
    }
    void push_back(T value) { append(&value, 1); }
    void reserve(std::size_t count)
    {
        if (count > capacity_)
            resize(count);
    }
    void shrink_to_fit()
    {
        if (size_ == 0) {
            std::free(std::exchange(data_, nullptr));
            capacity_ = 0;
        } else if (size_ < capacity_) {
            resize(size_);
        }
    }
    bool operator==(const GrowingArray& other) const
    {
        return size_ == other.size_ && (size_ == 0 || std::memcmp(data_, other.data_, size_ * sizeof(T)) == 0);
    }

private:
    void resize(std::size_t capacity)
    {
        if (capacity > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        void* grown = std::realloc(data_, capacity * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
        capacity_ = capacity;
    }
    void assign(const T* values, std::size_t count)
    {
        size_ = 0;
        reserve(count);
        append(values, count);
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Index-based iterator over anything with operator[](size_t) -> string_view.
template <class List>
class LineIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    LineIterator() = default;
    LineIterator(const List* list, std::size_t index) : list_(list), index_(index) {}
    std::string_view operator*() const { return (*list_)[index_]; }
    LineIterator& operator++() { ++index_; return *this; }
    LineIterator operator++(int) { LineIterator old = *this; ++index_; return old; }
    difference_type operator-(const LineIterator& other) const
    {
        return static_cast<difference_type>(index_) - static_cast<difference_type>(other.index_);
    }
    bool operator==(const LineIterator& other) const { return index_ == other.index_; }

private:
    const List* list_ = nullptr;
    std::size_t index_ = 0;
};

class LineTable {
public:
    using value_type = std::string_view;
    using const_iterator = LineIterator<LineTable>;
    using iterator = const_iterator;

    LineTable() = default;
    LineTable(const std::vector<std::string>& lines)
    {
        std::size_t bytes = 0;
        for (const std::string& line : lines)
            bytes += line.size();
        reserve(lines.size(), bytes);
        for (const std::string& line : lines)
            push_back(line);
    }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.size() == 0; }
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_.data() + begin, ends_[i] - begin);
    }
    std::string_view back() const { return (*this)[size() - 1]; }

    // The text is bounded far below 4 GiB (files and expanded lists alike),
    // so a line's end fits 32 bits; the caller keeps within that bound.
    void push_back(std::string_view line)
    {
        text_.append(line.data(), line.size());
        ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
    void reserve(std::size_t lines, std::size_t bytes)
    {
        ends_.reserve(lines);
        text_.reserve(bytes);
    }
    void shrink_to_fit()
    {
        ends_.shrink_to_fit();
        text_.shrink_to_fit();
    }
    // All the text's bytes, without line ends.
    std::size_t textSize() const { return text_.size(); }

    // A copy as separate strings, for callers that edit lines.
    std::vector<std::string> toVector() const
    {
        std::vector<std::string> lines;
        lines.reserve(size());
        for (std::size_t i = 0; i < size(); ++i)
            lines.emplace_back((*this)[i]);
        return lines;
    }

    LineIterator<LineTable> begin() const { return {this, 0}; }
    LineIterator<LineTable> end() const { return {this, size()}; }

    friend bool operator==(const LineTable& a, const LineTable& b)
    {
        return a.ends_ == b.ends_ && a.text_ == b.text_;
    }

private:
    GrowingArray<char> text_;
    GrowingArray<std::uint32_t> ends_;
};

// A list of lines held elsewhere, either a LineTable or a vector of strings.
// It must not outlive what it views.
class LineView {
public:
    using value_type = std::string_view;
    using const_iterator = LineIterator<LineView>;
    using iterator = const_iterator;

    LineView() = default;
    LineView(const std::vector<std::string>& lines) : vector_(&lines) {}
    LineView(const LineTable& lines) : table_(&lines) {}

    std::size_t size() const { return vector_ ? vector_->size() : table_ ? table_->size() : 0; }
    bool empty() const { return size() == 0; }
    std::string_view operator[](std::size_t i) const
    {
        return vector_ ? std::string_view((*vector_)[i]) : (*table_)[i];
    }

    std::vector<std::string> toVector() const
    {
        if (vector_)
            return *vector_;
        return table_ ? table_->toVector() : std::vector<std::string>{};
    }

    LineIterator<LineView> begin() const { return {this, 0}; }
    LineIterator<LineView> end() const { return {this, size()}; }

private:
    const std::vector<std::string>* vector_ = nullptr;
    const LineTable* table_ = nullptr;
};

// Line by line, whichever way the two lists are held.
inline bool operator==(LineView a, LineView b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace tarvelo
