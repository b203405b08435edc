# Writes a C++ source that holds text files as raw string literals, so that
# the declaration files are compiled into the program byte for byte.
#
#   cmake -DOUTPUT=<file.cpp> -DDECLARATIONS=<a.json;b.json> -DHISTORY=<file.json> -P embed_texts.cmake
set(delimiter "korvell_text")

function(raw_literal path out)
  file(READ "${path}" content)
  string(FIND "${content}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} holds the raw string delimiter")
  endif()
  set(${out} "R\"${delimiter}(${content})${delimiter}\"" PARENT_SCOPE)
endfunction()

set(entries "")
foreach(path IN LISTS DECLARATIONS)
  get_filename_component(provider "${path}" NAME_WE)
  raw_literal("${path}" literal)
  string(APPEND entries "    {\"${provider}\", ${literal}},\n")
endforeach()
raw_literal("${HISTORY}" history)

file(WRITE "${OUTPUT}.tmp" "// Generated from korvell-connectors/declarations by embed_texts.cmake; do not edit.
#include \"connectors/embedded_texts.hpp\"

namespace korvell::connectors {

namespace {

const EmbeddedDeclaration kDeclarations[] = {
${entries}};

}  // namespace

std::span<const EmbeddedDeclaration> embedded_declarations() { return kDeclarations; }

std::string_view method_contract_history_text() {
  return ${history};
}

}  // namespace korvell::connectors
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
