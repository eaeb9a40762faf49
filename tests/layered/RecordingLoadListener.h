#pragma once
// Listens to layered documents' loads and saves while it lives and keeps what it heard, in order.
#include "LayeredDocuments.h"

#include <string>
#include <vector>

class RecordingLoadListener : public TLayeredLoadListener {
public:
    RecordingLoadListener() { AddLayeredLoadListener(this); }
    ~RecordingLoadListener() override { RemoveLayeredLoadListener(this); }
    void LoadStartedFromFile(const std::string &name) override { events.push_back("start " + name); }
    void LoadStartedFromStream() override { events.push_back("start"); }
    void LoadProgress(int percent) override { events.push_back(std::to_string(percent)); }
    void LoadEnded() override { events.push_back("end"); }
    std::vector<std::string> events;
};
