// Reads the listing of a multi-system run into the run-wide records.
#pragma once

namespace quillmark {

// Closes the profile stream the start-up left open, reads the listing file
// that the run parameters chose ("Tessarin.Prf" when "ITEM=" names the item,
// "SAP Tessarin.Gbl" for GLOBAL) and sets MultiSystem's server listing,
// naming kind and sensor parameters and, from the global listing file, the
// ItemName. Every defect ends the run with its error document before anything
// else is printed. Afterwards the ProfilePath is the ProfileDirectory, ready
// for the entries.
void ReadGlobalListing();

}  // namespace quillmark
