#include "output.h"

#include "findings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QXmlStreamWriter>

void TCheckCounts::Add(const TFileResult &result)
{
    ++Files;
    switch (result.State) {
    case TFileState::Conforming:
        ++Conforming;
        break;
    case TFileState::Findings:
        ++WithFindings;
        Findings += result.ErrorLines.size();
        break;
    case TFileState::Rejected:
        ++Rejected;
        break;
    case TFileState::Unreadable:
        ++Unreadable;
        break;
    }
}

QString SummaryLine(const TCheckCounts &counts)
{
    return QStringLiteral("Geprüft: %1 %2, konform: %3, mit Fehlern: %4 (%5 Fehler), abgelehnt: %6, nicht lesbar: %7")
        .arg(counts.Files)
        .arg(counts.Files == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien"))
        .arg(counts.Conforming)
        .arg(counts.WithFindings)
        .arg(counts.Findings)
        .arg(counts.Rejected)
        .arg(counts.Unreadable);
}

TGnuFinding ReadValidatorLine(const QByteArray &line, const QString &copyPath)
{
    // The same position pattern as FormatFinding's; only where it starts is needed here.
    static const QRegularExpression position(QStringLiteral(":[0-9]{1,4}.[0-9]{1,4}:"));
    TGnuFinding finding;
    const QString text = QString::fromLatin1(line); // one character per byte: offsets stay byte offsets
    const QRegularExpressionMatch match = position.match(text);
    if (!match.hasMatch()) {
        finding.Message = line;
        return finding;
    }
    const QByteArray formatted = FormatFinding(line);
    const TFindingPosition read = ReadFindingPosition(QString::fromLatin1(formatted.left(9)));
    finding.HasPosition = true;
    finding.Line = read.Line;
    finding.Column = read.Column;
    finding.Message = formatted.mid(10);
    while (finding.Message.startsWith(' '))
        finding.Message.remove(0, 1);
    const QByteArray named = line.left(match.capturedStart());
    if (!named.isEmpty() && named != QFile::encodeName(copyPath))
        finding.File = named;
    return finding;
}

namespace {

QByteArray Utf8(const QString &text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return plain.toUtf8();
}

QByteArray NativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

// The lines of the window's result list for the file, findings in their form.
QList<QByteArray> WindowLines(const TFileResult &result, const QString &validatorPath)
{
    QList<QByteArray> lines;
    for (const TCheckLine &line : ResultLines(result, validatorPath)) {
        if (line.Findings) {
            for (const QByteArray &error : result.ErrorLines)
                lines.append(FormatFinding(error));
        } else {
            lines.append(Utf8(line.Text));
        }
    }
    return lines;
}

QString StateName(TFileState state)
{
    switch (state) {
    case TFileState::Conforming:
        return QStringLiteral("conforming");
    case TFileState::Findings:
        return QStringLiteral("findings");
    case TFileState::Rejected:
        return QStringLiteral("rejected");
    case TFileState::Unreadable:
        return QStringLiteral("unreadable");
    }
    return QString();
}

// The messages of a file besides its findings: why it was not checked, or how the validator failed.
QStringList Messages(const TFileResult &result, const QString &validatorPath)
{
    QStringList messages;
    for (const TCheckLine &line : ResultLines(result, validatorPath)) {
        if (line.Kind == rkError)
            messages.append(QString::fromUtf8(Utf8(line.Text)));
    }
    return messages;
}

} // namespace

QByteArray TextBlock(const TFileResult &result, const QString &validatorPath)
{
    QByteArray block = NativePath(result.Path) + '\n';
    for (const QByteArray &line : WindowLines(result, validatorPath))
        block += line + '\n';
    if (!result.Validated)
        block += '\n';
    return block;
}

QByteArray GnuLines(const TFileResult &result, const QString &validatorPath)
{
    const QByteArray path = NativePath(result.Path);
    QByteArray lines;
    for (const QString &message : Messages(result, validatorPath))
        lines += path + ": Fehler: " + message.toUtf8() + '\n';
    for (const QByteArray &error : result.ErrorLines) {
        const TGnuFinding finding = ReadValidatorLine(error, result.CopyPath);
        if (!finding.HasPosition) {
            lines += path + ": Fehler: " + finding.Message + '\n';
            continue;
        }
        const QByteArray file = finding.File.isEmpty() ? path : finding.File;
        lines += file + ':' + QByteArray::number(finding.Line) + ':' + QByteArray::number(finding.Column)
            + ": Fehler: " + finding.Message + '\n';
    }
    return lines;
}

QJsonObject JsonFile(const TFileResult &result, const QString &validatorPath)
{
    QJsonObject file;
    file.insert(QStringLiteral("path"), QDir::toNativeSeparators(result.Path));
    file.insert(QStringLiteral("status"), StateName(result.State));
    const QStringList messages = Messages(result, validatorPath);
    if (!messages.isEmpty())
        file.insert(QStringLiteral("messages"), QJsonArray::fromStringList(messages));
    QJsonArray findings;
    for (const QByteArray &error : result.ErrorLines) {
        const TGnuFinding read = ReadValidatorLine(error, result.CopyPath);
        QJsonObject finding;
        finding.insert(QStringLiteral("line"), read.HasPosition ? QJsonValue(read.Line) : QJsonValue());
        finding.insert(QStringLiteral("column"), read.HasPosition ? QJsonValue(read.Column) : QJsonValue());
        finding.insert(QStringLiteral("message"), QString::fromUtf8(read.Message));
        if (!read.File.isEmpty())
            finding.insert(QStringLiteral("file"), QString::fromUtf8(read.File));
        findings.append(finding);
    }
    file.insert(QStringLiteral("findings"), findings);
    return file;
}

QByteArray JsonDocument(const QString &schemaPath, const QList<QJsonObject> &files, const TCheckCounts &counts)
{
    QJsonObject root;
    root.insert(QStringLiteral("schema"), QDir::toNativeSeparators(schemaPath));
    QJsonArray list;
    for (const QJsonObject &file : files)
        list.append(file);
    root.insert(QStringLiteral("files"), list);
    QJsonObject summary;
    summary.insert(QStringLiteral("files"), counts.Files);
    summary.insert(QStringLiteral("conforming"), counts.Conforming);
    summary.insert(QStringLiteral("withFindings"), counts.WithFindings);
    summary.insert(QStringLiteral("findings"), qint64(counts.Findings));
    summary.insert(QStringLiteral("rejected"), counts.Rejected);
    summary.insert(QStringLiteral("unreadable"), counts.Unreadable);
    root.insert(QStringLiteral("summary"), summary);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray JunitDocument(const QString &schemaPath, const QList<TFileResult> &results, const QString &validatorPath,
    const TCheckCounts &counts)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    const QString failures = QString::number(counts.WithFindings + counts.Rejected);
    const QString errors = QString::number(counts.Unreadable);
    const QString tests = QString::number(counts.Files);
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("dududozid-check"));
    xml.writeAttribute(QStringLiteral("tests"), tests);
    xml.writeAttribute(QStringLiteral("failures"), failures);
    xml.writeAttribute(QStringLiteral("errors"), errors);
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), QDir::toNativeSeparators(schemaPath));
    xml.writeAttribute(QStringLiteral("tests"), tests);
    xml.writeAttribute(QStringLiteral("failures"), failures);
    xml.writeAttribute(QStringLiteral("errors"), errors);
    for (const TFileResult &result : results) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("classname"), QStringLiteral("dududozid-check"));
        xml.writeAttribute(QStringLiteral("name"), QDir::toNativeSeparators(result.Path));
        if (result.State != TFileState::Conforming) {
            const QList<QByteArray> lines = WindowLines(result, validatorPath);
            const bool error = result.State == TFileState::Unreadable;
            xml.writeStartElement(error ? QStringLiteral("error") : QStringLiteral("failure"));
            xml.writeAttribute(
                QStringLiteral("message"), lines.isEmpty() ? QString() : QString::fromUtf8(lines.first()));
            xml.writeAttribute(QStringLiteral("type"), StateName(result.State));
            QByteArray text;
            for (const QByteArray &line : lines)
                text += line + '\n';
            // The validator's lines are bytes of any kind: what XML cannot hold is shown as U+FFFD.
            QString shown = QString::fromUtf8(text);
            for (QChar &c : shown) {
                const ushort u = c.unicode();
                if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
                    c = QChar(0xFFFD);
            }
            xml.writeCharacters(shown);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    bytes += '\n';
    return bytes;
}
