// The two databases a conversion writes, read back for the commands that look inside them. Each
// command says which kind it takes; a file of the other kind, or of neither, is named for what
// it is, with the command that reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostic_text.h"
#include "pdb/input_file.h"
#include "pdb/pdb_reader.h"

namespace vurovaz::cli {

enum class DatabaseKind : std::uint8_t { image, scenario, other };

// What a database's type and creator make of it.
[[nodiscard]] DatabaseKind databaseKind(const PdbFileView& file);
// "the image database (qlrimg.pdb)", "the scenario database (qlrscn.pdb)", or the type and creator.
[[nodiscard]] std::string databaseDescription(const PdbFileView& file, Language language = Language::english);

class DatabaseFile {
 public:
  // The messages of load are in language.
  explicit DatabaseFile(Language language = Language::english) : language_(language) {}
  DatabaseFile(const DatabaseFile&) = delete;  // the view points into bytes
  DatabaseFile& operator=(const DatabaseFile&) = delete;

  // Reads and parses path. On failure prints "vurovaz: error: PATH: reason" and gives false:
  // a file that cannot be read, is larger than any database of its record count can be (it is
  // not read then), is not a well-formed PDB, or (with expected) is not of that kind; the message
  // then names the commands that read the kind it is, or for check (command) says the order.
  [[nodiscard]] bool load(const std::string& path, std::optional<DatabaseKind> expected,
                          std::string_view command = {});

  [[nodiscard]] const PdbFileView& view() const { return view_; }
  [[nodiscard]] ByteSpan bytes() const { return bytes_; }

 private:
  Language language_;
  // The file into bytes_, or only its header when refusedSize is set to its size.
  [[nodiscard]] ReadResult read(const std::string& path, std::uint64_t& refusedSize);

  std::vector<std::uint8_t> bytes_;
  PdbFileView view_;
};

}  // namespace vurovaz::cli
