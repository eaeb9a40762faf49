#pragma once

#include "RuntimeLibrary.h"

#include <cstdint>

// The libraw calls the viewer uses, declared from the library's published C interface.
struct libraw_data_t;

enum LibRaw_image_formats : int {
    LIBRAW_IMAGE_JPEG = 1,
    LIBRAW_IMAGE_BITMAP = 2,
};

// An in-memory picture made by the library, laid out as the library publishes it.
struct libraw_processed_image_t {
    LibRaw_image_formats type;
    uint16_t height;
    uint16_t width;
    uint16_t colors;
    uint16_t bits;
    uint32_t data_size;
    uint8_t data[1];
};

class TLibRaw : public TRuntimeLibrary {
public:
    explicit TLibRaw(std::vector<std::string> fileNames = {"libraw.so.23", "libraw.so.20"});

    libraw_data_t *(*libraw_init)(unsigned flags) = nullptr;
    void (*libraw_set_no_auto_bright)(libraw_data_t *handle, int value) = nullptr;
    int (*libraw_open_file)(libraw_data_t *handle, const char *fileName) = nullptr;
    const char *(*libraw_strerror)(int errorCode) = nullptr;
    int (*libraw_unpack_thumb)(libraw_data_t *handle) = nullptr;
    libraw_processed_image_t *(*libraw_dcraw_make_mem_thumb)(libraw_data_t *handle, int *errorCode) = nullptr;
    int (*libraw_unpack)(libraw_data_t *handle) = nullptr;
    int (*libraw_dcraw_process)(libraw_data_t *handle) = nullptr;
    libraw_processed_image_t *(*libraw_dcraw_make_mem_image)(libraw_data_t *handle, int *errorCode) = nullptr;
    void (*libraw_dcraw_clear_mem)(libraw_processed_image_t *picture) = nullptr;
    void (*libraw_close)(libraw_data_t *handle) = nullptr;

protected:
    bool ResolveEntryPoints() override;
};

// The process-wide binding, "libraw.so.23" first.
TLibRaw &LibRaw();

// Counts one more user of the binding and loads the library when needed; shows "LibRaw not found"
// through `showMessage` on every call that finds no library.
bool LoadLibRaw(const TShowMessage &showMessage, TLibRaw &library = LibRaw());
