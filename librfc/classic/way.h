// The way a library reaches a system. The classic front (front.cpp) is the
// same in every library that offers the classic functions: it keeps the
// handles, the call waiting for its answer, the checks of the caller's
// lists, the last error, the trace blocks and the calls of the caller's
// error handler. A way only opens a link to a system, hands a call over,
// waits for its answer and closes the link: each library that links the
// classic side defines OpenLink for its own way (librfc/ over our wire,
// bridge/ through the NW RFC library).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "librfc/classic/answer.h"
#include "librfc/classic/failure.h"
#include "librfc/classic/logon.h"
#include "wire/message.h"

namespace librfc {

// What came of handing a call over or waiting for its answer.
struct WayResult {
  enum class Kind {
    kDone,       // handed over, or an answer in `answer` for the front to take
    kFailed,     // no answer: `error` is reported, the caller's handler may hear of it
    kMalformed,  // an answer that cannot be read, `error.message` its detail
  };
  Kind kind = Kind::kDone;
  ErrorInfo error;
  // The link can serve no further call: the front closes it, and every
  // further call on the handle fails as one on a lost connection.
  bool lost = false;
};

inline WayResult Failed(const ErrorInfo& error, bool lost) {
  return {WayResult::Kind::kFailed, error, lost};
}

class Link {
 public:
  virtual ~Link() = default;

  // The function with the exporting values and the tables of `listed`,
  // taken now: the caller may change its fields before it asks for the
  // answer.
  virtual WayResult Call(const std::string& function, const ListedCall& listed) = 0;

  // Waits for the answer to `function` into `answer`, as the classic side
  // takes it (TakeAnswer). A way that reads a table's rows itself puts them
  // in place and marks that table of `listed` as received (or too large).
  virtual WayResult Receive(const std::string& function, ListedCall& listed,
                            wire::Message& answer) = 0;

  // Ends the link; a close the way could not end cleanly is the failure to
  // write to the trace. Called once, before the link is destroyed.
  virtual std::optional<ErrorInfo> Close() = 0;

  // Whether the link behaves as the vendor's classic library does: the
  // caller's error handler hears of every call that fails for want of an
  // answer, and the connection ends after a system failure.
  virtual bool VendorLike() const = 0;
};

// Logs on over the library's way; null after a failure, which is in error.
// trace is the logon options' trace level (0 for a connect string).
std::unique_ptr<Link> OpenLink(const LogonRequest& request, int trace, ErrorInfo& error);

}  // namespace librfc
