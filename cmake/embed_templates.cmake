# Writes OUTPUT, the C++ source of output::kShippedTemplates, from the
# template files given in TEMPLATES (a list): each file's bytes as a
# string of hexadecimal escapes, named after the file without ".mustache".
set(body "")
set(entries "")
list(SORT TEMPLATES)
set(index 0)
foreach(path IN LISTS TEMPLATES)
  get_filename_component(name ${path} NAME_WE)
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # 32 bytes a line.
  set(escaped "")
  set(offset 0)
  while(offset LESS hex_length)
    string(SUBSTRING "${hex}" ${offset} 64 piece)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" piece "${piece}")
    string(APPEND escaped "\n    \"${piece}\"")
    math(EXPR offset "${offset} + 64")
  endwhile()
  string(APPEND body "const char kText${index}[] =${escaped};\n")
  string(APPEND entries "    {\"${name}\", std::string_view(kText${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Written by cmake/embed_templates.cmake from templates/; not to be edited.
#include \"output/shipped_templates.h\"

namespace output {
namespace {

// clang-format off
${body}// clang-format on

}  // namespace

const ShippedTemplate kShippedTemplates[] = {
${entries}};
const std::size_t kShippedTemplateCount = ${index};

}  // namespace output
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
