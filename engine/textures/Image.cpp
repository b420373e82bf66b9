/*
 * Turns PNG bytes, raw pixels or drawn text into one RGBA8 buffer with its size and an alpha flag,
 * and writes that buffer back out as PNG. File loading feeds the in-memory decoder, and saving
 * feeds the in-memory encoder before any file is written. The two libpng passes are free functions
 * that report failure by longjmp. Whatever they fill therefore belongs to the calling method,
 * which takes the result into the picture only after success. A failed call leaves the earlier
 * picture as it was.
 */
#include "engine/textures/Image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/base/Log.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace {

// One value for the whole process; neither decoding nor encoding here looks at it.
bool pvrImagesHavePremultipliedAlpha = false;

// libpng reports errors by longjmp; the message is kept for the one log line.
struct PngErrors {
  // Filled by setjmp in decodePng or encodePng, and valid to jump to only while that call is still
  // running.
  std::jmp_buf jump;
  char message[128] = "";
};

// libpng requires that an error handler does not return, hence the longjmp. The text is copied
// first, cut to 127 characters, because the caller's message may live in a frame that the jump
// abandons.
void onPngError(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  std::snprintf(errors->message, sizeof errors->message, "%s", message);
  std::longjmp(errors->jump, 1);
}

// Warnings are dropped: a picture that libpng can still read counts as good.
void onPngWarning(png_structp, png_const_charp) {}

// Read position in a borrowed buffer. offset never exceeds length, which the bounds check in
// readFromMemory relies on.
struct MemoryReader {
  const unsigned char* data;
  size_t length;
  size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // Compared with the bytes left rather than by adding count to offset, so a huge count cannot
  // wrap round. png_error does not return, so the copy below is never reached with too few bytes.
  if (count > reader->length - reader->offset) png_error(png, "truncated data");
  std::memcpy(out, reader->data + reader->offset, count);
  reader->offset += count;
}

// Appends, so the vector must be empty at the start for the result to be one PNG and nothing else.
void writeToVector(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

// Given explicitly because libpng replaces a null flush function with its stdio one, which would
// take the vector for a FILE.
void noFlush(png_structp) {}

// Everything that changes after setjmp lives here, outside the frame that longjmp returns to.
struct Decoded {
  std::vector<unsigned char> pixels;
  std::vector<png_bytep> rows;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool hasAlpha = false;
};

// Runs one complete libpng read. False with an empty message means libpng could not create its
// structures, which the caller logs as out of memory; otherwise the message says what failed.
bool decodePng(MemoryReader* reader, int maxSide, Decoded* out, PngErrors* errors) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, errors, onPngError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Both handles are set before setjmp and not assigned again until they are destroyed, so their
  // values still hold when an error jumps back here. This branch is the single clean-up path for
  // every failure below.
  if (!info || setjmp(errors->jump)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // libpng applies this outer limit itself while it reads the header; the caller's tighter maxSide
  // is checked afterwards, with its own message.
  png_set_user_limits(png, Image::kMaxSide, Image::kMaxSide);
  png_set_read_fn(png, reader, readFromMemory);
  png_read_info(png, info);
  // Refused from the header, before any pixel memory is taken.
  if (png_get_image_width(png, info) > static_cast<png_uint_32>(maxSide) ||
      png_get_image_height(png, info) > static_cast<png_uint_32>(maxSide)) {
    char message[96];
    std::snprintf(message, sizeof message, "%ux%u is larger than the limit of %d", png_get_image_width(png, info),
                  png_get_image_height(png, info), maxSide);
    png_error(png, message);
  }
  // Read before png_read_update_info, after which the info describes the converted rows and every
  // picture would seem to have alpha.
  const png_byte colorType = png_get_color_type(png, info);
  out->hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  // Palettes become RGB, grey below 8 bits becomes 8 bits, and a tRNS colour becomes a real alpha
  // channel.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Opaque pictures get a constant alpha of 255 to reach four channels. A tRNS picture also passes
  // this test, but it already has its channel from the expansion, and the filler leaves such rows
  // alone.
  if (!(colorType & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  const size_t row = static_cast<size_t>(out->width) * 4;
  // libpng writes this many bytes through each row pointer, so a mismatch would run past the rows
  // laid out below. A picture 100 pixels wide must report 400.
  if (png_get_rowbytes(png, info) != row) png_error(png, "unexpected row size after conversion to RGBA8");
  out->pixels.resize(row * out->height);
  out->rows.resize(out->height);
  // The pointers lead into pixels, which must not be resized until the read is over.
  for (png_uint_32 y = 0; y < out->height; ++y) out->rows[y] = out->pixels.data() + row * y;
  png_read_image(png, out->rows.data());
  // Reads on to the end chunk, so a file cut off after its last row fails too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Counterpart of decodePng with the same error path. rows and out come from the caller because
// they change after setjmp, and a longjmp would not run the destructors of vectors declared here.
bool encodePng(const unsigned char* rgba, png_uint_32 width, png_uint_32 height, std::vector<png_bytep>* rows,
               std::vector<unsigned char>* out, PngErrors* errors) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, errors, onPngError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(errors->jump)) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, writeToVector, noFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  const size_t row = static_cast<size_t>(width) * 4;
  rows->resize(height);
  // The cast only satisfies libpng's row type; with the identity transform the pixels are just
  // read.
  for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = const_cast<png_bytep>(rgba + row * y);
  png_set_rows(png, info, rows->data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
  pvrImagesHavePremultipliedAlpha = haveAlphaPremultiplied;
}

bool Image::getPVRImagesHavePremultipliedAlpha() { return pvrImagesHavePremultipliedAlpha; }

bool Image::initWithImageData(const unsigned char* data, size_t length, int maxSide) {
  // The length is tested first because the signature check reads eight bytes.
  if (!data || length < 8 || png_sig_cmp(data, 0, 8) != 0) {
    log("Image: not PNG data (%zu bytes)", data ? length : 0);
    return false;
  }
  // Starts at 0, not 8: libpng has not been told that the signature was consumed and reads it
  // again.
  MemoryReader reader{data, length, 0};
  auto decoded = std::make_unique<Decoded>();
  PngErrors errors;
  if (!decodePng(&reader, maxSide < kMaxSide ? maxSide : kMaxSide, decoded.get(), &errors)) {
    log("Image: PNG decode failed: %s", errors.message[0] ? errors.message : "out of memory");
    return false;
  }
  data_ = std::move(decoded->pixels);
  width_ = static_cast<int>(decoded->width);
  height_ = static_cast<int>(decoded->height);
  hasAlpha_ = decoded->hasAlpha;
  return true;
}

bool Image::initWithImageFile(const std::string& path, int maxSide) {
  unsigned long size = 0;
  // The array is owned here and freed with delete[] on return; the decoded pixels do not point
  // into it.
  std::unique_ptr<unsigned char[]> bytes(FileUtils::getInstance()->getFileData(path.c_str(), "rb", &size));
  if (!bytes) {
    log("Image: cannot read %s", path.c_str());
    return false;
  }
  return initWithImageData(bytes.get(), size, maxSide);
}

bool Image::initWithRawData(const unsigned char* rgba, size_t length, int width, int height) {
  // The sides are bounded before they are multiplied. The largest product, 16384 * 16384 * 4, is
  // 2^30 and fits even a 32-bit size_t.
  if (!rgba || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
      length != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    log("Image: raw data of %zu bytes does not hold %dx%d RGBA pixels", length, width, height);
    return false;
  }
  data_.assign(rgba, rgba + length);
  width_ = width;
  height_ = height;
  // Set without looking at the pixels, so raw data is treated as having alpha even when every
  // pixel is opaque.
  hasAlpha_ = true;
  return true;
}

bool Image::encodePNG(std::vector<unsigned char>& out) const {
  if (data_.empty()) {
    log("Image: nothing to encode");
    return false;
  }
  auto rows = std::make_unique<std::vector<png_bytep>>();
  auto bytes = std::make_unique<std::vector<unsigned char>>();
  PngErrors errors;
  if (!encodePng(data_.data(), static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), rows.get(),
                 bytes.get(), &errors)) {
    log("Image: PNG encode failed: %s", errors.message[0] ? errors.message : "out of memory");
    return false;
  }
  // Handed over only now, so a failed encode leaves the caller's vector unchanged.
  out = std::move(*bytes);
  return true;
}

bool Image::saveToFile(const std::string& path) const {
  std::vector<unsigned char> png;
  // The whole PNG is built in memory first, so a failed encode never touches the file.
  if (!encodePNG(png)) return false;
  return writeFileAtomically(path, png.data(), png.size());
}

bool Image::initWithString(const char* text, int width, int height, TextAlign alignment, const char* fontName,
                           float size) {
  TextRasteriser::Bitmap bitmap;
  // Null pointers become empty strings here, since a std::string must not be built from null.
  if (!TextRasteriser::rasterise(text ? text : "", width, height, alignment, fontName ? fontName : "", size, bitmap)) {
    return false;
  }
  // All four channels start at 255, then only alpha is overwritten: coverage 0, 128 becomes 255
  // 255 255 0, 255 255 255 128. The alpha stays straight, and the texture upload premultiplies it.
  data_.assign(bitmap.coverage.size() * 4, 255);
  for (size_t i = 0; i < bitmap.coverage.size(); ++i) data_[i * 4 + 3] = bitmap.coverage[i];
  width_ = bitmap.width;
  height_ = bitmap.height;
  hasAlpha_ = true;
  return true;
}

}  // namespace engine
