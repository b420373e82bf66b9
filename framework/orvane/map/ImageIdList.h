// The picture ids of one tile cell. Nearly every cell has one picture or none, so the first id lives
// in the list itself and only a second one makes it take memory: a million-cell layer then costs
// no allocation per cell.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace cmap {

class ImageIdList {
public:
    ImageIdList() = default;
    ImageIdList(const ImageIdList& o) { *this = o; }
    ImageIdList& operator=(const ImageIdList& o) {
        if (this == &o) return *this;
        if (o.m_size <= 1) {
            m_more.reset();
            m_first = o.m_first;
        } else {
            m_more = copyOf(o.data(), o.m_size);
        }
        m_size = o.m_size;
        return *this;
    }
    ~ImageIdList() = default;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const int* begin() const { return data(); }
    const int* end() const { return data() + m_size; }
    int front() const { return data()[0]; }
    int operator[](size_t i) const { return data()[i]; }

    void push_back(int id) {
        // Full exactly when the size is a power of two.
        if (m_size != 0 && (m_size & (m_size - 1)) == 0) m_more = copyOf(data(), m_size);
        (m_more ? m_more.get() : &m_first)[m_size++] = id;
    }

    bool operator==(const ImageIdList& o) const {
        return m_size == o.m_size && std::equal(begin(), end(), o.begin());
    }
    bool operator==(const std::vector<int>& o) const {
        return m_size == o.size() && std::equal(begin(), end(), o.begin());
    }
    bool operator!=(const std::vector<int>& o) const { return !(*this == o); }

private:
    const int* data() const { return m_more ? m_more.get() : &m_first; }
    // Room for the next power of two above n ids, the first n copied from ids.
    static std::unique_ptr<int[]> copyOf(const int* ids, uint32_t n) {
        uint32_t capacity = 2;
        while (capacity <= n) capacity *= 2;
        std::unique_ptr<int[]> out(new int[capacity]);
        std::memcpy(out.get(), ids, n * sizeof(int));
        return out;
    }

    std::unique_ptr<int[]> m_more;  // set once a second id comes; room for the next power of two
    int m_first = 0;
    uint32_t m_size = 0;
};

}  // namespace cmap
