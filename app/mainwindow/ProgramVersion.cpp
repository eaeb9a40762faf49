/*
 * Returns the version text built in through the FEROLUX_FILE_VERSION macro.
 */
#include "ProgramVersion.h"

QString ProgramFileVersion()
{
    return QStringLiteral(FEROLUX_FILE_VERSION);
}
