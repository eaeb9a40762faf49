#pragma once

#include "LayeredBitmap.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Process-wide services around layered documents: who is told about loads, and which document class
// reads or writes which file extension.

// Told when a layered document load starts, how far it got and that it ended (also after a failure).
// A save is told the same way, as a load from a stream. Listeners are called on the thread that loads.
class TLayeredLoadListener {
public:
    virtual ~TLayeredLoadListener() = default;
    virtual void LoadStartedFromFile(const std::string &fileName) = 0;
    virtual void LoadStartedFromStream() = 0;
    virtual void LoadProgress(int percent) = 0;
    virtual void LoadEnded() = 0;
};

// The listener stays the caller's; it is told until it is removed.
void AddLayeredLoadListener(TLayeredLoadListener *listener);
void RemoveLayeredLoadListener(TLayeredLoadListener *listener);

// One load or save told to the listeners: its progress, and its end on destruction (so also when it
// raises). The start is told by the scope that says what is done.
class TLayeredProgressScope {
public:
    TLayeredProgressScope(const TLayeredProgressScope &) = delete;
    TLayeredProgressScope &operator=(const TLayeredProgressScope &) = delete;

    void Progress(int percent) const;

protected:
    TLayeredProgressScope() = default;
    ~TLayeredProgressScope();
};

// One load, from its start (construction) to its end.
class TLayeredLoadScope : public TLayeredProgressScope {
public:
    static TLayeredLoadScope ForFile(const std::string &fileName);
    static TLayeredLoadScope ForStream();

private:
    TLayeredLoadScope() = default;
};

// One save, from its start (construction) to its end; listeners see it as a load from a stream.
class TLayeredSaveScope : public TLayeredProgressScope {
public:
    static TLayeredSaveScope ToStream();

private:
    TLayeredSaveScope() = default;
};

// Layered-document classes by file extension, compared without regard to ASCII case and with or
// without the leading dot. A later registration of the same extension and role replaces the earlier.
using LayeredDocumentFactory = std::function<std::unique_ptr<TBGRACustomLayeredBitmap>()>;

void RegisterLayeredDocumentReader(const std::string &extension, LayeredDocumentFactory factory);
void RegisterLayeredDocumentWriter(const std::string &extension, LayeredDocumentFactory factory);
// An empty function when no class is registered for the extension.
LayeredDocumentFactory FindLayeredDocumentReader(std::string_view extension);
LayeredDocumentFactory FindLayeredDocumentWriter(std::string_view extension);
