// Names of the cases of parameterised tests, as CTest lists them: short,
// readable and the same in every build, so that a failing case can be run
// again by name.
#ifndef KORVEN_TESTS_CASE_NAME_H_
#define KORVEN_TESTS_CASE_NAME_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace unit {

// A test name for a case's text: letters and digits as they are, a run of
// four or more of one letter or digit as its length and the letter
// ("300x"), each other ASCII byte as '_', each byte past ASCII in hex
// ("x955C" for 表), "empty" for no text; cut to 40 characters.
inline std::string caseName(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::size_t kMostCharacters = 40;
  std::string name;
  bool in_hex = false;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    std::size_t run = 1;
    while (i + run < text.size() && text[i + run] == text[i]) ++run;
    if (alnum && run >= 4) {
      name += std::to_string(run) + static_cast<char>(c);
      i += run;
      in_hex = false;
      continue;
    }
    if (alnum) {
      name += static_cast<char>(c);
      in_hex = false;
    } else if (c >= 0x80) {
      if (!in_hex) name += 'x';
      name += kHex[c >> 4];
      name += kHex[c & 0xF];
      in_hex = true;
    } else {
      name += '_';
      in_hex = false;
    }
    ++i;
  }
  if (name.size() > kMostCharacters) name.resize(kMostCharacters);
  return name.empty() ? "empty" : name;
}

// The name generator of a table whose cases say which they are in a text
// field (std::string or const char*, nullptr named "unset"):
// INSTANTIATE_TEST_SUITE_P(P, S, Values(...), NamedBy<&Case::field>()).
template <auto Field>
struct NamedBy {
  template <class Info>
  std::string operator()(const Info& info) const {
    const auto& text = info.param.*Field;
    if constexpr (std::is_pointer_v<std::decay_t<decltype(text)>>) {
      if (text == nullptr) return "unset";
    }
    return caseName(text);
  }
};

// The same, with the case's place in its table in front, for tables whose
// texts differ only in bytes that caseName writes alike ('/' and '\\',
// CR and LF): "3_C__BBS".
template <auto Field>
struct IndexedBy {
  template <class Info>
  std::string operator()(const Info& info) const {
    return std::to_string(info.index) + "_" + NamedBy<Field>()(info);
  }
};

}  // namespace unit

#endif  // KORVEN_TESTS_CASE_NAME_H_
