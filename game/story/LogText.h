#pragma once

#include <string>

/** Texts from outside (save records, player names, bridge arguments) shown in a log line. */
namespace LogText {

/** The text in double quotes, one line whatever it holds: '"' and '\' escaped, control
 *  characters as \n, \r, \t or \xNN, bytes that are not valid UTF-8 as \xNN. */
std::string quoted(const std::string& text);

} // namespace LogText
