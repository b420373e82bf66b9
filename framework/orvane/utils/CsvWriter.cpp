/*
 * Collects one row as text, so Clear has to come between two rows built with the same writer.
 */
#include "framework/orvane/utils/CsvWriter.h"

#include "engine/base/Log.h"
#include "framework/orvane/utils/KvStringUtil.h"

void CsvWriter::WriteStr(const std::string& text) {
  m_row += text;
  m_row += ',';
}

void CsvWriter::WriteInt(int value) { m_row += KvStringUtil::formatString("%d,", value); }

// formatString works in the C locale, so the decimal point cannot turn into a field-splitting
// comma.
void CsvWriter::WriteFloat(float value) { m_row += KvStringUtil::formatString("%.6f,", value); }

std::string CsvWriter::GetRowStr() const {
  if (!KV_CHECK(!m_row.empty())) return std::string();
  return m_row.substr(0, m_row.size() - 1);
}

void CsvWriter::Clear() { m_row.clear(); }
