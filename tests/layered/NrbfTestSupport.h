#pragma once

#include "../formats/MessageOf.h"
#include "BGRADNetDeserial.h"
#include "NrbfBuilder.h"
#include "Streams.h"

#include <memory>
#include <string>

// A container loaded from built bytes; the load's message, or "(no exception)".
struct LoadedStream {
    std::unique_ptr<TDotNetDeserialization> container = std::make_unique<TDotNetDeserialization>();
    TMemoryStream stream;
    std::string message;

    explicit LoadedStream(const std::vector<uint8_t> &bytes) : stream(bytes)
    {
        message = MessageOf([&] { container->LoadFromStream(stream); });
    }
    explicit LoadedStream(const NrbfBuilder &builder) : LoadedStream(builder.Bytes()) {}

    TDotNetDeserialization &operator*() { return *container; }
    TDotNetDeserialization *operator->() { return container.get(); }
};

// The load text that wraps every failure inside the record loop.
inline std::string LoadFailure(size_t position, size_t blockStart, size_t previousBlock, const std::string &inner)
{
    return "Error while loading serialized data at position " + std::to_string(position) + " (block starting at " +
           std::to_string(blockStart) + ", previous block at " + std::to_string(previousBlock) + "). " + inner;
}
