// Taking the program's output apart in the tests: lines, counts of a piece,
// and regular expressions that match a message to the letter.
#pragma once

#include <string>
#include <vector>

namespace vorlo::test_support {

// The lines of `text` without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// Whether `part` stands anywhere in `text`.
bool contains(const std::string& text, const std::string& part);

// How often `piece` stands in `text`, overlapping occurrences included.
int count_of(const std::string& text, const std::string& piece);

// A regular expression matching `text` literally.
std::string literally(const std::string& text);

// A parameterised test case's name made from any text: letters and digits
// kept, every other run of characters one underscore, none at either end
// ("2-6" gives "2_6"); "empty" when nothing is left.
std::string case_name(const std::string& text);

}  // namespace vorlo::test_support
