#pragma once
// What our programs do before anything else with the terminal and the standard streams.
#include <string>
#include <string_view>

namespace mk {

// Opens /dev/null on each standard stream that is closed, so that no file the program opens later
// takes descriptor 0, 1 or 2 and receives what was meant for the terminal.
void openStandardStreams();

// From now on, control characters written to std::cerr (but newline and tab) reach the terminal
// as \xNN: names from level data, scenarios and the command line can carry escape sequences.
void escapeStandardError();

// The same escaping for one string.
std::string escapedForTerminal(std::string_view text);

}  // namespace mk
