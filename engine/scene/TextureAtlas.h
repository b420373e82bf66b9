// Quads of one texture in one array, drawn with a single indexed draw call: the store behind sprite
// batches. Quads live in client memory, so no GL buffer outlives a context. Leans on Texture2D and
// the GL state cache.
#pragma once

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

class Texture2D;

// One vertex as the textured programs read it: position, colour (bytes), texture coordinates.
struct V3F_C4B_T2F {
  float x = 0.f, y = 0.f, z = 0.f;
  unsigned char r = 0, g = 0, b = 0, a = 0;
  float u = 0.f, v = 0.f;
};

// Corners in triangle-strip order.
struct V3F_C4B_T2F_Quad {
  V3F_C4B_T2F bl, br, tl, tr;
};

class TextureAtlas : public Object {
 public:
  // 16-bit indices reach 65536 vertices, four per quad: more quads than this need another atlas.
  static constexpr unsigned int kMaxQuads = 65536 / 4;

  // Null and a log line without a texture (or when the file cannot be loaded).
  static TextureAtlas* create(const std::string& file, unsigned int capacity);
  static TextureAtlas* createWithTexture(Texture2D* texture, unsigned int capacity);

  TextureAtlas() = default;
  ~TextureAtlas() override;
  bool initWithFile(const std::string& file, unsigned int capacity);
  bool initWithTexture(Texture2D* texture, unsigned int capacity);

  Texture2D* getTexture() const { return texture_; }
  // Retains the new texture; null is refused (failed check).
  void setTexture(Texture2D* texture);
  unsigned int getTotalQuads() const { return static_cast<unsigned int>(quads_.size()); }
  unsigned int getCapacity() const { return capacity_; }
  const V3F_C4B_T2F_Quad* getQuads() const { return quads_.data(); }

  // Index up to getTotalQuads(); the quads from there on move up by one. Grows when full.
  bool insertQuad(const V3F_C4B_T2F_Quad& quad, unsigned int index);
  // Index below getTotalQuads(); the later quads move down by one. Out of range: false, log line.
  bool removeQuadAtIndex(unsigned int index);
  bool updateQuad(const V3F_C4B_T2F_Quad& quad, unsigned int index);
  // Moves one quad from one index to another, shifting those between.
  bool insertQuadFromIndex(unsigned int from, unsigned int to);
  void removeAllQuads() { quads_.clear(); }
  // Never below the quads held (false, log line).
  bool resizeCapacity(unsigned int capacity);

  // The built-in textured program in use with the current projection and model-view; false (failed
  // check) when it is missing. Textured nodes draw with it when they have no program of their own.
  static bool useDefaultProgram();
  // Points the position, colour and texture-coordinate attributes at quads in client memory.
  static void setVertexPointers(const V3F_C4B_T2F_Quad* quads);
  // All quads in one draw call with the bound program and blend function; nothing without quads.
  void drawQuads();

 private:
  bool inRange(unsigned int index, unsigned int limit, const char* what) const;

  Texture2D* texture_ = nullptr;
  std::vector<V3F_C4B_T2F_Quad> quads_;
  std::vector<GLushort> indices_;
  unsigned int capacity_ = 0;
};

}  // namespace engine
