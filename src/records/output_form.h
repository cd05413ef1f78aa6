// The three forms a document can take. The run decides the form once, when
// it chooses the output mode; everything that writes asks the form.
#pragma once

namespace quillmark {

enum class OutputForm {
  Xml,       // "EXEXML", "Vindrel", "Wexmoor": the <Prtg> document
  Halcyone,  // "Message." and "Statistic." lines, at most ten channels
  Brennik,   // "> " lines, or one bare value when "CH=" selects a channel
};

}  // namespace quillmark
