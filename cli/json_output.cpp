/*
 * Starts a command's JSON document, converts game text for its fields, and finally serializes it
 * whole to stdout.
 */
#include "json_output.h"

#include <cerrno>
#include <cstdio>

#include "base/visible_text.h"
#include "command_line.h"
#include "standard_output.h"
#include "textconv/textconv.h"

namespace vurovaz::cli {

Json jsonDocument(std::string_view command) {
  Json document = Json::object();
  // Insertion order is kept by ordered_json, so these two stay ahead of the command's fields.
  document["schema"] = kJsonSchema;
  document["command"] = std::string(command);
  return document;
}

std::string jsonGameText(std::string_view cp932) {
  return cp932ToUtf8(visibleText(cp932, TextEncoding::cp932));
}

bool printJson(const Json& document, Language language) {
  // With the default strict handler, dump would throw on a path that is not UTF-8.
  const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
  // A short fwrite leaves the stream's error flag set, which this call tests.
  return standardOutputWritten(language);
}

}  // namespace vurovaz::cli
