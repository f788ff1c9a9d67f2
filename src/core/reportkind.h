#pragma once

// How a line of the result list is told: a plain line, a line with an error
// box after it, or a note.
enum TReportKind { rkPlain = 0, rkError = 1, rkNote = 2 };
