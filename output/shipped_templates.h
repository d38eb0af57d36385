// The templates that come with korven (templates/*.mustache), built into
// the program, so that it needs no file beside it to use them.
#ifndef KORVEN_OUTPUT_SHIPPED_TEMPLATES_H_
#define KORVEN_OUTPUT_SHIPPED_TEMPLATES_H_

#include <cstddef>
#include <string_view>

namespace output {

struct ShippedTemplate {
  std::string_view name;  // "bulletin": the file's name without ".mustache"
  std::string_view text;  // the file's bytes
};

// The shipped templates, in the order of their names
// (shipped_templates.cc, written at build time from templates/).
extern const ShippedTemplate kShippedTemplates[];
extern const std::size_t kShippedTemplateCount;

// The shipped template called name, or nullptr.
const ShippedTemplate* shippedTemplate(std::string_view name);

}  // namespace output

#endif  // KORVEN_OUTPUT_SHIPPED_TEMPLATES_H_
