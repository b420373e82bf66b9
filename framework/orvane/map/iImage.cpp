/*
 * Packs and unpacks the drawing options that pictures carry in two ints. In the flag, bits 0 and 1
 * are the flips and bits 8 to 15 a signed scale step. In the draw type, bits 0 to 7 are alpha, 16
 * to 19 the source factor, 20 to 23 the destination factor and 24 to 26 the blend equation.
 * Factors and equations are stored as positions in the tables below, which the ToOpenGL getters
 * translate into GL constants. Each setter replaces its own bits and leaves the others alone.
 */
#include "framework/orvane/map/iImage.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace cmap {

namespace {

struct GlName {
    unsigned int value;
    const char* name;
};

// Yields the constant's value together with its spelling, so a name cannot drift from its value.
#define KV_GL(x) {x, #x}

// The position in a table is what draw types store, so reordering or inserting entries changes the
// meaning of existing values. New entries belong at the end.
const GlName kEquations[] = {
    KV_GL(GL_FUNC_ADD), KV_GL(GL_MIN_EXT), KV_GL(GL_MAX_EXT), KV_GL(GL_FUNC_SUBTRACT),
    KV_GL(GL_FUNC_REVERSE_SUBTRACT),
};

// The two factor columns are deliberately not in the same order.
const GlName kSourceFactors[] = {
    KV_GL(GL_ONE), KV_GL(GL_ZERO), KV_GL(GL_SRC_COLOR), KV_GL(GL_ONE_MINUS_SRC_COLOR),
    KV_GL(GL_SRC_ALPHA), KV_GL(GL_ONE_MINUS_SRC_ALPHA), KV_GL(GL_DST_ALPHA),
    KV_GL(GL_ONE_MINUS_DST_ALPHA), KV_GL(GL_DST_COLOR), KV_GL(GL_ONE_MINUS_DST_COLOR),
    KV_GL(GL_SRC_ALPHA_SATURATE), KV_GL(GL_CONSTANT_COLOR), KV_GL(GL_ONE_MINUS_CONSTANT_COLOR),
    KV_GL(GL_CONSTANT_ALPHA), KV_GL(GL_ONE_MINUS_CONSTANT_ALPHA),
};

// Entry 0 of each column makes a draw type with zero factor bits blend as GL_ONE,
// GL_ONE_MINUS_SRC_ALPHA, the usual pair for premultiplied alpha.
const GlName kDestFactors[] = {
    KV_GL(GL_ONE_MINUS_SRC_ALPHA), KV_GL(GL_ZERO), KV_GL(GL_ONE), KV_GL(GL_SRC_COLOR),
    KV_GL(GL_ONE_MINUS_SRC_COLOR), KV_GL(GL_SRC_ALPHA), KV_GL(GL_DST_ALPHA),
    KV_GL(GL_ONE_MINUS_DST_ALPHA), KV_GL(GL_DST_COLOR), KV_GL(GL_ONE_MINUS_DST_COLOR),
    KV_GL(GL_SRC_ALPHA_SATURATE), KV_GL(GL_CONSTANT_COLOR), KV_GL(GL_ONE_MINUS_CONSTANT_COLOR),
    KV_GL(GL_CONSTANT_ALPHA), KV_GL(GL_ONE_MINUS_CONSTANT_ALPHA),
};

#undef KV_GL

constexpr int kEquationCount = sizeof(kEquations) / sizeof(kEquations[0]);
// Counted from the source table but used for both, so the two columns must keep equal lengths.
constexpr int kFactorCount = sizeof(kSourceFactors) / sizeof(kSourceFactors[0]);

// Steps are sixteenths, mirrored around 1: step 16 gives 2.0 and step -16 gives 1 / (1 + 1) = 0.5.
float stepToScale(signed char s) {
    if (s > 0) return 1.0f + s / 16.0f;
    if (s < 0) return 1.0f / (1.0f - s / 16.0f);
    return 1.0f;
}

// Index 15 (or anything past the table) falls back to the first entry.
int factorIndex(int bits) { return bits < kFactorCount ? bits : 0; }

}  // namespace

float iImage::GetScaleFromFlag(int flag) {
    return stepToScale(static_cast<signed char>((flag >> 8) & 0xFF));
}

void iImage::SetScaleToFlag(int& flag, float scale) {
    // The old step is cleared first; working in unsigned keeps the sign bit out of the arithmetic.
    flag = static_cast<int>((static_cast<unsigned int>(flag) & ~0xFF00u) |
                            (static_cast<unsigned int>(ScaleToChar(scale)) << 8));
}

// Inverse of stepToScale, cut to whole steps: 1.5 gives 8, and 0.5 gives 16 - 32 = -16, stored as
// 240. Enlargement tops out at step 126, which reads back as 8.875. At 0.113 the step is about
// -125, still within a signed byte.
unsigned char iImage::ScaleToChar(float scale) {
    if (scale > 0.99f && scale < 1.01f) return 0;
    if (scale > 1.0f) return scale > 8.9f ? 126 : static_cast<unsigned char>(static_cast<int>((scale - 1.0f) * 16.0f));
    if (scale < 0.113f) return 0;
    return static_cast<unsigned char>(static_cast<int>(16.0f - 16.0f / scale) & 0xFF);
}

// Decodes exactly as GetScaleFromFlag does, so a step written by ScaleToChar reads back as its scale
// for shrinking steps too.
float iImage::ScaleToFloat(unsigned char step) { return stepToScale(static_cast<signed char>(step)); }

float iImage::GetAlphaFromDrawType(int drawType) {
    return AlphaToFloat(static_cast<unsigned char>(drawType & 0xFF));
}

void iImage::SetAlphaToDrawType(int& drawType, float alpha) {
    drawType = static_cast<int>((static_cast<unsigned int>(drawType) & ~0xFFu) | AlphaToUChar(alpha));
}

unsigned char iImage::AlphaToUChar(float alpha) {
    if (alpha <= 0.0f) return 0;
    if (alpha > 0.99999f) return 254;
    // Truncates, so 0.5 becomes 127 and reads back as about 0.498.
    return static_cast<unsigned char>(static_cast<int>(alpha * 255.0f));
}

// 255 is handled apart because multiplying it by the rounded factor would land slightly above 1.
float iImage::AlphaToFloat(unsigned char value) { return value == 255 ? 1.0f : value * 0.00392157f; }

void iImage::SetXYTurn(int& flag, bool flipX, bool flipY) {
    flag = (flag & ~3) | (flipX ? 1 : 0) | (flipY ? 2 : 0);
}

int iImage::GetEquationExtTypeNum() { return kEquationCount; }

const char* iImage::GetEquationExtTypeName(int index) {
    return index >= 0 && index < kEquationCount ? kEquations[index].name : nullptr;
}

int iImage::GetEquationExt(int drawType) {
    const int index = (drawType >> 24) & 7;
    // Three bits can hold 0 to 7 but there are five equations, so 5 to 7 fall back to GL_FUNC_ADD.
    // This also keeps the table lookup below in range.
    return index < kEquationCount ? index : 0;
}

unsigned int iImage::GetEquationExtToOpenGL(int drawType) { return kEquations[GetEquationExt(drawType)].value; }

void iImage::SetEquationExt(int& drawType, int index) {
    // The index is masked, not checked: 9 would be stored as 1.
    drawType = static_cast<int>((static_cast<unsigned int>(drawType) & ~(7u << 24)) |
                                ((static_cast<unsigned int>(index) & 7u) << 24));
}

int iImage::GetBlendFuncTypeNum() { return kFactorCount; }

const char* iImage::GetSourBlendFuncTypeName(int index) {
    return index >= 0 && index < kFactorCount ? kSourceFactors[index].name : nullptr;
}

const char* iImage::GetDestBlendFuncTypeName(int index) {
    return index >= 0 && index < kFactorCount ? kDestFactors[index].name : nullptr;
}

void iImage::GetBlendFunc(int drawType, int& src, int& dst) {
    src = factorIndex((drawType >> 16) & 0xF);
    dst = factorIndex((drawType >> 20) & 0xF);
}

void iImage::GetBlendFuncToOpenGL(int drawType, unsigned int& src, unsigned int& dst) {
    int s = 0;
    int d = 0;
    GetBlendFunc(drawType, s, d);
    // GetBlendFunc has already replaced index 15 by 0, so both lookups stay inside their tables.
    src = kSourceFactors[s].value;
    dst = kDestFactors[d].value;
}

void iImage::SetBlendFunc(int& drawType, int src, int dst) {
    // Source 4 and destination 0 give 0x40000, meaning GL_SRC_ALPHA with GL_ONE_MINUS_SRC_ALPHA.
    // The same index names different factors in the two columns.
    const unsigned int bits = ((static_cast<unsigned int>(src) & 0xFu) << 16) | ((static_cast<unsigned int>(dst) & 0xFu) << 20);
    drawType = static_cast<int>((static_cast<unsigned int>(drawType) & ~(0xFFu << 16)) | bits);
}

}  // namespace cmap
