/*
 * Writes completion scripts for bash, zsh and fish from the options registered with CLI11.
 * commandInfos first copies the app and its visible commands into plain records, with the program
 * itself at index 0 under an empty name; the three script writers rely on that place and that
 * name. Each writer then turns an option's ValueKind into its shell's own way of completing a
 * value. A new option or command therefore appears without a change here, but its values are
 * completed only if kindOf knows its metavariable or it carries the words validator.
 */
#include "completion.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "help_text.h"

namespace vurovaz::cli {
namespace {

enum class ValueKind { none, folder, file, words, command };

struct OptionInfo {
  std::vector<std::string> names;  // "-q", "--quiet"
  std::string description;
  bool takesValue = false;
  ValueKind kind = ValueKind::none;
  std::string words;  // space-separated, for ValueKind::words
};

struct CommandInfo {
  std::string name;
  std::string description;
  std::vector<OptionInfo> options;
  ValueKind positional = ValueKind::none;  // what its arguments are
};

// The commands' type_name strings decide the completion, so renaming a metavariable changes it.
// "FILE:X" is cut to "FILE"; with no colon, find returns npos and the whole string stays. Unlisted
// names such as "CODE" complete to nothing.
[[nodiscard]] ValueKind kindOf(std::string metavariable) {
  metavariable = metavariable.substr(0, metavariable.find(':'));  // CLI11 appends validators' words
  if (metavariable == "DIR") return ValueKind::folder;
  if (metavariable == "FILE" || metavariable == "IMAGES" || metavariable == "SCENARIO")
    return ValueKind::file;
  if (metavariable == "COMMAND") return ValueKind::command;
  return ValueKind::none;
}

[[nodiscard]] CommandInfo commandInfo(CLI::App& app) {
  CommandInfo info{app.get_name(), app.get_description(), {}, ValueKind::none};
  for (CLI::Option* option : app.get_options()) {
    // CommandInfo has room for one kind of positional, so with several the last one registered
    // decides.
    if (!option->nonpositional()) {
      info.positional = kindOf(option->get_type_name());
      continue;
    }
    OptionInfo row;
    // Short names go in before long ones: zshSpecs takes the last name as the label of the value
    // and cuts two dashes from it.
    for (const std::string& name : option->get_snames()) row.names.push_back("-" + name);
    for (const std::string& name : option->get_lnames()) row.names.push_back("--" + name);
    row.description = option->get_description();
    row.takesValue = option->get_expected_max() > 0;
    row.kind = row.takesValue ? kindOf(option->get_type_name()) : ValueKind::none;
    // get_validator throws when the option has no validator of that name, so the exception is the
    // ordinary case here. When it is found, its description is the word list and overrides the
    // kind taken from the metavariable.
    try {
      row.words = option->get_validator(std::string(kWordsValidator))->get_description();
      row.kind = ValueKind::words;
    } catch (const CLI::OptionNotFound&) {  // CLI11's answer for an option without that validator
    }
    info.options.push_back(std::move(row));
  }
  return info;
}

// The program (name empty) and its commands, hidden ones left out.
[[nodiscard]] std::vector<CommandInfo> commandInfos(CLI::App& program) {
  std::vector<CommandInfo> infos{commandInfo(program)};
  infos.front().name.clear();
  // The empty filter makes CLI11 return every registered subcommand; the overload without an
  // argument gives those parsed in this run. The completion command has an empty group and so
  // leaves itself out.
  for (CLI::App* command : program.get_subcommands({}))
    if (!command->get_group().empty()) infos.push_back(commandInfo(*command));
  return infos;
}

// Starts at 1 to pass over the program's own record.
[[nodiscard]] std::string commandList(const std::vector<CommandInfo>& infos) {
  std::string names;
  for (std::size_t i = 1; i < infos.size(); ++i) names += (names.empty() ? "" : " ") + infos[i].name;
  return names;
}

// text with every character of quote escaped for a single-quoted shell string.
[[nodiscard]] std::string singleQuoted(std::string_view text) {
  // Inside single quotes a shell has no escape, so the string is closed, a quoted quote added and
  // the string reopened: it's becomes 'it'\''s'.
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The generated function finds the command as the first word before the cursor that is not an
// option, stepping over the value of --lang. It then picks that command's branch and tries three
// things in order: a value for the option just before the cursor, a positional argument, and last
// the option names.
[[nodiscard]] std::string bashScript(const std::vector<CommandInfo>& infos) {
  const std::string program(kProgramName);
  std::string text = "# bash completion for " + program + "; written by '" + program +
                     " completion bash' from the program's options\n"
                     "_" +
                     program +
                     "() {\n"
                     "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                     "  local command='' i options\n"
                     "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
                     "    case ${COMP_WORDS[i]} in\n"
                     "      --lang) ((i++)) ;;\n"
                     "      -*) ;;\n"
                     "      *) command=${COMP_WORDS[i]}; break ;;\n"
                     "    esac\n"
                     "  done\n"
                     "  case $command in\n";
  for (const CommandInfo& info : infos) {
    std::string names;
    for (const OptionInfo& option : info.options)
      for (const std::string& name : option.names) names += (names.empty() ? "" : " ") + name;
    text += "    " + (info.name.empty() ? std::string("''") : info.name) + ")\n";
    text += "      options=" + singleQuoted(names) + "\n";
    text += "      case $prev in\n";
    for (const OptionInfo& option : info.options) {
      // A flag gets no pattern, because the word after it is not its value.
      if (!option.takesValue) continue;
      std::string pattern;
      for (const std::string& name : option.names) pattern += (pattern.empty() ? "" : "|") + name;
      text += "        " + pattern + ")\n          ";
      switch (option.kind) {
        case ValueKind::folder:
          text += "COMPREPLY=($(compgen -d -- \"$cur\"))";
          break;
        case ValueKind::file:
          text += "COMPREPLY=($(compgen -f -- \"$cur\"))";
          break;
        case ValueKind::words:
          text += "COMPREPLY=($(compgen -W " + singleQuoted(option.words) + " -- \"$cur\"))";
          break;
        case ValueKind::command:
          text += "COMPREPLY=($(compgen -W " + singleQuoted(commandList(infos)) + " -- \"$cur\"))";
          break;
        // The empty reply and the return after it keep option names from being offered where a
        // value is due.
        case ValueKind::none:
          text += "COMPREPLY=()";
          break;
      }
      text += "\n          return ;;\n";
    }
    text += "      esac\n";
    text += "      if [[ $cur != -* ]]; then\n        ";
    // The word the program itself takes is a command, whatever its record says.
    switch (info.name.empty() ? ValueKind::command : info.positional) {
      case ValueKind::folder:
        text += "COMPREPLY=($(compgen -d -- \"$cur\"))";
        break;
      case ValueKind::file:
        text += "COMPREPLY=($(compgen -f -- \"$cur\"))";
        break;
      case ValueKind::command:
        text += "COMPREPLY=($(compgen -W " + singleQuoted(commandList(infos)) + " -- \"$cur\"))";
        break;
      case ValueKind::words:
      case ValueKind::none:
        text += "COMPREPLY=()";
        break;
    }
    text += "\n        return\n      fi\n      ;;\n";
  }
  // An unknown command gets an empty option list. With -o filenames readline treats the replies as
  // file names, so a folder gets its slash and spaces are escaped.
  text +=
      "    *) options='' ;;\n"
      "  esac\n"
      "  COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "}\n"
      "complete -o filenames -F _" +
      program + " " + program + "\n";
  return text;
}

// A description as zsh's _arguments and _describe take it: brackets and colons escaped.
[[nodiscard]] std::string zshText(std::string_view text) {
  // The callers put the result inside single quotes, so a quote is closed and reopened as in
  // singleQuoted, while the backslashes are for zsh's own reading: "size: [n]" becomes "size\:
  // \[n\]".
  std::string out;
  for (const char c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out;
}

[[nodiscard]] std::string zshAction(const OptionInfo& option, const std::vector<CommandInfo>& infos) {
  switch (option.kind) {
    case ValueKind::folder:
      return "_files -/";
    case ValueKind::file:
      return "_files";
    case ValueKind::words:
      return "(" + option.words + ")";
    case ValueKind::command:
      return "(" + commandList(infos) + ")";
    case ValueKind::none:
      break;
  }
  // To _arguments a single space as the action means that a value is required but no matches can
  // be offered.
  return " ";
}

[[nodiscard]] std::string zshSpecs(const CommandInfo& info, const std::vector<CommandInfo>& infos) {
  std::string entries;
  for (const OptionInfo& option : info.options) {
    std::string entry;
    // Two names give '(-q --quiet)'{-q,--quiet}'[...]'. The braces stand outside the quotes so
    // that the shell expands them into one spec per name, and the list in parentheses stops the
    // other name from being offered again. Both branches leave a quote open, which the end of the
    // loop closes.
    if (option.names.size() > 1) {
      std::string all;
      for (const std::string& name : option.names) all += (all.empty() ? "" : " ") + name;
      std::string braces;
      for (const std::string& name : option.names) braces += (braces.empty() ? "" : ",") + name;
      entry = "'(" + all + ")'{" + braces + "}'";
    } else {
      entry = "'" + option.names.front();
    }
    entry += "[" + zshText(option.description) + "]";
    if (option.takesValue)
      entry += ":" + zshText(option.names.back().substr(2)) + ":" + zshAction(option, infos);
    entries += " \\\n    " + entry + "'";
  }
  return entries;
}

[[nodiscard]] std::string zshScript(const std::vector<CommandInfo>& infos) {
  const std::string program(kProgramName);
  std::string text = "#compdef " + program + "\n# zsh completion for " + program + "; written by '" +
                     program + " completion zsh' from the program's options\n_" + program +
                     "() {\n  local -a commands\n  commands=(";
  for (std::size_t i = 1; i < infos.size(); ++i)
    text += "\n    '" + infos[i].name + ":" + zshText(infos[i].description) + "'";
  // The first word completes as a command; the state "argument" takes the rest, where $line[1] is
  // the command and picks its own _arguments call. -C lets _arguments change curcontext, hence the
  // local copy.
  text += "\n  )\n  local curcontext=$curcontext state line\n  _arguments -C" +
          zshSpecs(infos.front(), infos) +
          " \\\n    '1:command:->command' \\\n    '*::argument:->argument'\n"
          "  case $state in\n"
          "    command) _describe command commands ;;\n"
          "    argument)\n"
          "      case $line[1] in\n";
  for (std::size_t i = 1; i < infos.size(); ++i) {
    const CommandInfo& info = infos[i];
    std::string positional;
    switch (info.positional) {
      case ValueKind::folder:
        positional = " \\\n            '*:folder:_files -/'";
        break;
      case ValueKind::file:
        positional = " \\\n            '*:file:_files'";
        break;
      case ValueKind::command:
        positional = " \\\n            '1:command:(" + commandList(infos) + ")'";
        break;
      case ValueKind::words:
      case ValueKind::none:
        break;
    }
    std::string entries = zshSpecs(info, infos);
    // zshSpecs indents by 4, and 8 more spaces line the entries up with the positional's 12. The
    // search goes on after the newline just handled, so each line is moved once.
    for (std::size_t at = entries.find("\n    "); at != std::string::npos;
         at = entries.find("\n    ", at + 1))
      entries.insert(at + 1, "        ");
    text += "        " + info.name + ")\n          _arguments" + entries + positional + " ;;\n";
  }
  text += "      esac ;;\n  esac\n}\n_" + program + " \"$@\"\n";
  return text;
}

[[nodiscard]] std::string fishScript(const std::vector<CommandInfo>& infos) {
  const std::string program(kProgramName);
  // The bare -f turns file names off for the whole program, so options and commands that take
  // files must turn them on again with -F.
  std::string text = "# fish completion for " + program + "; written by '" + program +
                     " completion fish' from the program's options\n"
                     "complete -c " +
                     program + " -f\n";
  for (std::size_t i = 1; i < infos.size(); ++i)
    text += "complete -c " + program + " -n __fish_use_subcommand -a " + infos[i].name + " -d " +
            singleQuoted(infos[i].description) + "\n";
  for (const CommandInfo& info : infos) {
    // The program's own options are offered until a command is typed, and a command's options
    // after it. The second condition holds a space and must reach -n as one quoted word.
    const std::string condition = info.name.empty()
                                      ? std::string("__fish_use_subcommand")
                                      : singleQuoted("__fish_seen_subcommand_from " + info.name);
    for (const OptionInfo& option : info.options) {
      text += "complete -c " + program + " -n " + condition;
      for (const std::string& name : option.names)
        text += name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1);
      switch (option.kind) {
        case ValueKind::folder:
          text += " -r -a '(__fish_complete_directories)'";
          break;
        case ValueKind::file:
          text += " -r -F";
          break;
        case ValueKind::words:
          text += " -x -a " + singleQuoted(option.words);
          break;
        case ValueKind::command:
          text += " -x -a " + singleQuoted(commandList(infos));
          break;
        case ValueKind::none:
          if (option.takesValue) text += " -x";
          break;
      }
      text += " -d " + singleQuoted(option.description) + "\n";
    }
    // The program's positional is the command, already covered by the first loop.
    if (info.name.empty()) continue;
    if (info.positional == ValueKind::file) text += "complete -c " + program + " -n " + condition + " -F\n";
    if (info.positional == ValueKind::folder)
      text += "complete -c " + program + " -n " + condition + " -a '(__fish_complete_directories)'\n";
    if (info.positional == ValueKind::command)
      text +=
          "complete -c " + program + " -n " + condition + " -x -a " + singleQuoted(commandList(infos)) + "\n";
  }
  return text;
}

}  // namespace

std::string completionScript(CLI::App& program, std::string_view shell) {
  const std::vector<CommandInfo> infos = commandInfos(program);
  if (shell == "bash") return bashScript(infos);
  if (shell == "zsh") return zshScript(infos);
  if (shell == "fish") return fishScript(infos);
  // An unknown shell gives an empty string, which no writer returns, so the caller can take it as
  // the sign of a usage error.
  return {};
}

void addCompletionCommand(CLI::App& program, int& exitCode) {
  // Hidden: for packagers and the project's own files; its group is empty.
  auto* command = program.add_subcommand("completion", "Print the shell completion for bash, zsh or fish");
  command->group("");
  auto shell = std::make_shared<std::string>();
  command->add_option("shell", *shell)->type_name("SHELL")->required();
  // The script is built when the command runs, so commands added to program after this one are in
  // it too. program must still exist then, as it is held by reference.
  command->callback([&program, &exitCode, shell] {
    const std::string script = completionScript(program, *shell);
    if (script.empty())
      throw UsageError("completion: expected bash, zsh or fish, not '" + shown(*shell) + "'");
    std::fputs(script.c_str(), stdout);
    exitCode = kExitOk;
  });
}

}  // namespace vurovaz::cli
