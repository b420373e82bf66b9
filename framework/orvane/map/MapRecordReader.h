// Reads a map file record in network order over a stream and knows how many bytes remain, so every
// count and size from the file is checked before anything is allocated or looped over.
#pragma once

#include <cstdint>
#include <string>

#include "framework/orvane/stream/BinaryReaderNet.h"

class iStream;

namespace cmap {

class MapRecordReader {
public:
    // The longest layer string kept; longer ones are read over whole and cut.
    static constexpr size_t kMaxString = 1023;

    explicit MapRecordReader(iStream& stream);

    // A cell grid the layers can hold: positive cell sizes, and counts and pixel totals that fit an int.
    static bool GridFits(int64_t cellWidth, int64_t cellHeight, int64_t cols, int64_t rows);

    bool IsOpen() const { return m_reader.IsOpen(); }
    // False once any read went past the end of the stream; the values read then are 0.
    bool Ok() const { return m_ok; }
    int64_t Remaining() const;
    // True when `bytes` more bytes are there; false (and Ok() false) otherwise.
    bool Need(int64_t bytes);

    signed char Char();
    short Short();
    unsigned short UShort();
    int Int();
    unsigned int UInt();
    void Raw(void* out, int64_t n);
    void String(std::string& out);

private:
    iStream& m_stream;
    BinaryReaderNet m_reader;
    bool m_ok = true;
};

}  // namespace cmap
