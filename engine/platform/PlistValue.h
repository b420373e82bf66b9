// One node of a property list: dictionary, array, string, 64-bit integer, real, boolean, date
// (kept as its text) or data (decoded bytes). Null stands for "nothing read".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {

class PlistValue {
 public:
  enum class Type { Null, Dict, Array, String, Integer, Real, Boolean, Date, Data };
  using Dict = std::map<std::string, PlistValue>;
  using Array = std::vector<PlistValue>;

  PlistValue() = default;
  static PlistValue makeDict(Dict entries = {});
  static PlistValue makeArray(Array items = {});
  static PlistValue makeString(std::string text);
  static PlistValue makeInteger(int64_t value);
  static PlistValue makeReal(double value);
  static PlistValue makeBoolean(bool value);
  static PlistValue makeDate(std::string text);
  static PlistValue makeData(std::string bytes);

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isDict() const { return type_ == Type::Dict; }
  bool isArray() const { return type_ == Type::Array; }

  // Empty containers when the value is of another kind, so lookups chain safely.
  const Dict& asDict() const;
  const Array& asArray() const;
  Dict& mutableDict();
  Array& mutableArray();
  // The value's text: strings, dates and data as they are, numbers and booleans formatted
  // ("true"/"false"); empty for containers and null.
  std::string asString() const;
  // Numbers convert between each other; strings are parsed; otherwise the fallback.
  int64_t asInteger(int64_t fallback = 0) const;
  double asReal(double fallback = 0) const;
  bool asBoolean(bool fallback = false) const;

  // The entry of a dictionary, or a null value when absent or not a dictionary.
  const PlistValue& operator[](const std::string& key) const;

  bool operator==(const PlistValue& other) const;
  bool operator!=(const PlistValue& other) const { return !(*this == other); }

 private:
  Type type_ = Type::Null;
  std::string text_;  // string, date, data
  int64_t integer_ = 0;  // integer, boolean
  double real_ = 0;
  Dict dict_;
  Array array_;
};

}  // namespace engine
