/*
 * Builds what the character tests stand on: a small shader program, map files, and skeletons and
 * skin sheets written as real files, so that bodies load them the way they load game data.
 * configureModels ties these together: it writes one skeleton and the sheets, then fills the
 * shared model table with ids, actions and the type that points at them. sheetUsers and
 * drainSheetReleases look into the sprite module of that same shared table, so counts are exact
 * only once the queued releases have run. TearDown empties the process-wide caches, so each test
 * has to configure its models again.
 */
#include "tests/characters/CharacterFixture.h"

#include <cstdio>
#include <vector>

#include "engine/armature/ArmatureDataManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Shaders.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"
#include "framework/orvane/render/KvLoadSpriteModule.h"
#include "framework/orvane/render/KvModelResConfig.h"
#include "framework/orvane/render/KvResourceLoad.h"
#include "tools/mapgen/MapDescription.h"

namespace kvtest {

engine::GLProgram* bodyProgram() {
    auto* program = new engine::GLProgram();
    const bool compiled = program->initWithVertexShaderByteArray(
        engine::kShaderPositionTextureColorVert,
        "precision mediump float; varying vec4 v_fragmentColor; varying vec2 v_texCoord;"
        "uniform sampler2D u_texture; uniform float u_originalAlpha;"
        "void main() { gl_FragColor = texture2D(u_texture, v_texCoord) * u_originalAlpha; }");
    // Attribute locations take effect only at link time, so the three names are bound before
    // link(). The compile result is looked at afterwards, together with the link result, and
    // either failure gives up the program's one reference.
    program->addAttribute(engine::GLProgram::kAttributeNamePosition, engine::kVertexAttribPosition);
    program->addAttribute(engine::GLProgram::kAttributeNameColor, engine::kVertexAttribColor);
    program->addAttribute(engine::GLProgram::kAttributeNameTexCoord, engine::kVertexAttribTexCoords);
    if (!compiled || !program->link()) {
        program->release();
        return nullptr;
    }
    // Uniform locations exist only after a successful link, so this comes last.
    program->updateUniforms();
    return program;
}

std::string mapFile(const std::string& description) {
    mapgen::MapDescription parsed;
    std::string error;
    // The name "test.map" is only a label passed to the parser, as the description comes from
    // memory. A parse error fails the running test without stopping it, so the caller still
    // receives the empty string.
    if (!mapgen::parseDescription(description, "test.map", parsed, error)) {
        ADD_FAILURE() << error;
        return "";
    }
    return mapgen::writeMapFile(parsed);
}

void CharacterTest::TearDown() {
    // The pool is drained before any cache is purged, so autoreleased bodies and armatures are
    // gone while the tables and caches they were built from still exist.
    engine::PoolManager::sharedPoolManager()->drain();
    KvModelResConfig::purgeSharedKvModelResConfig();
    KvResourceLoad::purgeSharedResourceLoadCache();
    engine::ArmatureDataManager::destroyInstance();
    engine::SpriteFrameCache::purgeSharedSpriteFrameCache();
    engine::TextureCache::purgeSharedTextureCache();
}

std::string CharacterTest::writeSkeleton(const std::string& relative, int displays,
                                         const std::string& framePrefix) const {
    std::string list;
    for (int i = 0; i < displays; ++i) {
        char frame[64];
        // The index is padded to five digits, so prefix "12_0" and display 1 give
        // "12_0_00001.png", the same pattern writeSheet uses for its frames. The buffer holds 63
        // characters and the suffix takes 10, so a prefix longer than 53 would be cut.
        snprintf(frame, sizeof frame, "%s_%05d.png", framePrefix.c_str(), i);
        list += std::string(i ? "," : "") + "{\"frame\": \"" + frame + "\"}";
    }
    std::string animations;
    for (int i = 0; i < 5; ++i) {
        // Each animation holds display 0 of "body" for 2 frames; the leading comma is left out for
        // the first entry to keep the JSON valid.
        animations += std::string(i ? "," : "") + "{\"name\": \"d" + std::to_string(i) +
                      "\", \"frames\": 2, \"loop\": true, \"tracks\": {\"body\": [{\"at\": 0, \"display\": 0}]}}";
    }
    return env.writeWritable(relative, "{\"skeleton\": 1, \"frameRate\": 16, \"bones\": [{\"name\": \"body\", "
                                       "\"displays\": [" + list + "]}, {\"name\": \"hand\", \"z\": 1, "
                                       "\"displays\": [{\"frame\": \"\"}]}], \"animations\": [" + animations + "]}");
}

std::string CharacterTest::writeSheet(const std::string& folder, int model, int action, int frames,
                                      std::array<unsigned char, 4> rgba) const {
    const int w = 8 * frames, h = 16;
    std::vector<unsigned char> pixels;
    // One RGBA value per pixel: 2 frames give a 16 x 16 image, so 256 pixels and 1024 bytes.
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    engine::Image image;
    std::vector<unsigned char> png;
    image.initWithRawData(pixels.data(), pixels.size(), w, h);
    image.encodePNG(png);
    const std::string base = std::to_string(model) + "_" + std::to_string(action);
    env.writeWritable(folder + base + ".png", std::string(png.begin(), png.end()));
    std::string entries;
    for (int i = 0; i < frames; ++i) {
        char name[64];
        snprintf(name, sizeof name, "%s_%05d.png", base.c_str(), i);
        // Frames lie side by side, each 8 to the right of the last: frame 1 starts at {8,0}. They
        // are untrimmed and unrotated, so a skin's size is exactly 8 x 16.
        entries += std::string("<key>") + name + "</key><dict><key>frame</key><string>{{" + std::to_string(8 * i) +
                   ",0},{8,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/></dict>";
    }
    return env.writeWritable(folder + base + ".plist",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key>"
                             "<dict>" + entries + "</dict><key>metadata</key><dict><key>format</key><integer>2"
                             "</integer><key>textureFileName</key><string>" + base + ".png</string></dict></dict></plist>");
}

void CharacterTest::configureModels() {
    // The skeleton's own displays name model 12's frames of action 0; other models and actions
    // show theirs only when a body puts its skins on.
    writeSkeleton("chr/walk.ExportJson", 2, "12_0");
    for (int model : {12, 13}) {
        for (int action : {0, 1, 3, 4, 5, 9}) writeSheet("chr/", model, action, 2);
    }
    KvModelResConfig* config = KvModelResConfig::sharedKvModelResConfig();
    // Model 14 is registered but gets no sheets above, which gives the tests a known model without
    // frames.
    for (int model : {12, 13, 14}) config->setModelId(model);
    for (int action : {0, 1, 3, 4, 5, 9}) config->setActionConfig(action, 'a');
    config->setModelType('a', env.writablePath() + "chr/", "walk");
}

int CharacterTest::sheetUsers(const std::string& key) {
    const UsedModel* model = KvModelResConfig::sharedKvModelResConfig()->getSpriteModule()->model(key);
    return model ? model->users : 0;
}

void CharacterTest::drainSheetReleases() {
    KvLoadSpriteModule* module = KvModelResConfig::sharedKvModelResConfig()->getSpriteModule();
    while (module->loadObject() > 0) {
    }
}

}  // namespace kvtest
