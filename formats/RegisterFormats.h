#pragma once

// Fills the reader and writer registries in their fixed order; called first thing by main
// and by every tool and test that loads pictures. Running it twice changes nothing.
void RegisterImageFormats();
