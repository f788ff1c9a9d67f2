#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// The view's XML colouring: which style each byte of a lab file gets. It is
// the program's own, read byte by byte with a look a few bytes ahead and
// never behind, so that any text, however broken, is coloured to its end.
// (The editor component's own XML colouring stops the whole program on some
// broken markup, such as an entity cut short by "<!".)
//
// The style numbers are the editor component's for XML, whose colours and
// fonts the view shows.
namespace XmlStyle {
constexpr char Text = 0;
constexpr char Tag = 1; // "<", the element's name and ">"
constexpr char UnknownTag = 2; // a "<" that opens nothing
constexpr char Attribute = 3;
constexpr char DoubleQuoted = 6;
constexpr char SingleQuoted = 7;
constexpr char InTag = 8; // blanks, "=" and anything else inside a tag
constexpr char Comment = 9;
constexpr char Entity = 10;
constexpr char EmptyTagEnd = 11; // "/>"
constexpr char InstructionStart = 12; // "<?" and the target's name
constexpr char InstructionEnd = 13; // "?>"
constexpr char CData = 17;
constexpr char Value = 19; // an attribute value without quotes
constexpr char Declaration = 21; // "<!DOCTYPE ...>" and its subset
constexpr char DeclarationKeyword = 22;
constexpr char DeclarationDoubleQuoted = 24;
constexpr char DeclarationSingleQuoted = 25;
constexpr char DeclarationComment = 29;
} // namespace XmlStyle

// Where the colouring stands between two bytes. 0 is plain text between
// markup, where it begins: from any place with state 0 the colouring goes on
// exactly as over the whole text, which lets a piece of a long line be
// coloured on its own from such a place.
using TXmlColourState = int;
constexpr TXmlColourState XmlTextState = 0;

// Colours the markup item (one to nine bytes) that starts at `pos`, given the
// state in front of it; writes its styles to `styles` (when not null) and
// returns where the next item starts. Looks at most nine bytes ahead, never
// past a line break or the end of `text`.
qsizetype ColourXmlStep(QByteArrayView text, qsizetype pos, TXmlColourState &state, char *styles);

// Goes on with the colouring's state from `pos` up to `end` (or a little
// beyond, to the end of the item that crosses it) without making styles, and
// returns where it stopped. For every block of `blockBytes` bytes after the
// one `points.back()` lies in, the first place in it with state XmlTextState
// is appended to `points`. The same as ColourXmlStep from item to item, only
// faster: runs that cannot change the state (plain text, comments, CDATA,
// quoted values) are passed over at once.
qsizetype ScanXmlStates(QByteArrayView text, qsizetype pos, qsizetype end, TXmlColourState &state, qsizetype blockBytes,
    std::vector<qsizetype> &points);

// The style of every byte of `text`, coloured from its beginning.
// `lastLineState` receives the state after the text's last line break (the
// state the next line starts in); XmlTextState without a line break.
QByteArray XmlStyles(QByteArrayView text, TXmlColourState *lastLineState = nullptr);

// Colours text[from, to) and then to the end of the item that crosses `to`;
// styles[0] is the style of text[from]. For each line break coloured,
// `lineEnd(offset, state)` gets its offset and the state after it. Returns
// where colouring stopped.
template <typename TLineEnd>
qsizetype ColourXml(
    QByteArrayView text, qsizetype from, qsizetype to, TXmlColourState &state, char *styles, TLineEnd lineEnd)
{
    qsizetype pos = from;
    while (pos < to) {
        const qsizetype next = ColourXmlStep(text, pos, state, styles ? styles + (pos - from) : nullptr);
        for (qsizetype i = pos; i < next; ++i) {
            if (text[i] == '\n')
                lineEnd(i, state);
        }
        pos = next;
    }
    return pos;
}
