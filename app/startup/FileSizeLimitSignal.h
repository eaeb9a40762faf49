#pragma once

// Keeps the program running when a write reaches the file-size limit (ulimit -f): the system would end it
// with SIGXFSZ half-way through the file. The write fails with "File too large" instead, and the writer
// reports it and removes what it had written, as at a full disk.
void KeepRunningAtFileSizeLimit();
