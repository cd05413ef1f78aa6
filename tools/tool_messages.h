// What the profile tool's commands share: their messages on standard error,
// their option words, and what no line of a file may hold.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

inline constexpr const char* ToolName = "quillmark-profile";

// "quillmark-profile: " + text, on its own line.
void Message(std::FILE* err, const std::string& text);

// The message, then where the command's use is described; returns the exit
// code of wrong use. An empty command points to the tool's own help.
int UsageError(std::FILE* err, const std::string& text, const char* command);

// Whether an argument after the command asks for its help ("--help", "-h").
bool IsHelp(const std::vector<std::string>& args);

// Splits "--name=VALUE" into its name and value (true); any other argument
// is the name alone (false).
bool SplitOptionValue(const std::string& argument, std::string& name, std::string& value);

// A zero byte ends the sensor's text of a line: what follows it on the line
// is not read, whatever it is. The note on line `number` that holds one
// (prefix + "line N holds a NUL byte ..."), or empty.
std::string NulByteFault(std::string_view line, std::size_t number, const std::string& prefix);

// The notes on every line of the stream (read in pieces of `room`, as the
// sensor reads it) that holds a NUL byte. Reads the stream to its end.
std::string NulByteFaults(std::FILE* stream, std::size_t room, const std::string& prefix);

// The text in double quotes, each control byte shown by its name: <CR>, <LF>,
// <TAB>, <NUL>, else <0xNN>. A console shows a raw CR by going back to the line's
// start, so a value that ends CR CR LF would garble the line it stands in.
std::string Quoted(std::string_view text);

// For a file that is missing at the Windows path `path`: when "path.txt"
// lies there instead (Notepad adds ".txt" to a name saved as a text file),
// "; " and a note that says so and how to mend it; else empty.
std::string TextExtensionNote(std::string_view path);

// A byte below 0x20 or DEL: no value or entry the sensor reads may hold one.
bool HasControlCharacter(std::string_view text);

}  // namespace quillmark
