#pragma once

#include <functional>

// Processes GUI events until `done` holds or `milliseconds` pass; the result of `done`.
bool ProcessEventsUntil(const std::function<bool()> &done, int milliseconds = 10000);
void ProcessEventsFor(int milliseconds);
