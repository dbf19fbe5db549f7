// plystak's species count: the numeric fields (runs of digits and points)
// of a 255-character counts record.
#include <gtest/gtest.h>

#include <string>

#include "supercell_input.h"

namespace {

std::string line255(std::string text) {
  text.resize(255, ' ');
  return text;
}

TEST(NumElements, CountsRunsOfDigitsAndPoints) {
  const struct {
    std::string text;
    std::int32_t expected;
  } rows[] = {
      {line255("32 32"), 2},
      {line255("4   8     16"), 3},
      {line255("1.5e3"), 2},  // the runs 1.5 and 3
      {line255("-7"), 1},
      {line255("  2   1"), 2},
      {line255("1,2,3"), 3},
      {line255("Mo S"), 0},
      {line255("..."), 1},
      {line255(""), 0},
      {"", 0},
      // a run that reaches the 255th character counts too
      {std::string(254, ' ') + "7", 1},
      {"5" + std::string(252, ' ') + "42", 2},
      {std::string(255, '9'), 1},
      // only the text given is scanned
      {"12 34", 2},
  };
  for (const auto& r : rows) EXPECT_EQ(stacking::num_elements(r.text), r.expected) << "[" << r.text << "]";
  // each call starts afresh: a run reaching the end does not carry over
  EXPECT_EQ(stacking::num_elements(std::string(255, '1')), 1);
  EXPECT_EQ(stacking::num_elements(line255(" 3")), 1);
}

}  // namespace
