/*
 * Implements a property list node as a type tag plus storage fields. The make functions set type_
 * and the matching field together, and the accessors check type_ before they read a field.
 * Strings, dates and data share text_, integers and booleans share integer_, so only type_ tells
 * them apart. Reading a value as another kind converts it or gives a fallback or empty result,
 * whereas the mutable accessors replace the value.
 */
#include "engine/platform/PlistValue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace engine {

PlistValue PlistValue::makeDict(Dict entries) {
  PlistValue v;
  v.type_ = Type::Dict;
  v.dict_ = std::move(entries);
  return v;
}

PlistValue PlistValue::makeArray(Array items) {
  PlistValue v;
  v.type_ = Type::Array;
  v.array_ = std::move(items);
  return v;
}

PlistValue PlistValue::makeString(std::string text) {
  PlistValue v;
  v.type_ = Type::String;
  v.text_ = std::move(text);
  return v;
}

PlistValue PlistValue::makeInteger(int64_t value) {
  PlistValue v;
  v.type_ = Type::Integer;
  v.integer_ = value;
  return v;
}

PlistValue PlistValue::makeReal(double value) {
  PlistValue v;
  v.type_ = Type::Real;
  v.real_ = value;
  return v;
}

PlistValue PlistValue::makeBoolean(bool value) {
  PlistValue v;
  v.type_ = Type::Boolean;
  v.integer_ = value ? 1 : 0;
  return v;
}

PlistValue PlistValue::makeDate(std::string text) {
  PlistValue v = makeString(std::move(text));
  v.type_ = Type::Date;
  return v;
}

PlistValue PlistValue::makeData(std::string bytes) {
  PlistValue v = makeString(std::move(bytes));
  v.type_ = Type::Data;
  return v;
}

// The static empty dictionary outlives the call, so the reference is valid for other kinds too.
const PlistValue::Dict& PlistValue::asDict() const {
  static const Dict empty;
  return type_ == Type::Dict ? dict_ : empty;
}

const PlistValue::Array& PlistValue::asArray() const {
  static const Array empty;
  return type_ == Type::Array ? array_ : empty;
}

// A value of another kind loses its content here and becomes an empty dictionary.
PlistValue::Dict& PlistValue::mutableDict() {
  if (type_ != Type::Dict) *this = makeDict();
  return dict_;
}

PlistValue::Array& PlistValue::mutableArray() {
  if (type_ != Type::Array) *this = makeArray();
  return array_;
}

std::string PlistValue::asString() const {
  // Large enough for the longest results: 20 characters for the lowest 64-bit integer, 24 for
  // -1.7976931348623157e+308.
  char buffer[32];
  switch (type_) {
    case Type::String:
    case Type::Date:
    case Type::Data:
      return text_;
    case Type::Integer:
      std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(integer_));
      return buffer;
    case Type::Real:
      // 17 significant digits let a finite double be read back exactly; 0.1 prints as
      // 0.10000000000000001.
      std::snprintf(buffer, sizeof buffer, "%.17g", real_);
      return buffer;
    case Type::Boolean:
      return integer_ ? "true" : "false";
    default:
      return "";
  }
}

int64_t PlistValue::asInteger(int64_t fallback) const {
  switch (type_) {
    case Type::Integer:
    case Type::Boolean:
      return integer_;
    case Type::Real:
      // Outside this range (and for NaN) the conversion would be undefined.
      return real_ > -9.2e18 && real_ < 9.2e18 ? static_cast<int64_t>(real_) : fallback;
    case Type::String: {
      const char* begin = text_.c_str();
      char* end = nullptr;
      errno = 0;
      long long parsed = std::strtoll(begin, &end, 10);
      // The whole text must be a number in range: "" stops at begin and "12px" leaves 'p', so both
      // give the fallback.
      return end == begin || *end || errno == ERANGE ? fallback : parsed;
    }
    default:
      return fallback;
  }
}

double PlistValue::asReal(double fallback) const {
  switch (type_) {
    case Type::Integer:
    case Type::Boolean:
      return static_cast<double>(integer_);
    case Type::Real:
      return real_;
    case Type::String: {
      const char* begin = text_.c_str();
      char* end = nullptr;
      double parsed = std::strtod(begin, &end);
      return end == begin || *end ? fallback : parsed;
    }
    default:
      return fallback;
  }
}

bool PlistValue::asBoolean(bool fallback) const {
  switch (type_) {
    case Type::Boolean:
    case Type::Integer:
      return integer_ != 0;
    case Type::Real:
      return real_ != 0;
    case Type::String:
      // Matching is exact and case-sensitive, so "True" gives the fallback.
      if (text_ == "true" || text_ == "YES" || text_ == "1") return true;
      if (text_ == "false" || text_ == "NO" || text_ == "0") return false;
      return fallback;
    default:
      return fallback;
  }
}

// Uses find(), so unlike the map's own operator[] a missing key adds no entry. The reference
// points into this value and lasts only as long as the entry does.
const PlistValue& PlistValue::operator[](const std::string& key) const {
  static const PlistValue null;
  if (type_ != Type::Dict) return null;
  auto it = dict_.find(key);
  return it == dict_.end() ? null : it->second;
}

// Kinds are compared first, so integer 1 equals neither real 1 nor boolean true. Containers
// compare their elements through this same operator.
bool PlistValue::operator==(const PlistValue& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::Null:
      return true;
    case Type::Dict:
      return dict_ == other.dict_;
    case Type::Array:
      return array_ == other.array_;
    case Type::Integer:
    case Type::Boolean:
      return integer_ == other.integer_;
    case Type::Real:
      return real_ == other.real_;
    default:
      return text_ == other.text_;
  }
}

}  // namespace engine
