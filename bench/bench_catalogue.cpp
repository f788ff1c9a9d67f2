// How long reading the schema catalogue of a large installation takes, and
// what choosing a schema by a loaded file's root element adds to a load,
// against reading the same files' bytes as the floor.

#include "benchtools.h"
#include "folderlisting.h"
#include "labfile.h"
#include "schemacatalogue.h"
#include "schemasets.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <cstdio>

namespace {

// Every file's bytes, as the least a catalogue must do with them.
qint64 ReadAllFiles(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll().size();
    }
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = 7;
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    // The corpus's schemas directly in XSD, and the published sets eight times over, as sets.
    QSet<QString> names;
    QDirIterator corpus(
        QStringLiteral(DUDUDOZID_CORPUS_DIR), { QStringLiteral("*.xsd") }, QDir::Files, QDirIterator::Subdirectories);
    while (corpus.hasNext()) {
        const QString path = corpus.next();
        const QString name = QFileInfo(path).fileName();
        if (!names.contains(name)) {
            names.insert(name);
            QFile::copy(path, inst.AppDir() + QStringLiteral("XSD/") + name);
        }
    }
    for (int copy = 1; copy <= 8; ++copy) {
        for (const char *set : { "UBL-2.5", "CII-D16B", "EDIFACT-D14B" })
            inst.CopyTree(QStringLiteral(DUDUDOZID_SOURCE_DIR "/tests/data/sets/") + QLatin1String(set),
                QStringLiteral("XSD/%1-%2").arg(QLatin1String(set)).arg(copy));
    }
    const QString xsd = inst.AppDir() + QStringLiteral("XSD/");
    int files = 0;
    qint64 total = 0;
    {
        QDirIterator it(xsd, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            total += QFileInfo(it.next()).size();
            ++files;
        }
    }

    QList<double> ours, floor;
    TSchemaCatalogue catalogue;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        catalogue = ScanSchemaDirectory(xsd, ListFolderNames);
        ours.append(Seconds(timer));
        timer.restart();
        ReadAllFiles(xsd);
        floor.append(Seconds(timer));
    }
    std::printf("Catalogue: ScanSchemaDirectory on %d files (%.1f MiB): %d entries directly in XSD and in 24 sets,\n"
                "%d notes, against reading every file's bytes (QFile::readAll); %d runs, medians, files cached.\n",
        files, double(total) / 1048576.0, int(catalogue.Entries.size()), int(catalogue.Notes.size()), runs);
    std::printf("  ours %.1f ms, floor %.1f ms, ratio %.2f (goal: 300 ms)\n\n", Median(ours) * 1000,
        Median(floor) * 1000, PairedRatio(ours, floor));

    // The choice by the root element: reading the start tag and looking the element up.
    const QList<QPair<QString, QByteArray>> documents {
        { QStringLiteral("UBL example"),
            [] {
                QFile f(QStringLiteral(DUDUDOZID_SOURCE_DIR "/tests/data/sets/examples/UBL-Invoice-2.1-Example.xml"));
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }() },
        { QStringLiteral("50 MiB in one line"), JoinedIntoOneLine(MakeLabFile(qint64(50) << 20, 0).Bytes) },
    };
    for (const auto &[name, bytes] : documents) {
        QList<double> times;
        QString chosen;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            QString ns, element;
            ReadRootElement(bytes, ns, element);
            const TRootChoice choice
                = ChooseSchemaByRoot(catalogue.Roots, catalogue.IncludedRoots, catalogue.Files, -1, ns, element);
            times.append(Seconds(timer));
            chosen = choice.Index >= 0 ? catalogue.Files.at(choice.Index) : choice.Message;
        }
        std::printf("Root choice, %s (%.1f MiB): %.3f ms (goal: 5 ms) -> %s\n", qPrintable(name),
            double(bytes.size()) / 1048576.0, Median(times) * 1000, qPrintable(chosen.left(100)));
    }
    return 0;
}
