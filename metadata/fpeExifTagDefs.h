#pragma once

#include "fpeTags.h"

#include <cstdint>
#include <string>

// The process-wide table of the EXIF and TIFF tags the program knows. Lookups fill it
// on first use; every EXIF container asks for a fresh table, so tags copy what they need
// and never point into it.

// Creates the list when needed, empties it and adds every definition in table order,
// unless it already holds what that would give: the table in the installed translation.
void FillExifTagDefinitions();
// How many times the list was built, for tests.
int64_t ExifTagDefinitionFills();
// The first definition with this TagID, or none.
const TTagDef *FindExifTagDef(uint32_t tagID);
// "Name" or "group.Name" (group by short name or description), ASCII case ignored.
const TTagDef *FindExifTagDefByName(const std::string &name);
// The first definition whose tag number is `tagNumber`, in any group: the pointer
// tag that leads to the directory with that number.
const TTagDef *FindExifTagDefWithoutParent(uint16_t tagNumber);
// The list itself, filled when needed.
const TTagDefList &ExifTagDefinitions();
void FreeExifTagDefs();
