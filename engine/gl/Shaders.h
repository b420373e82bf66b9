// Sources of the engine's built-in programs, for programs that reuse one of their stages.
#pragma once

namespace engine {

extern const char* const kShaderPositionColorVert;
extern const char* const kShaderPositionColorFrag;
// Also the vertex stage of every textured-and-coloured program.
extern const char* const kShaderPositionTextureColorVert;
extern const char* const kShaderPositionTextureColorFrag;
// Discards fragments whose texture alpha is at most the uniform "u_alpha_value".
extern const char* const kShaderPositionTextureColorAlphaTestFrag;

}  // namespace engine
