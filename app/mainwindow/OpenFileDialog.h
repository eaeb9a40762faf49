#pragma once

#include "UserPrompts.h"

// The main window's file-open dialog: an existing file, with one filter per picture family, "All Files" first
// and selected.
FileDialogRequest OpenDialog1Request();
