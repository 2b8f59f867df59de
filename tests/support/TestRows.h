#pragma once
// Parameterised tests whose instances are named after their rows, so that a failure names
// the row that failed: a row type has a `name`; characters a test name cannot hold become
// '_'.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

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
