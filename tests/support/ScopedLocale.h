#pragma once

#include <clocale>
#include <string>

// Puts back the C library's locale as it found it, all categories, when it goes: a test that switches
// the locale must leave later tests the one the program started with.
class ScopedLocale {
public:
    ScopedLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {}
    ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

private:
    std::string saved_;
};
