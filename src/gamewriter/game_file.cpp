/*
 * Checks or creates the target folder, then hands the UTF-8 target path and the producer to
 * replaceFile, turning a failure at either stage into one message that starts with the relative
 * name.
 */
#include "gamewriter/game_file.h"

#include <system_error>

#include "pdb/atomic_file.h"

namespace vurovaz::gamewriter {

bool writeGameFile(const std::filesystem::path& gameFolder, std::string_view folder, const std::string& name,
                   const std::function<bool(ByteSink&)>& produce, std::string* error) {
  namespace fs = std::filesystem;
  const std::string relative = std::string(folder) + "/" + name;
  const auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = relative + ": " + why;
    return false;
  };
  const fs::path where = gameFolder / fs::path(std::string(folder));
  std::error_code code;
  const fs::file_status status = fs::symlink_status(where, code);
  // A missing folder may also set code, so this case is tested before the error branch.
  if (status.type() == fs::file_type::not_found) {
    // create_directories also returns false without an error when the folder has appeared in the
    // meantime, so only a set code counts as failure.
    if (!fs::create_directories(where, code) && code)
      return fail("cannot create the folder: " + code.message());
  } else if (code) {
    return fail(code.message());
  } else if (status.type() != fs::file_type::directory) {
    return fail(std::string(folder) + " is not a folder");
  }
  // The writer takes UTF-8 paths; path::string() would give the ANSI code page's bytes on Windows.
  const std::u8string target = (where / name).u8string();
  const FileWriteResult written = replaceFile(std::string(target.begin(), target.end()), produce);
  return written.ok() || fail(describeWriteFailure(written));
}

}  // namespace vurovaz::gamewriter
