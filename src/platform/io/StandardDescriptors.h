#pragma once

namespace io {

// Called first thing in main(): a standard descriptor (0, 1, 2) that the caller left
// closed gets /dev/null in its place, opened so that it cannot be written (standard
// output and standard error read-only), so that no file the program opens later takes
// its number and receives what was meant for standard output: "-" as an output then
// fails with "Bad file descriptor" instead of writing into a database or a socket.
void reserveStandardDescriptors();

// True when `text` (a program argument, a name from the system) is valid UTF-8: only such
// names survive the way through QString unchanged.
bool isUtf8(const char *text);

} // namespace io
