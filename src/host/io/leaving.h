#pragma once
// Leaving a program without tearing down what it holds: a large level's objects, documents and
// indexes take as long to free as to build, and the process's end gives their memory back at once.
namespace mk {

// `p` (and whatever it reaches) stays as it is to the process's end and is never freed; a build
// with leak checks passes it over.
void keepToTheEnd(const void* p);

// Ends the process with `code` at once, after flushing standard output and standard error (with 2,
// said on standard error, when standard output could not be written in full): no destructor or exit
// handler runs. Every file must be written, synced and closed before. A build with leak checks runs
// its check first, so what is still held here is reachable and passes.
[[noreturn]] void leaveNow(int code);

// From now on the first allocation that fails gives back a reserve kept for it and ends in
// std::bad_alloc, so that what unwinds from there has memory to free with (a large document takes
// some to be freed) and the program can say that it ran out of memory instead of aborting.
void keepMemoryForAFailedAllocation();

}  // namespace mk
