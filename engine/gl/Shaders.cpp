/*
 * Holds the GLSL ES sources as vertex and fragment stages that are paired when a program is built.
 * Vertex stages apply u_MVPMatrix and pass colour, and where needed texture coordinates, through
 * varyings whose names and types must match in the fragment stage.
 */
#include "engine/gl/Shaders.h"

namespace engine {

const char* const kShaderPositionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying mediump vec4 v_fragmentColor;
void main() {
  gl_Position = u_MVPMatrix * a_position;
  v_fragmentColor = a_color;
}
)";

const char* const kShaderPositionColorFrag = R"(
precision mediump float;
varying vec4 v_fragmentColor;
void main() {
  gl_FragColor = v_fragmentColor;
}
)";

const char* const kShaderPositionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying mediump vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
  gl_Position = u_MVPMatrix * a_position;
  v_fragmentColor = a_color;
  v_texCoord = a_texCoord;
}
)";

const char* const kShaderPositionTextureColorFrag = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);
}
)";

// The test uses the texture's own alpha, before the vertex colour is multiplied in: with a limit
// of 0.5, a texel of 0.5 is dropped and one of 0.6 stays even when the vertex alpha is 0.1.
const char* const kShaderPositionTextureColorAlphaTestFrag = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_alpha_value;
void main() {
  vec4 texColor = texture2D(u_texture, v_texCoord);
  if (texColor.a <= u_alpha_value) discard;
  gl_FragColor = texColor * v_fragmentColor;
}
)";

}  // namespace engine
