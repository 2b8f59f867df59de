#pragma once
// Parameterised tests whose instances are named after their rows, so that a failure names
// the row that failed: a row type is a NamedRow; characters a test name cannot hold become
// '_'.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <tuple>

// The base of a row type: a failure prints the row as its name.
struct NamedRow {
  const char* name;
};

inline std::ostream& operator<<(std::ostream& os, const NamedRow& row) { return os << row.name; }

inline std::string TestName(std::string text) {
  for (char& c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return text;
}

struct RowName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return TestName(info.param.name);
  }
};

// Instances over the three dialects: Dialect0, Dialect1, Dialect2.
struct DialectName {
  std::string operator()(const testing::TestParamInfo<int>& info) const {
    return "Dialect" + std::to_string(info.param);
  }
};

// Instances over a dialect and a row: Dialect1_<row name>.
struct DialectRowName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<std::tuple<int, Row>>& info) const {
    return "Dialect" + std::to_string(std::get<0>(info.param)) + "_" + TestName(std::get<1>(info.param).name);
  }
};

// Instances over the program's language numbers: German .. Spanish for 1 .. 5, others by
// their number (Language0, LanguageMinus1).
struct LanguageName {
  std::string operator()(const testing::TestParamInfo<int>& info) const {
    static const char* const kNames[] = {"German", "English", "French", "Italian", "Spanish"};
    const int lang = info.param;
    if (lang >= 1 && lang <= 5) return kNames[lang - 1];
    return lang < 0 ? "LanguageMinus" + std::to_string(-lang) : "Language" + std::to_string(lang);
  }
};
