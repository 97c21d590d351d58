// Writing a file so that readers see either the old file or the complete new one.
#pragma once

#include <functional>
#include <string>

#include "pdb/byte_sink.h"

namespace vurovaz {

enum class FileWriteResult : int {
  written = 0,
  cannotCreate = 1,   // no temporary file could be created beside the target
  writeFailed = 2,    // a write, the flush or the close failed (full disk), or produce gave up
  cannotReplace = 3,  // the finished file could not be renamed over the target
};

// Runs produce on a sink into a fresh temporary file in the target's folder, flushes and closes
// it and renames it over path. On every failure the temporary file is removed and an existing
// file at path is left untouched. path is taken as bytes (CP932 on Windows).
[[nodiscard]] FileWriteResult replaceFile(const std::string& path,
                                          const std::function<bool(ByteSink&)>& produce);

}  // namespace vurovaz
