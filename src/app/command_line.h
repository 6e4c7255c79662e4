// What the command line asks for before anything starts: the usage, the
// version, or a normal start (with or without a block link). Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace hedgerow {

enum class CommandLineRequest { Start, ShowUsage, ShowVersion };

// "--help" (or "-h", "-?", "/?") asks for the usage and "--version" for the
// version, each only as the whole command line (blanks around it ignored).
// Anything else starts the program as before.
CommandLineRequest commandLineRequest(std::string_view commandLine);

// The usage, ending in a line break: the block-link argument and where the
// program's files live (fileDirectory, as the program will use it).
std::string usageText(const std::string& programName, const std::string& fileDirectory);

// "Hedgerow 1.95" and a line break.
std::string versionText();

}  // namespace hedgerow
