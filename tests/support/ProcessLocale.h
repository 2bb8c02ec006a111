#pragma once

namespace vexa::test {

// Sets the C library's locale of the whole process (as a desktop application
// does for its user) while it lives, then puts "C" back.
class ProcessLocale {
  public:
    explicit ProcessLocale(const char* name);
    ~ProcessLocale();
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    // False when the system lacks the locale (scripts/install-deps makes de_DE.UTF-8).
    bool active() const { return active_; }

  private:
    bool active_;
};

// A locale that writes decimals with a comma.
inline constexpr const char* commaDecimalLocale = "de_DE.UTF-8";

} // namespace vexa::test
