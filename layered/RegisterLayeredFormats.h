#pragma once

// Registers the readers and writers of layered paint-program formats with the format registry.
// Called once at start-up, right after RegisterImageFormats().
void RegisterLayeredFormats();
