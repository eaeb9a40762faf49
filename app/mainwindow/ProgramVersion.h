#pragma once

#include <QString>

// The build's version in the four-part form "major.minor.patch.build".
QString ProgramFileVersion();
