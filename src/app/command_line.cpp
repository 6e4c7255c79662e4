/*
 * Turns the raw command line into one of three requests, and builds the usage and version texts
 * that are printed before anything else starts. commandLineRequest trims blanks and tabs, then
 * compares the whole remainder exactly. usageText takes the block list and settings file names
 * from their headers and places them in the given directory.
 */
#include "app/command_line.h"

#include "app/block_list_file.h"
#include "app/settings_file.h"
#include "app/texts.h"

namespace hedgerow {

CommandLineRequest commandLineRequest(std::string_view commandLine) {
  const auto first = commandLine.find_first_not_of(" \t");
  // An empty or all-blank line is a normal start, and returning here keeps npos out of the length
  // sum below.
  if (first == std::string_view::npos) return CommandLineRequest::Start;
  // For "  -h\t", first is 2 and the last non-blank is 3, so substr(2, 2) leaves "-h".
  commandLine = commandLine.substr(first, commandLine.find_last_not_of(" \t") - first + 1);
  if (commandLine == "--help" || commandLine == "-h" || commandLine == "-?" ||
      commandLine == "/?") {
    return CommandLineRequest::ShowUsage;
  }
  if (commandLine == "--version") return CommandLineRequest::ShowVersion;
  // Anything else, such as a qvdat link or "--help extra", gives a normal start.
  return CommandLineRequest::Start;
}

std::string usageText(const std::string& programName, const std::string& fileDirectory) {
  return "Usage: " + programName + " [qvdat:LINK]\n" +
         "\n"
         "Guards this computer's TCP connections against the ranges of its block list.\n"
         "\n"
         "  qvdat:NAME@FIRST:LAST  add the range FIRST-LAST named NAME to the block list and\n"
         "                         end (what a clicked block link does); %20 stands for a blank\n"
         "  --help                 show this text and end\n"
         "  --version              show the version and end\n"
         "\n"
         "Files (in " +
         fileDirectory + "):\n" + "  " + kBlockListFileName + "  the block list\n" + "  " +
         kSettingsFileName + " the settings\n" + "  list.HTML     the exported block links\n";
}

std::string versionText() {
  return std::string("Hedgerow ") + kProgramVersion + "\n";
}

}  // namespace hedgerow
