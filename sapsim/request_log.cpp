#include "sapsim/request_log.h"

namespace sapsim {

namespace {

// A quote, a backslash and every byte outside printable ASCII as \xHH, so
// a line stays one line and is read back unambiguously.
std::string Escaped(const std::string& text) {
  std::string quoted;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\'' && c != '\\') {
      quoted.push_back(c);
    } else {
      // Room for four characters and the closing zero: a newline becomes \x0A, a quote \x27 and a
      // backslash \x5C.
      char escape[5];
      std::snprintf(escape, sizeof(escape), "\\x%02X", byte);
      quoted += escape;
    }
  }
  return quoted;
}

std::string Quoted(const std::string& text) { return "'" + Escaped(text) + "'"; }

// Text is quoted and numbers are bare, so the text '12' and the integer 12 stay distinct in the
// log. A record recurses into its fields: A=1 and B='x' give {A=1 B='x'}.
std::string ValueText(const wire::Value& value) {
  switch (value.kind) {
    case wire::Value::Kind::kNone:
      return "-";
    case wire::Value::Kind::kText:
      return Quoted(value.text);
    case wire::Value::Kind::kInteger:
      return std::to_string(value.integer);
    case wire::Value::Kind::kDecimal:
      return value.text;
    case wire::Value::Kind::kRecord: {
      std::string text = "{";
      for (const wire::Field& field : value.fields) {
        if (text.size() > 1) text += " ";
        text += Escaped(field.name) + "=" + ValueText(field.value);
      }
      return text + "}";
    }
  }
  return "-";
}

std::string FieldText(const wire::Message& message, const char* name) {
  const wire::Value* value = wire::FindField(message.fields, name);
  return value != nullptr ? ValueText(*value) : "-";
}

}  // namespace

std::string LogonLine(const std::string& system, const wire::Message& logon) {
  const wire::Value* password = wire::FindField(logon.fields, "PASSWD");
  // The length includes any padding blanks the client sent; a missing or non-text password counts
  // as 0.
  const std::size_t password_length =
      password != nullptr && password->kind == wire::Value::Kind::kText ? password->text.size() : 0;
  return system + " logon client=" + FieldText(logon, "CLIENT") +
         " user=" + FieldText(logon, "USER") +
         " password_length=" + std::to_string(password_length) +
         " language=" + FieldText(logon, "LANG") + " mode=" + FieldText(logon, "MODE") +
         " sysnr=" + FieldText(logon, "SYSNR") + " ashost=" + FieldText(logon, "ASHOST") +
         " gwhost=" + FieldText(logon, "GWHOST") + " gwserv=" + FieldText(logon, "GWSERV") +
         " destination=" + FieldText(logon, "DEST");
}

std::string CallLine(const std::string& system, const wire::Message& call) {
  std::string line = system + " call " + Escaped(call.name);
  for (const wire::Field& field : call.fields) {
    line += " " + Escaped(field.name) + "=" + ValueText(field.value);
  }
  for (const wire::Table& table : call.tables) {
    line += " " + Escaped(table.name) + "=<" + std::to_string(table.rows.size()) + " rows>";
  }
  return line;
}

std::string DescribeLine(const std::string& system, const wire::Message& request) {
  return system + " describe " + Escaped(request.name);
}

std::string LockedLine(const std::string& system, const std::string& user, int refused) {
  return system + " user " + Escaped(user) + " locked after " + std::to_string(refused) +
         " refused logons";
}

std::string InvalidLine(const std::string& system, const std::string& why) {
  return system + " invalid " + why;
}

bool RequestLog::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void RequestLog::Write(const std::string& line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == nullptr) return;
  std::fprintf(file_, "%s\n", line.c_str());
  // Flushed line by line, so a reader sees each request while the server is still running.
  std::fflush(file_);
}

void RequestLog::Close() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  // Cleared so that a connection thread still running after Close finds no file in Write, rather
  // than a closed one.
  file_ = nullptr;
}

}  // namespace sapsim
