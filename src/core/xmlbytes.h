#pragma once

// The bytes of XML's white space and names, as the program's readers of
// markup take them: the ASCII characters XML allows, and every byte of a
// multi-byte character (which XML allows nearly all of).

inline bool IsXmlBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline bool IsXmlNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

inline bool IsXmlNameChar(unsigned char c)
{
    return IsXmlNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
