#include "tools/password_scrambler.h"

#include <random>
#include <vector>

namespace quillmark {

namespace {

constexpr std::size_t OffsetCount = 10;
// Filler drawings per offset before it counts as unusable; only a table
// that masks most digits into unprintable characters needs more than one.
constexpr int FillerAttempts = 64;

bool IsLastFieldCharacter(std::size_t body_index) { return body_index == PasswordBodyLength - 1; }

unsigned char Masked(unsigned char c, const PasswordTableBytes& table, std::size_t table_index) {
  return static_cast<unsigned char>(c ^ table[table_index]);
}

// Whether character p (from 0) of the unscrambled text, holding `c`, can be
// stored with table offset k.
bool Carries(std::size_t k, std::size_t p, unsigned char c, const PasswordTableBytes& table) {
  const std::size_t b = BodyIndexOfCharacter(p);
  return c != 0 && StorableFieldCharacter(Masked(c, table, k + b), IsLastFieldCharacter(b));
}

bool HeaderDigitStorable(std::size_t i, int digit, const PasswordTableBytes& table) {
  return StorableFieldCharacter(Masked(static_cast<unsigned char>('0' + digit), table, i), false);
}

std::string BuildField(const std::string& text, int check_digit, std::size_t k, std::size_t n,
                       const PasswordTableBytes& table) {
  const int header[PasswordHeaderLength] = {check_digit, static_cast<int>(k),
                                            static_cast<int>(n / 10), static_cast<int>(n % 10)};
  std::string field(PasswordFieldLength, '\0');
  for (std::size_t i = 0; i < PasswordHeaderLength; ++i) {
    field[i] = static_cast<char>(Masked(static_cast<unsigned char>('0' + header[i]), table, i));
  }
  for (std::size_t p = 0; p < PasswordBodyLength; ++p) {
    const std::size_t b = BodyIndexOfCharacter(p);
    field[PasswordHeaderLength + b] =
        static_cast<char>(Masked(static_cast<unsigned char>(text[p]), table, k + b));
  }
  return field;
}

// The filler characters that offset k can carry at each place after the
// password; empty when some place can carry none.
std::vector<std::string> FillerChoices(std::size_t k, std::size_t n,
                                       const PasswordTableBytes& table) {
  std::vector<std::string> choices;
  for (std::size_t p = n; p < PasswordBodyLength; ++p) {
    std::string usable;
    for (const char c : PasswordAlphabet) {
      if (Carries(k, p, static_cast<unsigned char>(c), table)) usable += c;
    }
    if (usable.empty()) return {};
    choices.push_back(usable);
  }
  return choices;
}

// Tries offset k: a filler whose check digit the header can carry.
bool TryOffset(std::string_view password, std::size_t k, const PasswordTableBytes& table,
               std::mt19937& rng, std::string& field) {
  const std::size_t n = password.size();
  for (std::size_t p = 0; p < n; ++p) {
    if (!Carries(k, p, static_cast<unsigned char>(password[p]), table)) return false;
  }
  if (!HeaderDigitStorable(1, static_cast<int>(k), table) ||
      !HeaderDigitStorable(2, static_cast<int>(n / 10), table) ||
      !HeaderDigitStorable(3, static_cast<int>(n % 10), table)) {
    return false;
  }
  const std::vector<std::string> choices = FillerChoices(k, n, table);
  if (n < PasswordBodyLength && choices.empty()) return false;
  const int attempts = n < PasswordBodyLength ? FillerAttempts : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::string text(password);
    for (const std::string& usable : choices) text += usable[rng() % usable.size()];
    const int check_digit = PasswordCheckDigit(text);
    if (HeaderDigitStorable(0, check_digit, table)) {
      field = BuildField(text, check_digit, k, n, table);
      return true;
    }
  }
  return false;
}

}  // namespace

bool StorableFieldCharacter(unsigned char c, bool last) {
  return c >= 0x20 && c <= 0x7E && !(last && c == ' ');
}

ScrambledPassword ScramblePassword(std::string_view password, const PasswordTableBytes& table,
                                   std::uint32_t seed) {
  ScrambledPassword result;
  if (password.empty()) return result;
  if (password.size() > PasswordMaximum) {
    result.status = ScrambleStatus::TooLong;
    return result;
  }
  for (std::size_t p = 0; p < password.size(); ++p) {
    bool carried = false;
    for (std::size_t k = 0; k < OffsetCount && !carried; ++k) {
      carried = Carries(k, p, static_cast<unsigned char>(password[p]), table);
    }
    if (!carried) {
      result.status = ScrambleStatus::CharacterNotStorable;
      result.position = p + 1;
      return result;
    }
  }

  // The offset is drawn too, so that one password looks different in each
  // profile it is written to.
  std::mt19937 rng(seed);
  const std::size_t first = rng() % OffsetCount;
  for (std::size_t i = 0; i < OffsetCount; ++i) {
    const std::size_t k = (first + i) % OffsetCount;
    std::string field;
    if (!TryOffset(password, k, table, rng, field)) continue;
    // Never hand out a field the sensor would read differently.
    const UnscrambledPassword check = UnscramblePassword(field, table);
    if (check.status != PasswordStatus::Valid || check.password != password) continue;
    result.status = ScrambleStatus::Stored;
    result.field = field;
    return result;
  }
  result.status = ScrambleStatus::NoOffsetFits;
  return result;
}

}  // namespace quillmark
