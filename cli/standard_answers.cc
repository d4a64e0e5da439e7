/*
 * Sorts a command line into file names, a request for help or version, or a wrong call, and writes
 * the reply to the last two. testAndAnswer returns names only when there is work to do; otherwise
 * the text has been dealt with and status is the exit status to use. Help and synopsis carry
 * {name} until answer or usageError fills it in through withName.
 */
#include "cli/standard_answers.h"

#include "kit/version.h"

namespace cli {

std::string withName(std::string_view text, std::string_view name) {
  static constexpr std::string_view PLACE = "{name}";
  std::string filled;
  // The inserted name goes to filled and is not searched again, so a name that itself holds {name}
  // cannot loop.
  for (std::size_t at; (at = text.find(PLACE)) != std::string_view::npos;) {
    filled.append(text.substr(0, at)).append(name);
    text.remove_prefix(at + PLACE.size());
  }
  return filled.append(text);
}

std::string versionText(std::string_view name) {
  return std::string(name) + " (coloured-graph judging kit) " + kit::VERSION + "\n";
}

int answer(platform::StandardOutput& out, platform::ErrorStream& err, std::string_view name,
           std::string_view text) {
  if (out.write(withName(text, name)) && out.flush()) return 0;
  err.write(std::string(name) + ": cannot write standard output\n");
  return 2;
}

int usageError(platform::ErrorStream& err, std::string_view name, std::string_view problem,
               std::string_view synopsis) {
  // problem is not filled in, since it may quote an argument, which has to appear as typed.
  err.write(std::string(name) + ": " + std::string(problem) + "\n" + withName(synopsis, name) +
            withName("({name} --help tells how to call it)\n", name));
  return 2;
}

std::optional<std::vector<std::string>> testAndAnswer(const std::vector<std::string>& arguments,
                                                      platform::StandardOutput& out,
                                                      platform::ErrorStream& err,
                                                      std::string_view name,
                                                      std::string_view synopsis,
                                                      std::string_view help, int& status) {
  std::vector<std::string> names;
  for (const std::string& argument : arguments) {
    // The first argument that settles the call wins: --help -x prints the help, -x --help is a
    // wrong call.
    if (argument == "--help" || argument == "-h") {
      status = answer(out, err, name, help);
      return std::nullopt;
    }
    if (argument == "--version") {
      status = answer(out, err, name, versionText(name));
      return std::nullopt;
    }
    if (argument.starts_with("-")) {
      status = usageError(err, name, "unknown option '" + argument + "'", synopsis);
      return std::nullopt;
    }
    names.push_back(argument);
  }
  if (names.empty() || names.size() > 2) {
    // names[2] is evaluated only when names is not empty, which here means it holds at least
    // three.
    status = usageError(
        err, name,
        names.empty() ? "no test given" : "one test and one answer at most, not '" + names[2] + "'",
        synopsis);
    return std::nullopt;
  }
  return names;
}

}  // namespace cli
