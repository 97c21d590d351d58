// Where the game writers put their files: through the program's one safe writer.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "pdb/byte_sink.h"

namespace vurovaz::gamewriter {

// Writes gameFolder/<folder>/<name> (folder "Image" or "system") with produce's bytes, creating
// the folder. Anything but a folder in the folder's place (a link to one included) is refused, as
// the writer refuses anything but a regular file in the file's place. False when it cannot;
// error then names the file relative to the game folder and says why.
[[nodiscard]] bool writeGameFile(const std::filesystem::path& gameFolder, std::string_view folder,
                                 const std::string& name, const std::function<bool(ByteSink&)>& produce,
                                 std::string* error);

}  // namespace vurovaz::gamewriter
