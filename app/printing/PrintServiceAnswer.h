#pragma once

#include <QString>

class QPrinter;

// Whether the print service took the job the document just ended on `device` became. Qt hands a finished
// document to CUPS and drops CUPS's answer, so a queue that refuses jobs would go unreported; the answer
// is still CUPS's last status on this thread. Empty when the service took the job or the document went
// elsewhere (a file), else the service's reason.
QString PrintServiceRefusal(const QPrinter &device);
