// One fuzz input for the picture path: the bytes decoded as PNG and, when they decode, turned into the
// bytes both texture formats upload; sizes and premultiplied alpha are checked. Shared by the fuzz
// target, its seed writer and the test that replays its corpus.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "tests/gl/png_fixture.h"

namespace pngfuzz {

inline void runInput(const uint8_t* data, size_t size) {
  engine::Image image;
  if (!image.initWithImageData(data, size)) return;
  const size_t texels = static_cast<size_t>(image.getWidth()) * static_cast<size_t>(image.getHeight());
  if (image.getDataLen() != texels * 4) std::abort();
  const std::vector<unsigned char> rgba =
      engine::Texture2D::pixelsForUpload(image, engine::kTexture2DPixelFormatRGBA8888);
  if (rgba.size() != texels * 4) std::abort();
  for (size_t i = 0; i < rgba.size(); i += 4) {
    if (rgba[i] > rgba[i + 3] || rgba[i + 1] > rgba[i + 3] || rgba[i + 2] > rgba[i + 3]) std::abort();
  }
  if (engine::Texture2D::pixelsForUpload(image, engine::kTexture2DPixelFormatRGB565).size() != texels * 2) std::abort();
}

// Small pictures of every colour type libpng's writer makes: grey, grey + alpha, RGB, RGBA, palette.
inline std::vector<std::vector<unsigned char>> seeds() {
  std::vector<unsigned char> pixels(3 * 2 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37);
  const std::vector<unsigned char> colormap = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0};
  const std::vector<unsigned char> indices = {0, 1, 2, 2, 1, 0};
  return {kvtest::pngOf(PNG_FORMAT_GRAY, 3, 2, pixels), kvtest::pngOf(PNG_FORMAT_GA, 3, 2, pixels),
          kvtest::pngOf(PNG_FORMAT_RGB, 3, 2, pixels), kvtest::pngOf(PNG_FORMAT_RGBA, 3, 2, pixels),
          kvtest::pngOf(PNG_FORMAT_RGBA_COLORMAP, 3, 2, indices, colormap)};
}

}  // namespace pngfuzz
