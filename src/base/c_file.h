// A C stream that is closed on every path. A caller that must know whether the last buffered
// write reached the file closes it itself: std::fclose(file.release()).
#pragma once

#include <cstdio>
#include <memory>

namespace vurovaz {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { (void)std::fclose(file); }
};
using CFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace vurovaz
