#pragma once

// Registers the imaging kit's format classes in the kit's fixed order, then the kit's options,
// then the kit's entries in the picture list. Call once at start-up, before the program's own
// picture formats, so that theirs take over extensions both know ("gif"). Later calls do nothing.
void RegisterImagingFormats();
