/*
 * Each typed read starts from the caller's default and passes it to a KvStringUtil conversion,
 * which writes to it only on success. A missing column and text that does not convert therefore
 * give the same result.
 */
#include "framework/orvane/utils/CsvReader.h"

#include "framework/orvane/utils/KvStringUtil.h"

const std::string* CsvReader::getVal(const std::string& column) const {
  auto it = m_row.find(column);
  return it == m_row.end() ? nullptr : &it->second;
}

std::string CsvReader::readAsString(const std::string& column, const std::string& defaultValue) const {
  const std::string* value = getVal(column);
  return value ? *value : defaultValue;
}

int CsvReader::readAsInt(const std::string& column, int defaultValue) const {
  const std::string* value = getVal(column);
  int result = defaultValue;
  // Leading digits are enough: "12abc" reads as 12, while an empty field keeps the default.
  if (value) KvStringUtil::toInt(value->c_str(), result);
  return result;
}

float CsvReader::readAsFloat(const std::string& column, float defaultValue) const {
  const std::string* value = getVal(column);
  float result = defaultValue;
  if (value) KvStringUtil::toFloat(value->c_str(), result);
  return result;
}

bool CsvReader::readAsBool(const std::string& column, bool defaultValue) const {
  const std::string* value = getVal(column);
  bool result = defaultValue;
  if (value) KvStringUtil::toBool(value->c_str(), result);
  return result;
}
