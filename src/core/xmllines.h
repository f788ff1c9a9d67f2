#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How lines are ended when the text is written out.
enum TLineBreak { lbCrLf, lbLf, lbCr };

// The lines of the document the view shows, with the line break the file
// used. Lab files run to hundreds of megabytes, so the lines are kept as one
// buffer joined by LF (what the view takes in its LF mode) instead of one
// array per line; files that already use LF are not copied at all.
//
// Lines never hold CR or LF; every other byte, NUL included, is kept. The
// functions taking a QByteArray by value work on it in place: hand the
// bytes over with std::move and nothing is copied.
class TXmlLines
{
public:
    // As a file is read: split at CR, LF or CR LF (LF CR are two breaks); a
    // break as the last byte adds an empty last line; empty bytes give no
    // lines. The line break becomes CR if the bytes hold CR but no LF, LF if
    // LF but no CR, else CR LF.
    void LoadFromBytes(QByteArray bytes);
    bool LoadFromFile(const QString &path, QString *error = nullptr);

    // What reading the accepted file and then setting its text does, in one
    // step: the line break is taken from the whole file, the lines are those
    // of the text from `textStart` on, a final break adding no empty line.
    void SetAcceptedText(QByteArray fileBytes, qsizetype textStart);

    // The lines with CR LF between them and none after the last.
    QByteArray Text() const;
    // Replaces the lines by those of `text`; a break at its very end adds
    // no empty line. The line break stays as it was.
    void SetText(QByteArray text);

    // The lines, each but the last followed by `lineBreak`.
    QByteArray ToBytes(TLineBreak lineBreak) const;
    // Writes ToBytes(LineBreak()) to the file, without building it first.
    bool SaveToFile(const QString &path, QString *error = nullptr) const;

    // The lines joined by LF, no break after the last.
    const QByteArray &LfText() const { return FText; }
    qsizetype Count() const { return FCount; }
    // Line `index` (from 0); searches the buffer, meant for occasional use.
    QByteArray Line(qsizetype index) const;
    TLineBreak LineBreak() const { return FLineBreak; }
    // Removes every line; the line break stays.
    void Clear();

    static TLineBreak DetectLineBreak(QByteArrayView bytes);

private:
    void Assign(QByteArray text, qsizetype start, bool trailingBreakAddsEmptyLine);

    QByteArray FText;
    qsizetype FCount = 0;
    TLineBreak FLineBreak = lbCrLf;
};
