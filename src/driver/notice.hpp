#pragma once
// Words on standard error about the files the program uses, apart from the console:
// they never change what standard output shows.
#include <string>
#include <string_view>

// A file's name in double quotes, whole, with control characters and DEL shown as \xNN
// so that no name can drive the terminal.
std::string quoted_name(std::string_view name);

// "gademo: " and the message as one line on standard error, in one write where it can.
void say_on_standard_error(std::string_view message);
