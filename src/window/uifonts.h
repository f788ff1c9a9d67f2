#pragma once

#include <QFont>

// The program's two faces with their free fallbacks: Tahoma, else the
// metric-compatible Liberation fonts, else the system's sans and monospace.
QFont SansFont(int pixelHeight);
QFont MonoFont(int pixelHeight);
