// The line model of the view and the line splitter of files read as lines.

#include "fuzzcheck.h"
#include "textlines.h"
#include "xmllines.h"

namespace {

// Every CR LF and every lone CR made an LF.
QByteArray ReferenceLf(QByteArrayView bytes)
{
    QByteArray text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            text += bytes[i];
        }
    }
    return text;
}

// Lines found by hand: a break ends a line, so N breaks make N + 1 lines;
// a break at the very end adds no line unless asked to.
QList<QByteArray> ReferenceLines(QByteArrayView bytes, bool trailingBreakAddsEmptyLine)
{
    if (bytes.isEmpty())
        return {};
    QList<QByteArray> lines = ReferenceLf(bytes).split('\n');
    if (!trailingBreakAddsEmptyLine && lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

TLineBreak ReferenceLineBreak(QByteArrayView bytes)
{
    const bool cr = bytes.contains('\r');
    const bool lf = bytes.contains('\n');
    return cr && !lf ? lbCr : (lf && !cr ? lbLf : lbCrLf);
}

void CheckLines(const TXmlLines &lines, const QList<QByteArray> &expected)
{
    FUZZ_CHECK(lines.Count() == expected.size());
    FUZZ_CHECK(lines.LfText() == JoinLines(expected, "\n"));
    FUZZ_CHECK(lines.Text() == JoinLines(expected, "\r\n"));
    FUZZ_CHECK(lines.ToBytes(lbLf) == JoinLines(expected, "\n"));
    FUZZ_CHECK(lines.ToBytes(lbCr) == JoinLines(expected, "\r"));
    FUZZ_CHECK(lines.ToBytes(lbCrLf) == JoinLines(expected, "\r\n"));
    // Single lines are searched for in the buffer: the first, the last and
    // one in between, and none outside.
    for (const qsizetype index : { qsizetype(0), expected.size() / 2, expected.size() - 1 }) {
        if (index >= 0 && index < expected.size())
            FUZZ_CHECK(lines.Line(index) == expected.at(index));
    }
    FUZZ_CHECK(lines.Line(-1).isEmpty());
    FUZZ_CHECK(lines.Line(expected.size()).isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);

    // Files read as lines (settings, schemas, the validator's output): the
    // lines joined give back the text (up to its first NUL), breaks made one kind.
    for (const bool stopAtNul : { true, false }) {
        for (const bool trailing : { true, false }) {
            const QByteArray text = stopAtNul ? BeforeNul(bytes) : bytes;
            const QList<QByteArray> split = SplitLines(bytes, { stopAtNul, trailing });
            FUZZ_CHECK(split == ReferenceLines(text, trailing));
            if (trailing)
                FUZZ_CHECK(JoinLines(split, "\n") == ReferenceLf(text));
            FUZZ_CHECK(JoinLinesCrLf(split) == (split.isEmpty() ? QByteArray() : JoinLines(split, "\r\n") + "\r\n"));
        }
    }

    // Loading a file: every byte kept, a final break adding an empty line.
    TXmlLines loaded;
    loaded.LoadFromBytes(bytes);
    const QList<QByteArray> fileLines = ReferenceLines(bytes, true);
    CheckLines(loaded, fileLines);
    FUZZ_CHECK(loaded.LineBreak() == ReferenceLineBreak(bytes));
    FUZZ_CHECK(TXmlLines::DetectLineBreak(bytes) == ReferenceLineBreak(bytes));
    // A file of one kind of line break is written back as it was read.
    const qsizetype crLfCount = bytes.count("\r\n");
    if (!bytes.contains('\r') || !bytes.contains('\n')
        || (bytes.count('\r') == crLfCount && bytes.count('\n') == crLfCount))
        FUZZ_CHECK(loaded.ToBytes(loaded.LineBreak()) == bytes);

    // Handed over by value: the caller's bytes stay as they were.
    const QByteArray shared = bytes;
    TXmlLines fromShared;
    fromShared.LoadFromBytes(shared);
    FUZZ_CHECK(shared == bytes);
    FUZZ_CHECK(fromShared.LfText() == loaded.LfText());

    // Setting a text: the break convention stays, a final break adds nothing.
    TXmlLines set;
    set.LoadFromBytes("a\rb");
    set.SetText(bytes);
    const QList<QByteArray> setLines = ReferenceLines(bytes, false);
    CheckLines(set, setLines);
    FUZZ_CHECK(set.LineBreak() == lbCr);
    // Its own text gives the same lines again, unless the last one is empty:
    // the text has no break behind it, so the break in front becomes the final one.
    set.SetText(set.Text());
    if (setLines.isEmpty() || !setLines.constLast().isEmpty())
        CheckLines(set, setLines);
    else
        CheckLines(set, setLines.first(setLines.size() - 1));

    // The accepted text from any start: the lines behind it, the break of the
    // whole file.
    const qsizetype start = size > 0 ? qsizetype(data[0]) % qsizetype(size + 1) : 0;
    TXmlLines accepted;
    accepted.SetAcceptedText(bytes, start);
    CheckLines(accepted, ReferenceLines(QByteArrayView(bytes).sliced(start), false));
    FUZZ_CHECK(accepted.LineBreak() == ReferenceLineBreak(bytes));

    accepted.Clear();
    FUZZ_CHECK(accepted.Count() == 0 && accepted.LfText().isEmpty());
    FUZZ_CHECK(accepted.LineBreak() == ReferenceLineBreak(bytes));
    return 0;
}
