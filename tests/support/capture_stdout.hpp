#pragma once
// Everything the program writes to standard output (fd 1, through the console's
// buffer) while `action` runs.
#include <functional>
#include <string>

std::string capture_stdout(const std::function<void()>& action);
