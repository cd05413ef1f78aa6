// The bridge's way to a system: the NW RFC library. The classic front
// (librfc/classic/) keeps the handles, the checks, the trace and the error
// handler's calls; here a logon and a call are turned into the NW library's
// (nw_session.h), which runs each within its bound.
//
// The bridge behaves as the vendor's classic library does: the caller's
// error handler hears of every call that fails for want of an answer, and a
// connection ends after a system failure.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/nw_session.h"
#include "bridge/parameters.h"
#include "bridge/results.h"
#include "bridge/text.h"
#include "librfc/classic/answer.h"
#include "librfc/classic/failure.h"
#include "librfc/classic/internal_table.h"
#include "librfc/classic/layout.h"
#include "librfc/classic/logon.h"
#include "librfc/classic/settings.h"
#include "librfc/classic/way.h"
#include "rfc_library.h"

namespace bridge {

namespace {

using librfc::ErrorInfo;
using librfc::FieldSpec;
using librfc::ListedCall;
using librfc::ListedParameter;
using librfc::ListedTable;

NamedField Named(const FieldSpec& field) {
  NamedField named{
      field.name,   field.type,    field.length, {}, bridge::Utf16FromLatin1(field.name),
      field.offset, field.decimals};
  if (const librfc::Structure* structure = librfc::FindStructure(field.type)) {
    for (const FieldSpec& member : structure->fields) named.members.push_back(Named(member));
  }
  return named;
}

NamedTable Named(const ListedTable& table) {
  NamedTable named{table.name, {}, bridge::Utf16FromLatin1(table.name)};
  for (const FieldSpec& field : table.structure->fields) named.columns.push_back(Named(field));
  return named;
}

// A received table's rows, read on the call's thread into rows of its own
// in the classic layout, bounded as the classic side bounds a table: once
// one table is too large, it and the tables after it are not read and the
// call fails. The rows take the internal table's place only once the call
// has ended in time, so a call left to its thread never writes into the
// caller's tables.
class ReceivedRows final : public RowSink {
 public:
  ReceivedRows(std::size_t row_length, std::shared_ptr<bool> refused)
      : row_length_(row_length), refused_(std::move(refused)) {}
  std::size_t RowLength() const override { return row_length_; }
  bool Start(std::size_t count) override {
    if (*refused_) return false;
    if (count > librfc::kMaxTableBytes / row_length_) {
      *refused_ = true;
      too_large_ = true;
      return false;
    }
    started_ = true;
    rows_.reserve(count * row_length_);
    return true;
  }
  void Append(const unsigned char* row) override {
    rows_.insert(rows_.end(), row, row + row_length_);
  }
  bool TooLarge() const { return too_large_; }
  // The rows read into the internal table, in place of its own; a table
  // whose rows were not read is left as it is.
  void HandTo(RfcInternalTable& table) {
    if (started_) table.rows.swap(rows_);
  }

 private:
  std::size_t row_length_;
  std::shared_ptr<bool> refused_;
  bool started_ = false;
  bool too_large_ = false;
  std::vector<unsigned char> rows_;
};

bool HasStructureColumn(const ListedTable& table) {
  for (const FieldSpec& field : table.structure->fields) {
    if (librfc::FindStructure(field.type) != nullptr) return true;
  }
  return false;
}

// How long a close is waited for: the NW library sends the system the end
// of the connection and waits for no answer, so a close that takes longer
// hangs inside the library. It is left to its thread then: a run closes its
// connection right before it ends, after its document is printed, and must
// not be held there.
constexpr int kCloseWaitMs = 500;

class NwLink final : public librfc::Link {
 public:
  explicit NwLink(NwConnection* nw) : nw_(nw) {}

  // The values are taken now, as the classic library sends them now; the
  // NW library is called once the answer is asked for.
  librfc::WayResult Call(const std::string& function, const ListedCall& listed) override {
    pending_ = CallRequest{function, {}, {}, {}, {}, {}};
    for (const ListedParameter& parameter : listed.parameters) {
      const FieldSpec& field = parameter.field;
      pending_->exporting.push_back(
          {Named(field), librfc::ReadField(parameter.address, field.length, field)});
    }
    for (const ListedTable& table : listed.tables) {
      pending_->tables.push_back({Named(table), librfc::TableRows(table)});
    }
    return {};
  }

  librfc::WayResult Receive(const std::string& /*function*/, ListedCall& listed,
                            wire::Message& answer) override {
    CallRequest request = std::move(*pending_);
    pending_.reset();
    for (const ListedParameter& parameter : listed.parameters) {
      request.importing.push_back(Named(parameter.field));
    }
    // The rows go straight into the internal tables' layout unless a column
    // is a structure, whose members the classic side fills from a record.
    bool direct = true;
    for (const ListedTable& table : listed.tables) direct = direct && !HasStructureColumn(table);
    auto refused = std::make_shared<bool>(false);
    std::vector<std::shared_ptr<ReceivedRows>> sinks;
    for (const ListedTable& table : listed.tables) {
      NamedTable named = Named(table);
      if (direct) {
        sinks.push_back(std::make_shared<ReceivedRows>(table.table->row_length, refused));
        named.sink = sinks.back().get();
        request.sinks.push_back(sinks.back());
      }
      request.received_tables.push_back(std::move(named));
    }

    const int timeout_ms = librfc::AnswerTimeoutMs();
    NwFailure failure;
    bool lost = false;
    switch (NwCall(*nw_, std::move(request), timeout_ms, answer, failure, lost)) {
      case Outcome::kOk:
        break;
      case Outcome::kTimedOut:
        return librfc::Failed(librfc::Timeout(timeout_ms), true);
      default:
        return librfc::Failed(CallFailure(failure), lost);
    }
    for (std::size_t i = 0; i < sinks.size(); ++i) {
      sinks[i]->HandTo(*listed.tables[i].table);
      listed.tables[i].rows =
          sinks[i]->TooLarge() ? ListedTable::Rows::kTooLarge : ListedTable::Rows::kInPlace;
    }
    return {librfc::WayResult::Kind::kDone, {}, lost};
  }

  // A close the NW library does not end in time is written to the trace as
  // a timeout.
  std::optional<ErrorInfo> Close() override {
    const int wait_ms = std::min(kCloseWaitMs, librfc::AnswerTimeoutMs());
    if (!NwClose(nw_, wait_ms)) return librfc::Timeout(wait_ms);
    return std::nullopt;
  }

  bool VendorLike() const override { return true; }

 private:
  NwConnection* nw_;
  std::optional<CallRequest> pending_;
};

}  // namespace

}  // namespace bridge

namespace librfc {

std::unique_ptr<Link> OpenLink(const LogonRequest& request, int trace, ErrorInfo& error) {
  std::string reason;
  const std::optional<bridge::NwParameters> parameters =
      bridge::NwLogonParameters(request, trace, reason);
  if (!parameters) {
    error = ProgramError(reason);
    return nullptr;
  }
  // The whole logon is bounded as the classic library bounds its wait for
  // the sign-on's answer.
  const int timeout_ms = AnswerTimeoutMs();
  bridge::NwConnection* nw = nullptr;
  bridge::NwFailure failure;
  switch (bridge::NwOpen(*parameters, timeout_ms, nw, failure)) {
    case bridge::Outcome::kOk:
      return std::make_unique<bridge::NwLink>(nw);
    case bridge::Outcome::kNoLibrary:
      error = {"RFC_ERROR_RESOURCE", "NW RFC library not usable", failure.message, ""};
      return nullptr;
    case bridge::Outcome::kTimedOut:
      error = Timeout(timeout_ms);
      return nullptr;
    case bridge::Outcome::kFailed:
      break;
  }
  error = bridge::LogonFailure(failure, *parameters);
  return nullptr;
}

}  // namespace librfc

extern "C" {

// Not a function of the classic library: the mark by which the profile
// tool's check-install tells the bridge from the vendor's classic library,
// which does not export it, and the bridge's version.
RFC_API const char* RFC_CALL QuillmarkNwRfcBridge(void);
RFC_API const char* RFC_CALL QuillmarkNwRfcBridge(void) {
  return "Quillmark NW RFC bridge " QUILLMARK_VERSION;
}

}  // extern "C"
