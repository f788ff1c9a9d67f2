#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

// Finding a text in the document the view shows: its lines joined by LF, in
// UTF-8. Places are byte offsets into that text; a match always begins and
// ends at a character's boundary, and an offset inside a character counts
// as the start of the character after it. Lines and columns in characters
// are the view's business (it counts them from these offsets).

// Bytes [Start, End) of the text; Start is -1 when nothing was found.
struct TTextMatch
{
    qsizetype Start = -1;
    qsizetype End = -1;
    // Found only after going on from the other end of the text.
    bool Wrapped = false;
    bool Found() const { return Start >= 0; }
    bool operator==(const TTextMatch &) const = default;
};

// One search text, prepared once and used for any number of steps.
class TTextFinder
{
public:
    TTextFinder() = default;
    // `needle` as typed. With `matchCase` only the same characters match;
    // without, letters match in either case, character for character as
    // Unicode folds them ("ä" finds "Ä", "k" the Kelvin sign; "ß" does not
    // find "SS", which is two characters).
    TTextFinder(const QString &needle, bool matchCase);

    bool IsEmpty() const { return !FCompiled; }
    const QString &Needle() const { return FNeedle; }
    bool MatchCase() const { return FMatchCase; }

    // The first match that starts at or after `from`; when none starts
    // there up to the end, the first one of the whole text (Wrapped).
    TTextMatch Next(QByteArrayView text, qsizetype from) const;
    // The last match that starts before `before`; when none does, the last
    // one of the whole text (Wrapped). Matches may overlap: in "aaa" the one
    // before [1, 3) is [0, 2).
    TTextMatch Previous(QByteArrayView text, qsizetype before) const;

private:
    struct TCompiled;
    TTextMatch FirstIn(QByteArrayView text, qsizetype begin, qsizetype limit) const;
    TTextMatch LastIn(QByteArrayView text, qsizetype begin, qsizetype limit) const;

    QString FNeedle;
    bool FMatchCase = false;
    std::shared_ptr<const TCompiled> FCompiled; // none for an empty needle
};
