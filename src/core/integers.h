#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// Reads a whole text as a signed 32-bit integer: leading blanks, one optional
// sign, then decimal digits, or hexadecimal digits after "$", "x", "X", "0x"
// or "0X"; nothing may follow the digits. Anything else, and a value outside
// 32 bits, fails.
bool TextToInt(QByteArrayView text, qint32 &value);

// The same with a default for every failure.
qint32 TextToIntDef(QByteArrayView text, qint32 defaultValue);
