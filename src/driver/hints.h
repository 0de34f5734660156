#pragma once
// Short notes for someone typing at a terminal, at the point where the
// program read something other than what was probably meant: one line
// each on standard error, begun with "hint: " so that it is never taken for
// a result. They come only while the session's hints are on (standard input
// and output a terminal) and never reach standard output or the history
// file, so what a script prints never depends on them.
//
// The hints are one table (hints.cpp), each entry with the moment it is
// looked at and the function that gives its text when it fires, working out
// once what both need; the driver only says when those moments come.
#include <string_view>

namespace gridwork {

struct Session;
struct LineRecord;
struct CommandRecord;

// A line was read: the hints about the line itself, at once.
void offer_line_hints(Session& s, const LineRecord& line);
// A gathered statement, or a command, is about to run: what the hints after
// it need to know of its expressions and of the arrays before it ran.
void note_statement(Session& s, std::string_view text);
void note_command(Session& s, const CommandRecord& command);
// The error about to be reported, kept for the hints after the unit.
void note_report(Session& s);
// The unit ran and its error, if any, was reported: the hints about it.
void offer_unit_hints(Session& s);

}  // namespace gridwork
