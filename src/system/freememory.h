#pragma once

#include <QtGlobal>

// How many bytes of memory this program can still take: what the system has
// available, lowered by the limits set on the program (its address space, on
// Linux also its control group). -1 when the system does not tell.
qint64 AvailableMemory();
