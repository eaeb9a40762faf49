/*
 * Records each named variable's prior value, or that it was unset, in saved_ before applying the
 * new one; the destructor applies the saved values back, unsetting those that were absent.
 */
#pragma once

#include <QByteArray>
#include <map>
#include <optional>
#include <string>

// Sets or unsets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char *, std::optional<QByteArray>>> values)
    {
        for (const auto &[name, value] : values) {
            // emplace keeps the first entry for a name given twice, so the value restored is the
            // one from before both.
            saved_.emplace(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            Apply(name, value);
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto &[name, value] : saved_)
            Apply(name.c_str(), value);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    static void Apply(const char *name, const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    std::map<std::string, std::optional<QByteArray>> saved_;
};
