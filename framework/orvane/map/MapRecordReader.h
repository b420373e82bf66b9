// Reads a map file record in network order straight from a memory stream's block and knows how
// many bytes remain, so every count and size from the file is checked before anything is
// allocated or looped over. The stream's position follows when the reader goes.
#pragma once

#include <cstdint>
#include <string>

class iStream;

namespace cmap {

class MapRecordReader {
public:
    // The longest layer string kept; longer ones are read over whole and cut.
    static constexpr size_t kMaxString = 1023;

    // The stream must be an open memory stream; otherwise nothing can be read (Ok() is false).
    explicit MapRecordReader(iStream& stream);
    ~MapRecordReader();
    MapRecordReader(const MapRecordReader&) = delete;
    MapRecordReader& operator=(const MapRecordReader&) = delete;

    // A cell grid the layers can hold: positive cell sizes, and counts and pixel totals that fit an int.
    static bool GridFits(int64_t cellWidth, int64_t cellHeight, int64_t cols, int64_t rows);

    bool IsOpen() const { return m_open; }
    // False once any read went past the end of the stream; the values read then are 0.
    bool Ok() const { return m_ok; }
    int64_t Remaining() const { return m_size - m_pos; }
    // True when `bytes` more bytes are there; false (and Ok() false) otherwise.
    bool Need(int64_t bytes);

    signed char Char() { return static_cast<signed char>(Need(1) ? Take(1) : 0); }
    short Short() { return static_cast<short>(UShort()); }
    unsigned short UShort() { return static_cast<unsigned short>(Need(2) ? Take(2) : 0); }
    int Int() { return static_cast<int>(UInt()); }
    unsigned int UInt() { return Need(4) ? Take(4) : 0; }
    void Raw(void* out, int64_t n);
    void String(std::string& out);

private:
    // n (1 to 4) bytes, most significant first; Need(n) has been checked.
    uint32_t Take(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | m_data[m_pos++];
        return v;
    }

    iStream& m_stream;
    const unsigned char* m_data = nullptr;
    int64_t m_size = 0;
    int64_t m_pos = 0;
    bool m_open = false;
    bool m_ok = false;
};

}  // namespace cmap
