/*
 * Translates a script by reading each instruction's operands in full before writing anything for
 * it. translateScript drives one SourceReader and one Translator over the source and gathers each
 * result in a scratch vector, which reaches the output only if it fits whole. The opcode indexes a
 * table that gives the operand form. Text operands stay views into the source, while string lists
 * are unpacked into one shared ListArea that the writing step reads by index. Picture names are
 * assembled as zero-terminated parts and turned into numbers by the lookup callback.
 */
#include "scenario/translator.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <vector>

#include "scenario/name_lists.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"

namespace vurovaz {
namespace {

using script::OpcodeForm;

// Trail bytes that are also hex digits, such as 0x41 and 0x62, are written as escapes: a plain A
// or b would be taken into the escape before it.
constexpr std::string_view kEyeCatchPart1 =
    "\x83\x41\x83\x43\x83L\x83\x83\x83\x62\x83`\x97p\x97\xa7\x82\xbf\x8aG";  // アイキャッチ用立ち絵
constexpr std::string_view kMovePart1 = "\x88\xda\x93\xae\x89\xe6\x96\xca";  // 移動画面
constexpr std::string_view kMovePart2Prefix = "\x83L\x83\x83\x83\x89\x8aG/";  // キャラ絵/

// A list's strings one after another, each with its zero byte, in a zero-filled area. A string
// that does not fit whole is dropped with all after it; strings beyond the list read as empty.
class ListArea {
 public:
  void clear() {
    bytes_.fill(0);
    size_ = 0;
    full_ = false;
  }
  void append(std::string_view s) {
    // size_ never passes the area's size, so the subtraction cannot wrap. Once full_ is set, even
    // a shorter string is refused; otherwise it would take the index of the dropped one.
    if (full_ || s.size() + 1 > bytes_.size() - size_) {
      full_ = true;
      return;
    }
    std::copy(s.begin(), s.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += s.size() + 1;  // the zero byte is already there
  }
  // s1 is index 1.
  [[nodiscard]] std::string_view string(std::size_t index) const {
    // Walks from zero byte to zero byte, so an empty string keeps its index: "12", "", "ab" start
    // at 0, 3 and 4. The view points into bytes_ and holds only until the next clear or append.
    std::size_t start = 0;
    for (std::size_t i = 1; i < index && start < bytes_.size(); ++i) start = endOf(start) + 1;
    if (start >= bytes_.size()) return {};
    return asText(std::span(bytes_).subspan(start, endOf(start) - start));
  }
  // Takes the raw start of the area, zero bytes between strings included, which gives the same
  // layout as NameBuilder. The area must be at least as long as a PictureName.
  [[nodiscard]] PictureName pictureName() const {
    PictureName name;
    std::copy_n(bytes_.begin(), name.size(), name.begin());
    return name;
  }

 private:
  [[nodiscard]] std::size_t endOf(std::size_t start) const {
    const auto zero = std::find(bytes_.begin() + static_cast<std::ptrdiff_t>(start), bytes_.end(), 0);
    return static_cast<std::size_t>(zero - bytes_.begin());
  }

  std::array<std::uint8_t, script::kStringAreaBytes> bytes_{};
  std::size_t size_ = 0;
  bool full_ = false;
};

// The game's operands, read from untrusted bytes; a read past the end fails the reader for good.
class SourceReader {
 public:
  explicit SourceReader(ByteSpan source) : source_(source), cursor_(source) {}

  [[nodiscard]] bool ok() const { return cursor_.ok(); }
  [[nodiscard]] std::size_t position() const { return cursor_.position(); }
  std::uint8_t byte() { return cursor_.u8(); }
  std::uint32_t u32() { return cursor_.u32(); }
  // A text, cut to what the text area keeps (its zero byte included).
  std::string_view text() {
    // Only the view is cut; the cursor has already passed the whole string and stands at the next
    // operand.
    const auto s = string();
    return s.substr(0, script::kStringAreaBytes - 1);
  }
  void list(ListArea& area) {
    area.clear();
    const std::uint8_t count = cursor_.u8();
    // Strings that no longer fit the area are still read, since the cursor must end up behind the
    // whole list for the next opcode to be found.
    for (std::uint8_t i = 0; i < count && cursor_.ok(); ++i) area.append(string());
  }

 private:
  // The 2-byte field, then the bytes before the next zero byte; the zero byte is consumed.
  std::string_view string() {
    cursor_.skip(script::kStringFieldBytes);
    if (!cursor_.ok()) return {};
    // cursor_ was built over source_, so its position is also an offset into source_.
    const auto rest = source_.subspan(cursor_.position());
    const auto zero = std::find(rest.begin(), rest.end(), 0);
    const auto length = static_cast<std::size_t>(zero - rest.begin());
    const auto bytes = cursor_.bytes(length + 1);  // fails when there is no zero byte
    return cursor_.ok() ? asText(bytes.first(length)) : std::string_view{};
  }

  ByteSpan source_;
  LeCursor cursor_;
};

// Builds a PictureName from parts, each followed by a zero byte, cut at 64 bytes.
class NameBuilder {
 public:
  NameBuilder& bytes(std::string_view s) {
    for (const char c : s) {
      if (size_ < name_.size()) name_[size_++] = static_cast<std::uint8_t>(c);
    }
    return *this;
  }
  // The length is given explicitly because a string_view made from "\0" alone would be empty.
  // Parts "ab" and "c" give a, b, 0, c, 0 and then zero padding; in a full name the zero byte is
  // dropped too.
  NameBuilder& endPart() { return bytes(std::string_view("\0", 1)); }
  [[nodiscard]] const PictureName& name() const { return name_; }

 private:
  PictureName name_{};
  std::size_t size_ = 0;
};

// Keeps references to the script table and the lookup, so both must outlive it. list_ is
// overwritten by each instruction that has a list and must be used before the next one is read.
class Translator {
 public:
  Translator(const ScriptTable& scripts, const PictureLookup& lookupPicture)
      : scripts_(scripts), lookupPicture_(lookupPicture) {}

  // Reads one instruction and writes its byte code to out; false when its operands run past
  // the end of the source, in which case out is to be discarded.
  bool instruction(SourceReader& in, std::vector<std::uint8_t>& out) {
    const std::uint8_t opcode = in.byte();
    // The table is indexed by the raw byte, so it needs an entry for all 256 values.
    const OpcodeForm form = script::kOpcodeForms[opcode];
    const Operands operands = readOperands(form, in);
    if (!in.ok()) return false;
    out_ = &out;
    write(opcode, form, operands);
    return true;
  }

 private:
  struct Operands {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint32_t number = 0;
    std::string_view text;
  };

  // Dropped forms read their operands as well, because instructions carry no length and the reader
  // must reach the next opcode. List strings go to list_ rather than into the result.
  Operands readOperands(OpcodeForm form, SourceReader& in) {
    Operands operands;
    switch (form) {
      case OpcodeForm::dropped:
      case OpcodeForm::bare:
        break;
      case OpcodeForm::byteText:
        operands.a = in.byte();
        operands.text = in.text();
        break;
      case OpcodeForm::twoBytes:
        operands.a = in.byte();
        operands.b = in.byte();
        break;
      case OpcodeForm::picture:
      case OpcodeForm::pictureSet:
        operands.a = in.byte();
        in.list(list_);
        break;
      case OpcodeForm::droppedByte:
      case OpcodeForm::byte:
        operands.a = in.byte();
        break;
      case OpcodeForm::text:
        operands.text = in.text();
        break;
      case OpcodeForm::listValue:
      case OpcodeForm::droppedList:
      case OpcodeForm::command:
        in.list(list_);
        break;
      case OpcodeForm::packed:
      case OpcodeForm::scriptRow:
        operands.number = in.u32();
        break;
    }
    return operands;
  }

  void write(std::uint8_t opcode, OpcodeForm form, const Operands& operands) {
    if (form == OpcodeForm::dropped || form == OpcodeForm::droppedByte || form == OpcodeForm::droppedList)
      return;
    byte(opcode);
    switch (form) {
      case OpcodeForm::byteText:
        byte(operands.a);
        codedText(operands.text);
        break;
      case OpcodeForm::twoBytes:
        // Packs both operands into one byte, of which the low eight bits are kept: 2 and 5 give 2
        // * 64 + 5 = 133.
        byte(operands.a * 64u + operands.b);
        break;
      case OpcodeForm::picture:
        // The layer goes above the picture number in one 16-bit word; word() drops whatever is
        // shifted beyond that.
        word((static_cast<std::uint32_t>(operands.a) << script::kPictureLayerShift) +
             lookupPicture_(list_.pictureName()));
        break;
      case OpcodeForm::pictureSet:
        pictureSet(operands.a);
        break;
      case OpcodeForm::byte:
        byte(operands.a);
        break;
      case OpcodeForm::text:
        codedText(operands.text);
        break;
      case OpcodeForm::listValue:
        byte(valueOf(1));
        break;
      case OpcodeForm::packed:
        appendPacked(*out_, operands.number);
        break;
      case OpcodeForm::scriptRow:
        word(static_cast<std::uint32_t>(findScript(scripts_, static_cast<std::int32_t>(operands.number))));
        break;
      case OpcodeForm::command:
        command();
        break;
      // A bare instruction ends here with its opcode as the only byte.
      default:
        break;
    }
  }

  void pictureSet(std::uint8_t k) {
    byte(k);
    switch (script::pictureSetForm(k)) {
      case script::PictureSetForm::value:
        byte(valueOf(1));
        break;
      case script::PictureSetForm::eyeCatch: {
        const std::uint16_t first = eyeCatchFirst();
        word(first);
        word(eyeCatchSecond());
        break;
      }
      case script::PictureSetForm::layers:
        for (std::size_t i = 1; i <= 4; ++i) byte(valueOf(i));
        // Without a string 5 the word is 0 and no lookup is made, but its two bytes are still
        // written, so this form has a fixed length.
        word(list_.string(5).empty() ? 0 : picture(list_.string(5), list_.string(6)));
        break;
      case script::PictureSetForm::none:
        break;
    }
  }

  std::uint16_t eyeCatchFirst() {
    const auto s1 = list_.string(1);
    if (s1.starts_with("n") || s1.starts_with("\x8b\x76") || s1.starts_with("\x93\xde"))
      return 0;                                                                       // n, 久, 奈
    // For these two beginnings only the first character, two CP932 bytes, goes into the name;
    // whatever follows it is ignored.
    const bool shortName = s1.starts_with("\x97\xe7") || s1.starts_with("\x97\x95");  // 礼, 藍
    return picture(kEyeCatchPart1, shortName ? s1.substr(0, 2) : s1);
  }

  std::uint16_t eyeCatchSecond() {
    const auto s2 = list_.string(2);
    if (s2.empty() || s2.starts_with("\x81\x69")) return 0;  // （
    return picture(s2, list_.string(3));
  }

  void command() {
    const std::int32_t k = decimalValue(list_.string(1));
    // One byte is stored, but the form below is chosen from the full number. An empty list reads
    // as 0.
    byte(static_cast<std::uint32_t>(k));
    switch (script::commandForm(k)) {
      case script::CommandForm::placeTime:
        byte(nameNumber(kPlaceNames, list_.string(2)));
        byte(valueOf(3));
        byte(valueOf(4));
        byte(nameNumber(kWeekdayNames, list_.string(5)));
        break;
      case script::CommandForm::value:
        byte(valueOf(2));
        break;
      case script::CommandForm::number:
        appendPacked(*out_, valueOf(2));
        // The length depends on string 3: with "100" as string 2, an empty string 3 gives 41 24 00
        // 00, while "3" and "7" give 41 24 00 03 00 07.
        if (list_.string(3).empty()) {
          word(0);
        } else {
          word(valueOf(3));
          word(valueOf(4));
        }
        break;
      case script::CommandForm::move:
        byte(nameNumber(kSpotNames, list_.string(2)));
        word(movePicture());
        appendPacked(*out_, valueOf(4));
        break;
      case script::CommandForm::none:
        break;
    }
  }

  std::uint16_t movePicture() {
    const auto s3 = list_.string(3);
    if (s3.starts_with("n")) return 0;
    NameBuilder name;
    name.bytes(kMovePart1).endPart().bytes(kMovePart2Prefix).bytes(s3);
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be negative in
    // the comparison. The "1" joins the second part, before its closing zero byte.
    if (!s3.empty() && static_cast<std::uint8_t>(s3[0]) >= script::kMoveNameSuffixFrom) name.bytes("1");
    return lookupPicture_(name.endPart().name());
  }

  std::uint16_t picture(std::string_view part1, std::string_view part2) {
    return lookupPicture_(NameBuilder().bytes(part1).endPart().bytes(part2).endPart().name());
  }

  // A missing string counts as 0. A negative value wraps, so "-1" written through byte() becomes
  // FF.
  std::uint32_t valueOf(std::size_t index) const {
    return static_cast<std::uint32_t>(decimalValue(list_.string(index)));
  }

  void byte(std::uint32_t v) { out_->push_back(static_cast<std::uint8_t>(v)); }
  // High byte first, so 0x1234 is written as 12 34; bits above the sixteenth are dropped.
  void word(std::uint32_t v) {
    out_->push_back(static_cast<std::uint8_t>(v >> 8));
    out_->push_back(static_cast<std::uint8_t>(v));
  }
  void codedText(std::string_view text) { encodeText(*out_, asBytes(text)); }

  const ScriptTable& scripts_;
  const PictureLookup& lookupPicture_;
  ListArea list_;
  std::vector<std::uint8_t>* out_ = nullptr;
};

}  // namespace

std::int32_t decimalValue(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  // Takes one sign at most: in "+-5" the minus stops the digit loop and the result is 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Capping at 2147483648 at each digit keeps the 64-bit product from overflowing however long
    // the text is. The cap is one above INT32_MAX so that "-2147483648" comes out exact; without
    // the minus, the clamp below brings it to 2147483647.
    magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - '0'), std::int64_t{INT32_MAX} + 1);
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The highest digit goes first, and the lead bit marks each byte that has another after it. 100 is
// 1 * 64 + 36 and gives 41 24; 5000 is 1 * 4096 + 14 * 64 + 8 and gives 41 4E 08. Three digits
// hold 18 bits, and higher bits are lost.
void appendPacked(std::vector<std::uint8_t>& out, std::uint32_t v) {
  using namespace script;
  const auto digit = [v](unsigned index) {
    return static_cast<std::uint8_t>((v >> (index * kPackedDigitBits)) & kPackedDigitMask);
  };
  if (v > kPackedTwoBytesMax) out.push_back(static_cast<std::uint8_t>(kPackedLead | digit(2)));
  if (v > kPackedOneByteMax) out.push_back(static_cast<std::uint8_t>(kPackedLead | digit(1)));
  out.push_back(digit(0));
}

TranslateResult translateScript(ByteSpan source, std::size_t scriptLength, const ScriptTable& scripts,
                                const PictureLookup& lookupPicture, MutableByteSpan output) {
  // The padding at the end relies on this: an odd length in an even area leaves at least one byte
  // free.
  assert(output.size() % 2 == 0);
  TranslateResult result;
  Translator translator(scripts, lookupPicture);
  SourceReader in(source);
  std::vector<std::uint8_t> code;
  // The bound applies to where an instruction starts; its operands may run past scriptLength as
  // long as source has the bytes. Each pass reads at least the opcode, so the loop ends.
  while (in.position() < std::min(scriptLength, source.size())) {
    code.clear();
    if (!translator.instruction(in, code)) {
      result.sourceEnded = true;
      break;
    }
    // An instruction is never split. Dropped ones produce no bytes and so pass even when the
    // output is exactly full.
    if (code.size() > output.size() - result.length) {
      result.outputFull = true;
      break;
    }
    std::copy(code.begin(), code.end(), output.begin() + static_cast<std::ptrdiff_t>(result.length));
    result.length += code.size();
  }
  // Also runs after an early stop, so a cut script has an even length too: 7 bytes become 8, the
  // last one zero.
  if (result.length % 2 != 0) output[result.length++] = 0;
  return result;
}

}  // namespace vurovaz
