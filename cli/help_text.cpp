/*
 * Writes help pages and usage errors from the options CLI11 holds, and supplies the value checks
 * that commands attach to those options. For a help page, options become rows of label and
 * description, one column is worked out over all the rows, and the rows are then laid out under
 * titled sections. For a failed parse, the class of the exception selects a text builder, and the
 * resulting error lines end with a pointer to the fuller help. The value checks keep a reference
 * to the Session, so it must live until parsing is over.
 */
#include "help_text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vurovaz::cli {
namespace {

constexpr std::size_t kLabelColumn = 24;  // where descriptions begin, when the labels allow

[[nodiscard]] std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not matched again; rows relies on this when it turns "\n" into "\n" plus spaces. The
  // searched text must not be empty, or the loop would never end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// "FILE", "DIR": what a positional or an option's value is called in the help.
[[nodiscard]] std::string metavariable(const CLI::Option& option) {
  // CLI11 appends its validators' descriptions after a colon.
  std::string name = option.get_type_name();
  // Without a colon find gives npos and the whole name is kept; "N:words" becomes "N".
  name = name.substr(0, name.find(':'));
  if (name.empty() && option.get_positional()) {
    // A positional without a type name is shown by its own name in capitals, "file" as "FILE". The
    // lambda takes unsigned char because toupper is undefined for negative values.
    name = option.get_name(true, false);
    std::ranges::transform(name, name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  }
  return name;
}

// A flag such as --quiet expects at most 0 values, so this is false for it.
[[nodiscard]] bool takesValue(const CLI::Option& option) { return option.get_expected_max() > 0; }

// "-q, --quiet", "--jobs N", or a positional's "FILE".
[[nodiscard]] std::string label(const CLI::Option& option) {
  if (!option.nonpositional()) return metavariable(option);
  std::string text;
  // Short names come first, and the separator depends on whether anything precedes: "-q" and then
  // ", --quiet", but a plain "--jobs" when there is no short name.
  for (const std::string& name : option.get_snames()) text += (text.empty() ? "-" : ", -") + name;
  for (const std::string& name : option.get_lnames()) text += (text.empty() ? "--" : ", --") + name;
  if (takesValue(option)) text += " " + metavariable(option);
  return text;
}

// The first letter of an English description made lower case, to stand inside a sentence.
[[nodiscard]] std::string inSentence(std::string text) {
  // A capital is lowered just when a lower case letter follows, so "Write" becomes "write" while
  // an abbreviation such as "JSON" stays as it is.
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1])))
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// Rows of "  LABEL   description", the descriptions wrapped beside a common column.
using Rows = std::vector<std::pair<std::string, std::string>>;

// The column of the descriptions for all the rows of one help, so that its sections line up.
[[nodiscard]] std::size_t descriptionColumn(std::initializer_list<const Rows*> sections) {
  std::size_t column = 0;
  for (const Rows* items : sections)
    for (const auto& [left, right] : *items) column = std::max(column, displayWidth(left) + 4);
  return std::min(column, kLabelColumn);
}

[[nodiscard]] std::string rows(const Rows& items, std::size_t column) {
  std::string text;
  for (const auto& [left, right] : items) {
    text += "  " + left;
    std::size_t at = 2 + displayWidth(left);
    // A row without a description ends right after its label, with no padding behind it.
    if (right.empty()) {
      text += '\n';
      continue;
    }
    // At least two spaces must separate label and description. With column 24, a label 20 wide
    // ends at 22 and still fits; one 21 wide ends at 23, so its description starts on the next
    // line from position 0. This also keeps the unsigned subtraction below from wrapping round.
    if (at + 2 > column) {
      text += '\n';
      at = 0;
    }
    text.append(column - at, ' ');
    // The text is wrapped to the width right of the column, 56 for column 24, and each line break
    // inside it is followed by spaces up to the column. The final newline is added after the
    // replacement so that it gets no indent.
    text += replacedAll(wrapped(right, kHelpWidth - column, 0), "\n", "\n" + std::string(column, ' ')) + '\n';
  }
  return text;
}

// The filter is a plain function pointer, so the lambdas passed here cannot capture anything. Rows
// keep the order in which get_options lists the options.
[[nodiscard]] Rows optionRows(const CLI::App& app, bool (*wanted)(const CLI::Option&)) {
  Rows items;
  for (const CLI::Option* option : app.get_options())
    if (wanted(*option)) items.emplace_back(label(*option), option->get_description());
  return items;
}

[[nodiscard]] std::string section(std::string_view title, const std::string& body) {
  // A section without rows loses its title too. The leading newline sets a blank line before each
  // section that is shown.
  return body.empty() ? std::string() : "\n" + std::string(title) + "\n" + body;
}

[[nodiscard]] std::string paragraph(std::string_view text) {
  return text.empty() ? std::string() : wrapped(text, kHelpWidth, 0) + "\n";
}

[[nodiscard]] std::string moreHelp(const CLI::App* command, const Session& session) {
  // A null command leads to the program's own help, "vurovaz help"; otherwise the command's name
  // follows.
  const std::string help = std::string(kProgramName) + " help" + (command ? " " + command->get_name() : "");
  return session.japanese() ? "詳しくは '" + help + "' を実行してください。\n"
                            : "Run '" + help + "' for more information.\n";
}

[[nodiscard]] std::string errorLine(const Session& session, std::string_view text) {
  return std::string(kProgramName) + ": " + std::string(severityWord(Severity::error, session.language)) +
         ": " + std::string(text) + "\n";
}

// The option of command (or of the program) named as CLI11 names it in a message ("--game",
// "file"), or null.
[[nodiscard]] const CLI::Option* optionNamed(const CLI::App& app, const std::string& name) {
  for (const CLI::Option* option : app.get_options()) {
    // The first comparison finds positionals by their bare name, the second finds options by their
    // dashed names, short or long.
    if (option->get_name(true, false) == name || option->check_name(name)) return option;
  }
  return nullptr;
}

[[nodiscard]] std::string missingText(const CLI::App& app, const CLI::Option& option,
                                      const Session& session) {
  const std::string what = label(option);
  const std::string description = option.get_description();
  // The Japanese text takes the description unchanged; the English one goes through inSentence
  // because it follows a colon.
  return session.japanese() ? app.get_name() + " には " + what + " が必要です: " + description
                            : app.get_name() + " needs " + what + ": " + inSentence(description);
}

[[nodiscard]] std::string unknownOptionText(const CLI::App& app, const std::string& typed,
                                            const Session& session) {
  // Candidates carry their dashes, so that they have the same form as what was typed. Short names
  // are not offered as corrections.
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options())
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  const std::string nearest = nearestName(typed, names);
  // The program itself has no parent, so the hint is "vurovaz help" there and "vurovaz help
  // COMMAND" for a command.
  const std::string help =
      std::string(kProgramName) + " help" + (app.get_parent() ? " " + app.get_name() : "");
  if (session.japanese())
    return app.get_name() + " に " + shown(typed) + " というオプションはありません。" +
           (nearest.empty() ? "オプションは '" + help + "' で確認できます" : nearest + " のことですか?");
  return app.get_name() + " has no option " + shown(typed) + "; " +
         (nearest.empty() ? "'" + help + "' lists its options" : "did you mean " + nearest + "?");
}

[[nodiscard]] std::string extraArgumentText(const CLI::App& app, const std::string& extra,
                                            const Session& session) {
  // Stays empty when the command has no positionals, which selects the wording that it takes no
  // arguments.
  std::string positionals;
  for (const CLI::Option* option : app.get_options())
    if (!option->nonpositional()) positionals += (positionals.empty() ? "" : " ") + metavariable(*option);
  if (session.japanese())
    return "余分な引数 '" + shown(extra) + "' があります（" + app.get_name() + " が受け取る引数は" +
           (positionals.empty() ? "ありません" : " " + positionals + " だけです") + "）";
  return "unexpected argument '" + shown(extra) + "': " + app.get_name() + " takes " +
         (positionals.empty() ? std::string("no arguments") : positionals + " only");
}

// The option a CLI11 message begins with ("--game: 1 required DIR missing").
[[nodiscard]] std::string leadingName(std::string_view message) {
  // The prefix is 19 characters long, space included, and has to go first because it holds spaces
  // and a colon itself.
  if (message.starts_with("Could not convert: ")) message.remove_prefix(19);
  // find_first_of stops at either a colon or a space, not at the pair: "--game: 1 required DIR
  // missing" gives "--game". With neither present the whole message is returned.
  const std::size_t end = message.find_first_of(": ");
  return std::string(message.substr(0, end));
}

[[nodiscard]] std::string valueProblemText(const CLI::App& app, const std::string& name,
                                           const Session& session) {
  const CLI::Option* option = optionNamed(app, name);
  // The empty text tells parseErrorText to fall back on the parser's own message.
  if (option == nullptr) return {};
  if (!takesValue(*option))
    return session.japanese() ? label(*option) + " には値を付けられません"
                              : label(*option) + " takes no value";
  const std::string description = option->get_description();
  return session.japanese()
             ? name + " には値 " + metavariable(*option) + "（" + description + "）が必要です"
             : name + " needs a value: " + metavariable(*option) + " (" + inSentence(description) + ")";
}

}  // namespace

std::string forThisSystem(std::string_view text) {
  std::string out = replacedAll(std::string(text), "$VUROVAZ_GAME_DIR", kGameDirVariable);
  // The opening quote is part of the searched text, so the name is replaced where a quoted command
  // begins and left alone in running prose. An example line has no quotes and is handled by its
  // start; substr(7) drops the seven letters of "vurovaz" and keeps the space after them.
  if (kProgramName != "vurovaz") {
    out = replacedAll(std::move(out), "'vurovaz ", "'" + std::string(kProgramName) + " ");
    if (out.starts_with("vurovaz ")) out = std::string(kProgramName) + out.substr(7);
  }
  return out;
}

std::string commandFooter(const Session& session, std::initializer_list<std::string_view> notes,
                          std::initializer_list<std::string_view> examples) {
  std::string text;
  // Names are substituted before wrapping, so that the lines are measured with the text that is
  // really shown.
  for (const std::string_view note : notes) text += paragraph(forThisSystem(note));
  if (examples.size() != 0) {
    // The blank line before the heading is needed just when notes precede it. Examples are not
    // wrapped, so each command stays on one line however long it is.
    text += std::string(text.empty() ? "" : "\n") + (session.japanese() ? "例:\n" : "Examples:\n");
    for (const std::string_view example : examples) text += "  " + forThisSystem(example) + "\n";
  }
  return text;
}

CLI::Option* takesNumber(CLI::Option* option, const Session& session, long long low, long long high) {
  // A high below low means there is no upper limit: 1 and 0 give "a whole number, 1 or more",
  // while 1 and 8 give "from 1 to 8".
  const bool bounded = high >= low;
  const std::string expected =
      session.japanese()
          ? (bounded ? std::to_string(low) + " から " + std::to_string(high) + " までの整数"
                     : std::to_string(low) + " 以上の整数")
          : (bounded ? "a whole number from " + std::to_string(low) + " to " + std::to_string(high)
                     : "a whole number, " + std::to_string(low) + " or more");
  // The check runs during the parse, long after this function returns. The expected wording is
  // copied into it, in the language the session had at registration, while the session is held by
  // reference and the option by pointer.
  option->check(CLI::Validator(
      [option, &session, low, high, bounded, expected](std::string& value) -> std::string {
        long long number = 0;
        const char* end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, number);
        // The whole value must be the number. "12x" stops before the end, an overflow sets error,
        // and from_chars takes neither a leading space nor a plus sign. The upper limit is tested
        // just when there is one.
        if (value.empty() || error != std::errc() || stop != end || number < low ||
            (bounded && number > high))
          throw UsageError(badValue(session, option->get_name(), expected, value));
        return {};
      },
      ""));
  return option;
}

CLI::Option* takesOneOf(CLI::Option* option, const Session& session, std::vector<std::string> words) {
  // The words are joined twice: with commas for the error message, and with spaces for the
  // validator's description, where the completions look for them. Both are built before the words
  // are moved into the check.
  std::string list;
  for (const std::string& word : words) list += (list.empty() ? "" : session.text(", ", "、")) + word;
  const std::string expected = session.japanese() ? list + " のいずれか" : "one of " + list;
  std::string spaced;
  for (const std::string& word : words) spaced += (spaced.empty() ? "" : " ") + word;
  option->check(CLI::Validator(
      [option, &session, words = std::move(words), expected](std::string& value) -> std::string {
        // The comparison is exact, letter case included, so "EN" is refused where "en" is listed.
        if (std::ranges::find(words, value) == words.end())
          throw UsageError(badValue(session, option->get_name(), expected, value));
        return {};
      },
      spaced, std::string(kWordsValidator)));
  return option;
}

CLI::Option* offersWords(CLI::Option* option, const std::vector<std::string>& words) {
  std::string spaced;
  for (const std::string& word : words) spaced += (spaced.empty() ? "" : " ") + word;
  // This validator accepts every value; it exists to carry the words in its description under the
  // name kWordsValidator.
  option->check(
      CLI::Validator([](std::string&) { return std::string(); }, spaced, std::string(kWordsValidator)));
  return option;
}

void addCommonOptions(CLI::App& app, Session& session, std::string& lang) {
  const bool japanese = session.japanese();
  // CLI11 keeps references to lang and session.quiet and writes to them while parsing, so both
  // must still exist then. The descriptions are fixed here, in the language the session has at
  // this call.
  takesOneOf(
      app.add_option("--lang", lang,
                     japanese ? "メッセージとヘルプの言語: en（英語）か ja（日本語）。既定はロケールの言語"
                              : "The language of messages and help: en (English) or ja (Japanese); "
                                "default: the locale's")
          ->type_name("LANG"),
      session, {"en", "ja"});
  app.add_flag("-q,--quiet", session.quiet,
               japanese ? "エラーと、頼まれた出力（変換の結果の行など）のほかは表示しない"
                        : "Print only errors and what the command is asked for (convert's summary line)");
}

bool isCommonOption(const CLI::Option& option) {
  // An option is recognised by its long name, so one typed as -q is found through --quiet.
  return option.check_name("--lang") || option.check_name("--quiet") || option.check_name("--help") ||
         option.check_name("--version");
}

std::string programHelp(const CLI::App& program, const Session& session) {
  const bool japanese = session.japanese();
  std::string text = (japanese ? "使い方: " : "Usage: ") + std::string(kProgramName) +
                     (japanese ? " [オプション] [コマンド]\n" : " [OPTIONS] [COMMAND]\n");
  text += paragraph(program.get_description());
  Rows commands;
  // The empty filter makes CLI11 list all the subcommands, whereas the call without arguments in
  // parseErrorText gives those met on the command line. A command with an empty group is hidden
  // from this list.
  for (const CLI::App* command : program.get_subcommands({}))
    if (!command->get_group().empty()) commands.emplace_back(command->get_name(), command->get_description());
  const Rows options = optionRows(program, [](const CLI::Option& option) { return option.nonpositional(); });
  // The column is taken over both lists before either is laid out, so that commands and options
  // line up.
  const std::size_t column = descriptionColumn({&commands, &options});
  text += section(japanese ? "コマンド:" : "Commands:", rows(commands, column));
  text += section(japanese ? "オプション:" : "Options:", rows(options, column));
  const std::string footer = program.get_footer();
  if (!footer.empty()) text += "\n" + footer;
  // The text ends with a newline whether or not the footer brought one.
  if (!text.ends_with('\n')) text += '\n';
  return text;
}

std::string commandHelp(const CLI::App& command, const Session& session) {
  const bool japanese = session.japanese();
  std::string usage = (japanese ? "使い方: " : "Usage: ") + std::string(kProgramName) + " " +
                      command.get_name() + (japanese ? " [オプション]" : " [OPTIONS]");
  // Positionals follow the options in the usage line, in the order get_options gives them.
  for (const CLI::Option* option : command.get_options())
    if (!option->nonpositional()) usage += " " + metavariable(*option);
  std::string text = usage + "\n" + paragraph(command.get_description());
  // The three filters split the options without overlap: positionals, the command's own options,
  // and the common ones. An option added to isCommonOption therefore moves from the second section
  // to the third.
  const Rows arguments =
      optionRows(command, [](const CLI::Option& option) { return !option.nonpositional(); });
  const Rows own = optionRows(
      command, [](const CLI::Option& option) { return option.nonpositional() && !isCommonOption(option); });
  const Rows common = optionRows(
      command, [](const CLI::Option& option) { return option.nonpositional() && isCommonOption(option); });
  const std::size_t column = descriptionColumn({&arguments, &own, &common});
  text += section(japanese ? "引数:" : "Arguments:", rows(arguments, column));
  text += section(japanese ? "オプション:" : "Options:", rows(own, column));
  text += section(japanese ? "どのコマンドにも使えるオプション:" : "Options of every command:",
                  rows(common, column));
  const std::string footer = command.get_footer();
  if (!footer.empty()) text += "\n" + footer;
  if (!text.ends_with('\n')) text += '\n';
  return text;
}

std::string parseErrorText(const CLI::App& program, const CLI::ParseError& error, const Session& session) {
  // Holds the subcommands the parser met before it failed. With none, the problem is described
  // against the program's own options.
  const auto parsed = program.get_subcommands();
  const CLI::App* command = parsed.empty() ? nullptr : parsed.front();
  const CLI::App& app = command ? *command : program;
  std::string lines;
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    // The missing option is looked up in the table and not read from the message. The first
    // required option that was not given is reported, and the others wait for the next run.
    for (const CLI::Option* option : app.get_options()) {
      if (option->get_required() && option->count() == 0) {
        lines = errorLine(session, missingText(app, *option, session));
        break;
      }
    }
  } else if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // The argument true also collects what was left over inside subcommands.
    const std::vector<std::string> extras = program.remaining(true);
    for (const std::string& extra : extras) {
      const bool option =
          extra.size() > 1 && extra.starts_with('-') && !std::isdigit(static_cast<unsigned char>(extra[1]));
      if (option)
        lines += errorLine(session, unknownOptionText(app, extra.substr(0, extra.find('=')), session));
    }
    // Surplus arguments are mentioned just when no unknown option was found, since the value typed
    // after an unknown option is left over too: "--colour red" leaves both words, and "red" needs
    // no line of its own.
    if (lines.empty() && !extras.empty())
      lines = errorLine(session, extraArgumentText(app, extras.front(), session));
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr ||
             dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    const std::string text = valueProblemText(app, leadingName(error.what()), session);
    if (!text.empty()) lines = errorLine(session, text);
  }
  // Also reached when a branch above recognised the error but could not name the option, so there
  // is an error line in each case.
  if (lines.empty()) {
    // A message of the program's own, thrown as a CLI11 error: shown as it is.
    std::string what;
    // Newlines become spaces so that the message stays on the single line errorLine writes.
    for (const char c : std::string_view(error.what())) what += c == '\n' ? ' ' : c;
    lines = errorLine(session, shown(inSentence(what)));
  }
  return lines + moreHelp(command, session);
}

std::string usageErrorText(const CLI::App& program, std::string_view text, const Session& session) {
  // Here the text is complete already; the parsed command serves just to choose which help the
  // last line points to.
  const auto parsed = program.get_subcommands();
  return errorLine(session, text) + moreHelp(parsed.empty() ? nullptr : parsed.front(), session);
}

}  // namespace vurovaz::cli
