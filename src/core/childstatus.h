#pragma once

// How a child ended.
struct TChildStatus
{
    bool Started = false;
    bool Signalled = false; // ended by a signal: a crash, or killed from outside
    int Code = 0; // the exit status, or the signal's number
    bool Cancelled = false; // stopped through the cancel flag
    bool Limited = false; // stopped because its output went beyond the limits
    bool OutOfMemory = false; // stopped because its output could not be kept
    bool TimedOut = false; // stopped because it ran beyond its time limit
};
