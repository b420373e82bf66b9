/*
 * Turns the bytes of a JSON skeleton into ArmatureData, or into null and an error text. parse
 * first refuses oversized, too deeply nested and malformed input, then reads version, frame rate,
 * sheets, bones and animations in that order through one Reader, which keeps the first error.
 * Bones must come before animations, because tracks name bones and keyframes are checked against a
 * bone's displays. Playback depends on the rules enforced here: parents precede their children,
 * track indices point at existing bones, and keyframe positions rise and stay below the frame
 * count.
 */
#include "engine/armature/ArmatureData.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

using Json = nlohmann::json;

// Deeper than any skeleton needs; checked before parsing so a pathological file costs nothing.
constexpr int kMaxNesting = 32;
// Coordinates, angles and scales beyond this are no drawing anyone meant; within it they fit a float
// with room for the pose arithmetic.
constexpr double kMaxMagnitude = 1e9;

// Counts open brackets in one pass without building anything. Brackets inside strings are text and
// must not count, hence the inString state.
bool nestsTooDeep(const std::string& bytes) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (inString) {
      // Skips the escaped character, so an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The 32nd open level still passes; the 33rd is refused.
      if (++depth > kMaxNesting) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// Reads typed members and keeps the first error, with the member's path, for the log line.
class Reader {
 public:
  // The error string doubles as the failure flag, so it has to be empty when reading starts; parse
  // clears it first. The Reader only borrows the pointer.
  explicit Reader(std::string* error) : error_(error) {}

  bool failed() const { return !error_->empty(); }
  // The result is false in every case, so a caller can record an error and leave in one return
  // statement. Later errors do not overwrite the first.
  bool fail(const std::string& where, const std::string& what) {
    if (error_->empty()) *error_ = where + ": " + what;
    return false;
  }

  // An optional number member in [low, high]; absent leaves *out as it is.
  bool number(const Json& object, const char* key, const std::string& where, double low, double high, double* out) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_number()) return fail(where + "." + key, "not a number");
    const double v = it->get<double>();
    if (!std::isfinite(v) || v < low || v > high) return fail(where + "." + key, "out of range");
    *out = v;
    return true;
  }
  bool floatMember(const Json& object, const char* key, const std::string& where, float* out) {
    // Starts from the current value, so an absent member writes the default back unchanged. The
    // range check happens in double, before the narrowing to float.
    double v = *out;
    if (!number(object, key, where, -kMaxMagnitude, kMaxMagnitude, &v)) return false;
    *out = static_cast<float>(v);
    return true;
  }
  bool integer(const Json& object, const char* key, const std::string& where, long low, long high, int* out) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    // A number written with a fraction, such as 24.0, is refused here even though its value is
    // whole.
    if (!it->is_number_integer()) return fail(where + "." + key, "not an integer");
    // Large unsigned values are capped at 2^62 before the signed conversion. Without the cap
    // 18446744073709551615 would wrap to -1, which is a valid display index; capped, it fails the
    // range test below.
    long long v = 0;
    if (it->is_number_unsigned())
      v = static_cast<long long>(std::min<unsigned long long>(it->get<unsigned long long>(), 1ull << 62));
    else
      v = it->get<long long>();
    if (v < low || v > high) return fail(where + "." + key, "out of range");
    *out = static_cast<int>(v);
    return true;
  }
  bool string(const Json& object, const char* key, const std::string& where, std::string* out) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_string()) return fail(where + "." + key, "not a string");
    *out = it->get<std::string>();
    return true;
  }
  bool boolean(const Json& object, const char* key, const std::string& where, bool* out) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_boolean()) return fail(where + "." + key, "not a boolean");
    *out = it->get<bool>();
    return true;
  }
  // An optional array member of at most max entries (null when absent).
  const Json* array(const Json& object, const char* key, const std::string& where, size_t max) {
    // Null stands for an absent member as well as for a refused one, so callers that allow absence
    // must ask failed() to tell them apart.
    const auto it = object.find(key);
    if (it == object.end()) return nullptr;
    if (!it->is_array()) return fail(where + "." + key, "not an array"), nullptr;
    // The comma operator records the error, drops the false that fail returns and yields null.
    if (it->size() > max) return fail(where + "." + key, "more than " + std::to_string(max) + " entries"), nullptr;
    // Points into the parsed document and is valid only while that exists; parse keeps it until
    // all reading is done.
    return &*it;
  }
  // Checks presence only. The typed read that follows checks the type and would accept a missing
  // member silently.
  bool required(const Json& object, const char* key, const std::string& where) {
    return object.contains(key) || fail(where, std::string("no ") + key);
  }

 private:
  std::string* error_;
};

std::string at(const std::string& where, size_t index) { return where + "[" + std::to_string(index) + "]"; }

// Appends one bone's displays. displayCount runs on across the bones, so the limit holds for the
// whole skeleton as well as for a single bone.
bool readDisplays(Reader& r, const Json& bone, const std::string& where, size_t* displayCount, BoneData* out) {
  const Json* displays = r.array(bone, "displays", where, ArmatureData::kMaxDisplays);
  if (r.failed()) return false;
  if (!displays) return true;
  *displayCount += displays->size();
  // Refused before this bone's entries are read, so no time goes into a list that is too long.
  if (*displayCount > ArmatureData::kMaxDisplays)
    return r.fail(where + ".displays", "more than " + std::to_string(ArmatureData::kMaxDisplays) + " displays in all");
  for (size_t i = 0; i < displays->size(); ++i) {
    const Json& d = (*displays)[i];
    const std::string w = at(where + ".displays", i);
    if (!d.is_object()) return r.fail(w, "not an object");
    DisplayData display;
    if (!r.string(d, "frame", w, &display.frame) || !r.floatMember(d, "x", w, &display.x) ||
        !r.floatMember(d, "y", w, &display.y))
      return false;
    out->displays.push_back(std::move(display));
  }
  return true;
}

bool readBones(Reader& r, const Json& root, ArmatureData* out) {
  if (!r.required(root, "bones", "skeleton")) return false;
  const Json* bones = r.array(root, "bones", "skeleton", ArmatureData::kMaxBones);
  // The member is known to exist, so null here means that array has already recorded an error.
  if (!bones) return false;
  size_t displayCount = 0;
  for (size_t i = 0; i < bones->size(); ++i) {
    const Json& b = (*bones)[i];
    const std::string w = at("bones", i);
    if (!b.is_object()) return r.fail(w, "not an object");
    BoneData bone;
    if (!r.required(b, "name", w) || !r.string(b, "name", w, &bone.name)) return false;
    if (bone.name.empty()) return r.fail(w + ".name", "empty");
    // The current bone is appended only at the end of the loop, so this search sees just the
    // earlier ones. An empty name was refused above.
    if (out->boneIndex(bone.name) >= 0) return r.fail(w + ".name", "\"" + bone.name + "\" repeated");
    std::string parent;
    if (!r.string(b, "parent", w, &parent)) return false;
    // Tests for the key rather than for an empty string: a bone without the member keeps its
    // default parent index, while an explicit empty parent matches no bone and is an error.
    if (b.contains("parent")) {
      // Looking only among earlier bones rules out cycles and self-parenting, and lets the
      // armature create its bones in one forward pass.
      bone.parent = out->boneIndex(parent);
      if (bone.parent < 0) return r.fail(w + ".parent", "\"" + parent + "\" is no earlier bone");
    }
    if (!r.floatMember(b, "x", w, &bone.x) || !r.floatMember(b, "y", w, &bone.y) ||
        !r.floatMember(b, "rotation", w, &bone.rotation) || !r.floatMember(b, "scaleX", w, &bone.scaleX) ||
        !r.floatMember(b, "scaleY", w, &bone.scaleY) || !r.integer(b, "z", w, -1000000, 1000000, &bone.z) ||
        !readDisplays(r, b, w, &displayCount, &bone))
      return false;
    out->bones.push_back(std::move(bone));
  }
  return true;
}

bool readKeyframe(Reader& r, const Json& k, const std::string& w, const AnimationData& animation,
                  const BoneData& bone, KeyframeData* out) {
  if (!k.is_object()) return r.fail(w, "not an object");
  // The upper bound is the largest double below the frame count, because number includes its
  // limits. With 30 frames, 29.5 is accepted and 30 is refused, matching playback positions, which
  // stay below the count.
  if (!r.required(k, "at", w) ||
      !r.number(k, "at", w, 0.0, std::nextafter(static_cast<double>(animation.frames), 0.0), &out->at))
    return false;
  // Read through a double because number writes one, and floatMember would allow far more than 0
  // to 255.
  double opacity = out->opacity;
  if (!r.floatMember(k, "x", w, &out->x) || !r.floatMember(k, "y", w, &out->y) ||
      !r.floatMember(k, "rotation", w, &out->rotation) || !r.floatMember(k, "scaleX", w, &out->scaleX) ||
      !r.floatMember(k, "scaleY", w, &out->scaleY) || !r.number(k, "opacity", w, 0.0, 255.0, &opacity))
    return false;
  out->opacity = static_cast<float>(opacity);
  // Remembers whether the member was given, since its value alone cannot tell a chosen display
  // from the default. Playback skips keyframes without it when looking for the display to show.
  out->hasDisplay = k.contains("display");
  // The bound follows the bone: with three displays -1 to 2 are accepted, with none only -1.
  return r.integer(k, "display", w, -1, static_cast<long>(bone.displays.size()) - 1, &out->display);
}

bool readTracks(Reader& r, const Json& a, const std::string& where, const ArmatureData& armature,
                AnimationData* out) {
  const auto tracks = a.find("tracks");
  if (tracks == a.end()) return true;
  if (!tracks->is_object()) return r.fail(where + ".tracks", "not an object");
  // Keys are unique in the parsed object, so a bone gets at most one track per animation.
  for (const auto& [boneName, keyframes] : tracks->items()) {
    const std::string w = where + ".tracks." + boneName;
    // Stored as an index, which playback uses on the armature's bone list without a further check.
    const int bone = armature.boneIndex(boneName);
    if (bone < 0) return r.fail(w, "no such bone");
    if (!keyframes.is_array()) return r.fail(w, "not an array");
    if (keyframes.size() > ArmatureData::kMaxKeyframes)
      return r.fail(w, "more than " + std::to_string(ArmatureData::kMaxKeyframes) + " keyframes");
    TrackData track;
    track.bone = bone;
    for (size_t i = 0; i < keyframes.size(); ++i) {
      // Each keyframe starts from the defaults, so an omitted member does not carry over from the
      // keyframe before it.
      KeyframeData keyframe;
      if (!readKeyframe(r, keyframes[i], at(w, i), *out, armature.bones[static_cast<size_t>(bone)], &keyframe))
        return false;
      // Positions must rise strictly: 5 followed by 5 is refused. Playback searches the list by
      // bisection and divides by the distance between neighbours, which a repeat would make zero.
      if (!track.keyframes.empty() && keyframe.at <= track.keyframes.back().at)
        return r.fail(at(w, i) + ".at", "does not rise");
      track.keyframes.push_back(keyframe);
    }
    out->tracks.push_back(std::move(track));
  }
  return true;
}

bool readAnimations(Reader& r, const Json& root, ArmatureData* out) {
  const Json* animations = r.array(root, "animations", "skeleton", ArmatureData::kMaxAnimations);
  // Animations are optional, unlike bones: absence succeeds with an empty list, and only a
  // recorded error fails.
  if (!animations) return !r.failed();
  for (size_t i = 0; i < animations->size(); ++i) {
    const Json& a = (*animations)[i];
    const std::string w = at("animations", i);
    if (!a.is_object()) return r.fail(w, "not an object");
    AnimationData animation;
    // The frame count has to be read before the tracks, because it limits the keyframe positions.
    if (!r.required(a, "name", w) || !r.string(a, "name", w, &animation.name) || !r.required(a, "frames", w) ||
        !r.integer(a, "frames", w, 1, ArmatureData::kMaxFrames, &animation.frames) ||
        !r.boolean(a, "loop", w, &animation.loop))
      return false;
    if (out->animationIndex(animation.name) >= 0) return r.fail(w + ".name", "\"" + animation.name + "\" repeated");
    if (!readTracks(r, a, w, *out, &animation)) return false;
    out->animations.push_back(std::move(animation));
  }
  return true;
}

bool readSheets(Reader& r, const Json& root, ArmatureData* out) {
  const Json* sheets = r.array(root, "sheets", "skeleton", 256);
  // A missing list is fine; a member of the wrong type or with too many entries is not.
  if (!sheets) return !r.failed();
  for (size_t i = 0; i < sheets->size(); ++i) {
    const Json& s = (*sheets)[i];
    if (!s.is_string()) return r.fail(at("sheets", i), "not a string");
    const std::string sheet = s.get<std::string>();
    // Beside the skeleton: a plain file name, never a path that could lead elsewhere.
    if (sheet.empty() || sheet == "." || sheet == ".." || sheet.find('/') != std::string::npos ||
        sheet.find('\\') != std::string::npos)
      return r.fail(at("sheets", i), "\"" + sheet + "\" is no file name beside the skeleton");
    out->sheets.push_back(sheet);
  }
  return true;
}

}  // namespace

std::shared_ptr<const ArmatureData> ArmatureData::parse(const std::string& bytes, const std::string& name,
                                                        std::string* error) {
  error->clear();
  // The size and nesting checks come first because they are cheap and bound the work and recursion
  // of what follows.
  if (bytes.size() > kMaxFileBytes) {
    *error = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return nullptr;
  }
  if (nestsTooDeep(bytes)) {
    *error = "nested deeper than " + std::to_string(kMaxNesting);
    return nullptr;
  }
  // With exceptions off, malformed input comes back as a discarded value instead of being thrown.
  const Json root = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) {
    *error = "not JSON";
    return nullptr;
  }
  if (!root.is_object()) {
    *error = "not an object";
    return nullptr;
  }
  Reader r(error);
  // Filled locally and returned only after every reader has succeeded, so a caller does not
  // receive a half-read skeleton.
  auto data = std::make_shared<ArmatureData>();
  data->name = name;
  int version = 0;
  if (!r.required(root, "skeleton", "skeleton") || !r.integer(root, "skeleton", "skeleton", 0, 1 << 30, &version))
    return nullptr;
  // The version decides how the rest is understood, so it is settled before any other member is
  // read.
  if (version != 1) {
    r.fail("skeleton.skeleton", "version " + std::to_string(version) + " unknown");
    return nullptr;
  }
  double frameRate = data->frameRate;
  if (!r.number(root, "frameRate", "skeleton", 0.0, kMaxMagnitude, &frameRate)) return nullptr;
  // number includes its lower limit and lets 0 through, yet at that rate playback would never
  // advance. An absent member keeps the default, which passes the same test.
  if (frameRate <= 0.0) {
    r.fail("skeleton.frameRate", "not above 0");
    return nullptr;
  }
  data->frameRate = static_cast<float>(frameRate);
  // Short-circuiting stops at the first reader that fails.
  if (!readSheets(r, root, data.get()) || !readBones(r, root, data.get()) || !readAnimations(r, root, data.get()))
    return nullptr;
  return data;
}

// A linear search that also serves during parsing, when bones holds only what has been read so
// far. The result is -1 when nothing matches.
int ArmatureData::boneIndex(const std::string& boneName) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == boneName) return static_cast<int>(i);
  return -1;
}

// Also the duplicate check while animations are being read; -1 then means that the name is still
// free.
int ArmatureData::animationIndex(const std::string& animationName) const {
  for (size_t i = 0; i < animations.size(); ++i)
    if (animations[i].name == animationName) return static_cast<int>(i);
  return -1;
}

}  // namespace engine
