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

// The bytes as UTF-8 text, for what holds only text (JSON, XML): every byte that is not part of
// well-formed UTF-8 (a Latin-1 file name) written as \xNN, as the terminal shows it; the rest kept.
std::string asText(std::string_view bytes);

// From now on a write that fails is reported, not passed over: std::cout writes standard output
// through a buffer that keeps its first error (line by line on a terminal), and a write past the
// file size limit (ulimit -f) fails with EFBIG instead of ending the program by SIGXFSZ (the
// programs it starts inherit this), so that the program names what it could not write and exits 2.
void reportFailedWrites();

// Standard output flushed: false, with what went wrong said on standard error, when some of what
// was written to it never arrived (a full device, a file size limit).
bool standardOutputWritten();

// A program's main as every one of ours runs it: the standard streams opened and escaped, failed
// writes reported and a reserve kept for a failed allocation, all before `body` opens anything; then
// `body`'s exit code, or 2 when what it wrote to standard output never arrived in full.
int runProgram(int argc, char** argv, int (*body)(int, char**));

}  // namespace mk
