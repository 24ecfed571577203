// SPDX-License-Identifier: MIT
// plhost's command line: each refusal in plhost's own words (never the
// option parser's), the values an option takes, and the help of a command.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/plhost/command_line.h"

namespace jek::plhost {
namespace {

using Args = std::vector<std::string>;

// The message of the UsageError that `args` give, or "" when they parse.
std::string Refusal(const Args& args) {
  try {
    ParseCommandLine(args);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "";
}

TEST(CommandLineTest, EachRefusalIsWorded) {
  struct Case {
    Args args;
    const char* message;
  };
  const Case cases[] = {
      // Given twice, in either form, before or after the command.
      {{"--strip-ext", "0", "--strip-ext", "1", "read", "x.m3u"},
       "--strip-ext is given more than once; it takes one value"},
      {{"--plugin", "a.dll", "info", "--plugin=b.dll"},
       "--plugin is given more than once; it takes one value"},
      {{"check", "--time-limit=5", "--time-limit", "5", "--time-limit", "5"},
       "--time-limit is given more than once; it takes one value"},
      // Empty, in either form: never the next argument, never the default.
      {{"--strip-ext=", "read", "x.m3u"}, "--strip-ext takes 0 or 1, not an empty value"},
      {{"--use-extinf", "", "read", "x.m3u"}, "--use-extinf takes 0 or 1, not an empty value"},
      {{"--plugin", "", "info"}, "--plugin takes the path of the plug-in DLL, not an empty path"},
      {{"--plugin=", "info"}, "--plugin takes the path of the plug-in DLL, not an empty path"},
      {{"check", "--time-limit="},
       "--time-limit takes a number of seconds from 1 to 3600, not an empty value"},
      // Nothing after it, or an option where its value belongs.
      {{"info", "--plugin"}, "--plugin takes the path of the plug-in DLL, and none follows it"},
      {{"--strip-ext", "--json", "read", "x.m3u"},
       "--strip-ext takes 0 or 1, and '--json' after it looks like an option"},
      // A path that starts with '-' is given after '='.
      {{"--plugin", "-x.dll", "info"},
       "--plugin takes the path of the plug-in DLL, and '-x.dll' after it looks like an option; "
       "'--plugin=-x.dll' gives it as the value"},
      {{"convert", "--into", "--", "a.m3u"},
       "--into takes the folder that the OUT files go into, and '--' after it looks like an "
       "option; "
       "'--into=--' gives it as the value"},
      // A number only as plhost writes it.
      {{"--strip-ext", "01", "read", "x.m3u"}, "--strip-ext takes 0 or 1, not '01'"},
      {{"--use-extinf", "+1", "read", "x.m3u"}, "--use-extinf takes 0 or 1, not '+1'"},
      {{"--strip-ext", " 1", "read", "x.m3u"}, "--strip-ext takes 0 or 1, not ' 1'"},
      {{"check", "--time-limit", "030"},
       "--time-limit takes a number of seconds from 1 to 3600, not '030'"},
      {{"check", "--time-limit", "-5"},
       "--time-limit takes a number of seconds from 1 to 3600, not '-5'"},
      // A word only as plhost writes it, and never missing or empty.
      {{"--progress", "sometimes", "read", "x.m3u"},
       "--progress takes auto, always or never, not 'sometimes'"},
      {{"write", "--progress=Always"}, "--progress takes auto, always or never, not 'Always'"},
      {{"convert", "a.m3u", "b.m3u", "--progress="},
       "--progress takes auto, always or never, not an empty value"},
      {{"write", "--progress"}, "--progress takes auto, always or never, and none follows it"},
      {{"--progress", "never", "adapt", "a.m3u", "b.m3u", "--progress=never"},
       "--progress is given more than once; it takes one value"},
      // A flag given twice, as two words or run together; told when
      // nothing else is wrong.
      {{"--json", "read", "x.m3u", "--json"},
       "--json is given more than once; it is given once or not at all"},
      {{"--force", "--force", "convert", "a.m3u", "b.m3u"},
       "--force is given more than once; it is given once or not at all"},
      {{"check", "--list", "--list"},
       "--list is given more than once; it is given once or not at all"},
      {{"--version", "--version"},
       "--version is given more than once; it is given once or not at all"},
      {{"--json", "--json", "write"},
       "--json does not apply to write; it is an option of read, and of convert and adapt with "
       "--into"},
      {{"--json", "--json", "--json=0", "read", "x.m3u"}, "--json takes no value, not '0'"},
      // A command without its files.
      {{"read"}, "read needs PLAYLIST"},
      {{"convert", "a.m3u"}, "convert needs IN and OUT"},
      {{"adapt"}, "adapt needs IN and OUT"},
      // A flag takes no value: none that would turn it off, none to ignore.
      {{"--json=", "read", "x.m3u"}, "--json takes no value, not an empty value"},
      {{"read", "x.m3u", "--json=0"}, "--json takes no value, not '0'"},
      {{"--force=0", "convert", "a.m3u", "b.m3u"}, "--force takes no value, not '0'"},
      {{"check", "--list=0"}, "--list takes no value, not '0'"},
      {{"--version=1"}, "--version takes no value, not '1'"},
      {{"read", "--help=x"}, "--help takes no value, not 'x'"},
      {{"--help=1"}, "--help takes no value, not '1'"},
      // -h stands alone: nothing glued to it makes it help.
      {{"-hh"}, "unknown option '-hh'"},
      {{"-hj"}, "unknown option '-hj'"},
      {{"-h=1"}, "unknown option '-h=1'"},
      {{"read", "-hx"}, "unknown option '-hx'"},
      // A control character in a word it echoes is escaped: one line.
      {{"un\nknown", "x.m3u"}, "unknown command 'un\\x0Aknown'"},
      {{"info", "a\nb"}, "unexpected argument 'a\\x0Ab'"},
      {{"check", "a\nb"}, "no check is called 'a\\x0Ab'; plhost check --list names them"},
      {{"--bo\ngus", "info"}, "unknown option '--bo\\x0Agus'"},
      {{"-h\r"}, "unknown option '-h\\x0D'"},
      {{"--strip-ext", "1\n", "read", "x.m3u"}, "--strip-ext takes 0 or 1, not '1\\x0A'"},
      {{"--json=\n", "read", "x.m3u"}, "--json takes no value, not '\\x0A'"},
      // An option that is none, also where a command or a file belongs.
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"read", "--bogus"}, "unknown option '--bogus'"},
      {{"convert", "a.m3u", "--bogus"}, "unknown option '--bogus'"},
      // After "--" every word is an operand, one too many among them too.
      {{"convert", "--", "a.m3u", "b.m3u", "--json"},
       "convert takes IN and OUT, not 3 files; for many playlists name the folder of the new "
       "files: plhost convert --into FOLDER IN..."},
      {{"info", "--", "--json"}, "unexpected argument '--json'"},
      {{"convert", "a.m3u", "--"}, "convert needs IN and OUT"},
      // --version prints the versions of plhost and the plug-in only.
      {{"--version", "read", "x.m3u"}, "--version is given alone or with --plugin, not with read"},
      {{"info", "--version"}, "--version is given alone or with --plugin, not with info"},
      {{"--version", "--json"}, "--version is given alone or with --plugin, not with --json"},
      // A file operand that is an empty name.
      {{"read", ""}, "read needs PLAYLIST, not an empty name"},
      {{"convert", "a.m3u", ""}, "convert needs OUT, not an empty name"},
      {{"adapt", "", "b.m3u"}, "adapt needs IN, not an empty name"},
      {{"convert", "--into", "o", "a.m3u", ""}, "convert needs IN, not an empty name"},
      // A collection: several INs only with the folder their OUT files go
      // into, and its options only where a collection can be.
      {{"adapt", "a.m3u", "b.m3u", "c.m3u"},
       "adapt takes IN and OUT, not 3 files; for many playlists name the folder of the new "
       "files: plhost adapt --into FOLDER IN..."},
      {{"adapt", "--into", "out"},
       "adapt --into FOLDER needs IN, a playlist or a folder of playlists"},
      {{"read", "--into", "out", "x.m3u"},
       "--into does not apply to read; it is an option of convert and adapt"},
      {{"convert", "--into", "", "a.m3u"},
       "--into takes the folder that the OUT files go into, not an empty path"},
      {{"convert", "a.m3u", "b.m3u", "--jobs", "2"},
       "--jobs applies to a collection: convert --into FOLDER IN... (playlists, or folders of "
       "them)"},
      {{"read", "x.m3u", "--jobs", "0"},
       "--jobs takes a number of worker processes from 1 to 32, not '0'"},
      {{"write", "--jobs", "2"},
       "--jobs does not apply to write; it is an option of read, convert and adapt"},
      // A check name that is none, also where the checks are only listed.
      {{"check", "--list", "bogus"}, "no check is called 'bogus'; plhost check --list names them"},
      {{"check", "golden-reading", "bogus"},
       "no check is called 'bogus'; plhost check --list names them"},
      // The word after a value option is its value, even a command's name
      // or a lone "-"; never "--" nor an option.
      {{"read", "--strip-ext", "x.m3u"}, "--strip-ext takes 0 or 1, not 'x.m3u'"},
      {{"--use-extinf", "read", "x.m3u"}, "--use-extinf takes 0 or 1, not 'read'"},
      {{"--strip-ext", "-", "read", "x.m3u"}, "--strip-ext takes 0 or 1, not '-'"},
      {{"--strip-ext", "--", "read", "x.m3u"},
       "--strip-ext takes 0 or 1, and '--' after it looks like an option"},
      {{"--plugin", "-x", "info"},
       "--plugin takes the path of the plug-in DLL, and '-x' after it looks like an option; "
       "'--plugin=-x' gives it as the value"},
      {{"--plugin", "info"}, "a command is required"},
      // The first fault in this order, wherever each stands: a value option's
      // missing, empty or second value; a flag's value; a value out of range;
      // an option that is none; a word where a command belongs; a word no
      // operand takes.
      {{"--json=0", "--strip-ext="}, "--strip-ext takes 0 or 1, not an empty value"},
      {{"--bogus", "--force=1", "read"}, "--force takes no value, not '1'"},
      {{"--bogus", "check", "--time-limit", "0"},
       "--time-limit takes a number of seconds from 1 to 3600, not '0'"},
      {{"--strip-ext", "2", "--help"}, "--strip-ext takes 0 or 1, not '2'"},
      {{"frobnicate", "--bogus"}, "unknown option '--bogus'"},
      {{"x.m3u", "info", "--bogus"}, "unknown option '--bogus'"},
      {{"frobnicate", "x.m3u"}, "unknown command 'frobnicate'"},
      {{"x.m3u", "write", "y.m3u"}, "unexpected argument 'x.m3u'"},
      {{"write", "x.m3u", "--json"}, "unexpected argument 'x.m3u'"},
      // A word like a negative number is an operand where one fits.
      {{"-5"}, "unknown option '-5'"},
      {{"info", "-5"}, "unknown option '-5'"},
      // Each check in turn once the words are taken: the version alone, a
      // command, the options of the command, its files, the check names.
      {{"--version", "--force", "read", "x.m3u"},
       "--version is given alone or with --plugin, not with read"},
      // (the options in the order plhost --help lists them)
      {{"--list", "--force", "read", "--", ""},
       "--force does not apply to read; it is an option of convert and adapt"},
      {{"check", "--json", "bogus"},
       "--json does not apply to check; it is an option of read, and of convert and adapt with "
       "--into"},
      {{"convert", "a.m3u", "b.m3u", "c.m3u", "--jobs", "2"},
       "convert takes IN and OUT, not 3 files; for many playlists name the folder of the new "
       "files: plhost convert --into FOLDER IN..."},
      {{"convert", "", "b.m3u", "c.m3u"},
       "convert takes IN and OUT, not 3 files; for many playlists name the folder of the new "
       "files: plhost convert --into FOLDER IN..."},
      // "--" where the command belongs: no word after it is one.
      {{"--", "read", "x.m3u"}, "a command is required"},
      {{"--", "--help"}, "a command is required"},
      {{"--"}, "a command is required"},
      {{"--plugin", "p.dll", "--", "info"}, "a command is required"},
      {{"frobnicate", "--", "read"}, "unknown command 'frobnicate'"},
      {{"--version", "--", "x"}, "unknown command 'x'"},
      // A second "--" is an operand too.
      {{"check", "--", "--"}, "no check is called '--'; plhost check --list names them"},
      {{"info", "--", "--"}, "unexpected argument '--'"},
      // A collection's worker takes its files on standard input, never as
      // operands.
      {{"--worker", "1,2", "read", "x.m3u"}, "unexpected argument 'x.m3u'"},
      // No short options run together.
      {{"-xh"}, "unknown option '-xh'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    EXPECT_EQ(Refusal(c.args), c.message) << shown;
  }
}

TEST(CommandLineTest, TheValuesAnOptionTakesAreTaken) {
  const CommandLine line =
      ParseCommandLine({"--strip-ext=0", "read", "x.m3u", "--use-extinf", "0", "--plugin=-p.dll"});
  EXPECT_EQ(line.options.strip_ext, 0);
  EXPECT_EQ(line.options.use_ext_inf, 0);
  EXPECT_EQ(line.options.plugin, "-p.dll");
  EXPECT_EQ(line.options.files, Args{"x.m3u"});
  const CommandLine check = ParseCommandLine(
      {"check", "--time-limit", "3600", "--list", "raised-errors", "golden-reading"});
  EXPECT_EQ(check.options.check.time_limit_seconds, 3600);
  EXPECT_TRUE(check.options.check.list);
  EXPECT_EQ(check.options.check.names, (Args{"raised-errors", "golden-reading"}));
  // Several playlists, or --into: a collection.
  const CommandLine many = ParseCommandLine({"convert", "--into", "o", "a.m3u", "b", "--jobs=3"});
  EXPECT_EQ(many.options.into, "o");
  EXPECT_EQ(many.options.jobs, 3);
  EXPECT_EQ(many.options.files, (Args{"a.m3u", "b"}));
  EXPECT_TRUE(IsCollection(many.options));
  EXPECT_TRUE(IsCollection(ParseCommandLine({"read", "a.m3u", "b.m3u"}).options));
  EXPECT_FALSE(IsCollection(ParseCommandLine({"convert", "a.m3u", "b.m3u"}).options));
  // After "--", a word that looks like an option is an operand.
  EXPECT_EQ(ParseCommandLine({"read", "--", "--plugin"}).options.files, Args{"--plugin"});
}

TEST(CommandLineTest, EachAcceptedFormGivesItsWords) {
  struct Case {
    Args args;
    Args files;  // the command's operands: files, or check's names
    std::string plugin;
  };
  const Case cases[] = {
      // A value that looks like an option, after '='; a lone "-" and a
      // negative number as values and as files.
      {{"--plugin=--json", "info"}, {}, "--json"},
      {{"--plugin=--", "info"}, {}, "--"},
      {{"--plugin", "-", "read", "-"}, {"-"}, "-"},
      {{"--plugin", "-5", "read", "-5"}, {"-5"}, "-5"},
      // A command's name where a file belongs is a file; "/x" is a file too.
      {{"convert", "read", "info"}, {"read", "info"}, ""},
      {{"read", "/x.m3u"}, {"/x.m3u"}, ""},
      // Words that are no option's form: files.
      {{"read", "---json", "-!"}, {"---json", "-!"}, ""},
      // Files on both sides of "--"; after it, "--" itself is a file.
      {{"convert", "a.m3u", "--", "-b.m3u"}, {"a.m3u", "-b.m3u"}, ""},
      {{"read", "--", "--"}, {"--"}, ""},
      {{"convert", "--", "x.m3u", "--"}, {"x.m3u", "--"}, ""},
      {{"read", "--", "x.m3u", "--", "y.m3u"}, {"x.m3u", "--", "y.m3u"}, ""},
      // Options after the command, and after the files.
      {{"read", "x.m3u", "--plugin", "p.dll"}, {"x.m3u"}, "p.dll"},
      // check's names, also after "--" and after --list.
      {{"check", "--", "golden-reading"}, {"golden-reading"}, ""},
      {{"check", "golden-reading", "--list"}, {"golden-reading"}, ""},
      // A check's own process may be given a name that is no check.
      {{"check", "--in-process", "bogus"}, {"bogus"}, ""},
      // A collection's worker takes its files on its standard input.
      {{"--worker", "1,2", "convert"}, {}, ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    const CommandLine line = ParseCommandLine(c.args);
    const Options& options = line.options;
    EXPECT_EQ(options.command == Command::kCheck ? options.check.names : options.files, c.files)
        << shown;
    EXPECT_EQ(options.plugin, c.plugin) << shown;
    EXPECT_FALSE(line.help || line.version) << shown;
  }
}

TEST(CommandLineTest, HelpWinsOverAllButAValuesFault) {
  struct Case {
    Args args;
    const char* starts;  // how the help text starts
  };
  const Case cases[] = {
      {{"--help"}, "plhost: a reference host"},
      {{"-h", "--help"}, "plhost: a reference host"},
      // Help is help however often asked for, and beats a glued -h.
      {{"-h", "-h"}, "plhost: a reference host"},
      {{"--help", "--help"}, "plhost: a reference host"},
      {{"read", "-hx", "-h"}, "plhost read: "},
      {{"frobnicate", "--help"}, "plhost: a reference host"},
      {{"--help", "--bogus"}, "plhost: a reference host"},
      {{"--version", "--help"}, "plhost: a reference host"},
      {{"--help", "read"}, "plhost read: "},
      {{"read", "x.m3u", "--help"}, "plhost read: "},
      {{"read", "--bogus", "--help"}, "plhost read: "},
      {{"convert", "a.m3u", "--help", "--list"}, "plhost convert: "},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_TRUE(line.help) << shown;
    EXPECT_TRUE(line.help_text.starts_with(c.starts)) << shown << line.help_text;
  }
  EXPECT_TRUE(ParseCommandLine({"--plugin", "p.dll", "--version"}).version);
}

TEST(CommandLineTest, PlhostsHelpListsEachOptionWithWhatItTakes) {
  const std::string help = ParseCommandLine({"--help"}).help_text;
  const char* lines[] = {
      // The usage lines first, as a refusal prints them, --version's last.
      "plhost: a reference host that loads the playlist plug-in and calls it\n\n"
      "usage: plhost [options] info\n",
      "\n       plhost [options] adapt --into FOLDER IN... (playlists, or folders of them)\n"
      "       plhost [--plugin PATH] --version\n\ncommands:\n"
      "  info                        identity texts, formats and version resource of the plug-in\n",
      // Each option as a command's help names it, with what it takes.
      "\n\noptions (before or after the command; --name value or --name=value):\n"
      "  -h, --help                  print this help;",
      "\n  --plugin PATH               the plug-in DLL (default: JEK_PL_M3U.dll next to "
      "plhost.exe)\n",
      "\n  --strip-ext 0|1             drop",
      // A long left column puts the text on a line of its own.
      "\n  --progress auto|always|never\n                              read, write, convert, "
      "adapt: the progress line on a console,",
      "\n  --time-limit SECONDS        check: seconds a check may take",
      "\n  --jobs N                    read, convert, adapt of a collection:",
      "\n  --list                      check: name the checks,",
  };
  for (const char* line : lines) EXPECT_NE(help.find(line), std::string::npos) << line;
  // The exit statuses last, check's of its own, Ctrl-C's among them.
  EXPECT_TRUE(help.ends_with(
      "(default: as many as cores)\n\n"
      "exit status: 0 done, 1 some lines or entries failed, 2 nothing could be done, 130 "
      "interrupted (Ctrl-C)\n"
      "check's exit status: 0 every check passed, 1 a check failed, 2 the DLL cannot be loaded or "
      "a name is no check, 130 interrupted (Ctrl-C)\n"))
      << help;
  // The hidden options are named nowhere.
  EXPECT_EQ(help.find("--worker"), std::string::npos);
  EXPECT_EQ(help.find("--in-process"), std::string::npos);
}

TEST(CommandLineTest, ProgressTakesEachOfItsWords) {
  EXPECT_EQ(ParseCommandLine({"read", "x.m3u"}).options.progress, ProgressMode::kAuto);
  const std::pair<const char*, ProgressMode> cases[] = {
      {"auto", ProgressMode::kAuto},
      {"always", ProgressMode::kAlways},
      {"never", ProgressMode::kNever},
  };
  for (const auto& [word, mode] : cases) {
    EXPECT_EQ(ParseCommandLine({"convert", "a.m3u", "b.m3u", "--progress", word}).options.progress,
              mode)
        << word;
    EXPECT_EQ(ParseCommandLine({std::string("--progress=") + word, "write"}).options.progress, mode)
        << word;
  }
}

TEST(CommandLineTest, ACommandsHelpIsItsOwnUsage) {
  const CommandLine read = ParseCommandLine({"read", "--help"});
  ASSERT_TRUE(read.help);
  EXPECT_EQ(read.help_text,
            "plhost read: the entries of a playlist, as a table or with --json as JSON\n"
            "usage: plhost [options] read PLAYLIST\n"
            "       plhost [options] read PLAYLIST... (several, or a folder of them)\n"
            "options: --plugin PATH, --strip-ext 0|1, --use-extinf 0|1, --json, --progress "
            "auto|always|never, --jobs N (plhost --help says what each does)\n"
            "exit status: 0 done, 1 some lines or entries failed, 2 nothing could be done, 130 "
            "interrupted (Ctrl-C)\n");
  const CommandLine check = ParseCommandLine({"check", "-h"});
  ASSERT_TRUE(check.help);
  EXPECT_NE(check.help_text.find("\nusage: plhost [options] check [--list] [NAME...]\n"
                                 "options: --plugin PATH, --list, --time-limit SECONDS ("),
            std::string::npos)
      << check.help_text;
  // check's statuses are its own.
  EXPECT_TRUE(check.help_text.ends_with(
      "\nexit status: 0 every check passed, 1 a check failed, 2 the DLL cannot be loaded or a "
      "name is no check, 130 interrupted (Ctrl-C)\n"))
      << check.help_text;
}

}  // namespace
}  // namespace jek::plhost
