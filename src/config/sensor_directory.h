// Finds the monitor's custom sensor directory and the profile in it.
#pragma once

namespace quillmark {

// Sets Params.ProfileDirectory and Params.ProfilePath and leaves Params.ProfileStream
// open, or ends the run with its error document.
void ResolveSensorDirectory();

}  // namespace quillmark
