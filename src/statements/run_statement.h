#pragma once
// From a text to its value: a statement of its own, an item of "print:", the
// target and the value lines of a column, and the array printer that shows
// what they give.
#include <optional>
#include <string>
#include <string_view>

#include "storage/array_record.h"

namespace gridwork {

struct Session;

// Compiles and runs one statement text (already cut at its ';') by its
// form, and prints the value of one that is no assignment.
void run_statement(Session& s, std::string_view text);

// Compiles, evaluates and prints one item of "print:": a single value as one
// field, anything else on lines of its own.
void print_item(Session& s, std::string_view item);

// Every element in storage order: one row per line, planes separated by an
// empty line.
void print_array(Session& s, ArrayRecord& record);

// The array named by the argument of "add into:", which must be a bare name
// (brackets around it allowed) of a single-element array of the variable
// list. Gives its name, or none with the error set.
std::optional<std::string> find_target(Session& s, std::string_view argument);

// Compiles and evaluates one value line of a column and adds its value to
// the sum. A Ctrl-C that comes before the line runs, or after its last check
// point, stops the column with error 50.
void add_value(Session& s, std::string_view text, double& sum);

// The sum of a column: printed as one value without a target, else written
// into the target.
void hand_over_sum(Session& s, const std::optional<std::string>& target, double sum);

}  // namespace gridwork
