// PNG bytes made by libpng's simplified writer, so tests can feed the decoder colour types the engine
// never writes.
#pragma once

#include <png.h>

#include <string>
#include <vector>

namespace kvtest {

// Encodes in two passes, one to learn the size and one to write. The pixels must fill height rows
// with no padding between them, as the row stride is passed as 0. A failure in either pass gives
// an empty vector, which callers can test for.
inline std::vector<unsigned char> pngOf(png_uint_32 format, png_uint_32 width, png_uint_32 height,
                                        const std::vector<unsigned char>& pixels,
                                        const std::vector<unsigned char>& colormap = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  // Counts entries, not bytes: a colormap of 8 bytes has 2 entries of four bytes each.
  image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 4);
  png_alloc_size_t size = 0;
  const void* map = colormap.empty() ? nullptr : colormap.data();
  if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, map)) return {};
  std::vector<unsigned char> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, map)) return {};
  // The second pass stores the number of bytes it really wrote in size.
  out.resize(size);
  return out;
}

// Built from a range, so the zero bytes inside a PNG are kept.
inline std::string pngText(png_uint_32 format, png_uint_32 width, png_uint_32 height,
                           const std::vector<unsigned char>& pixels) {
  const std::vector<unsigned char> png = pngOf(format, width, height, pixels);
  return std::string(png.begin(), png.end());
}

}  // namespace kvtest
