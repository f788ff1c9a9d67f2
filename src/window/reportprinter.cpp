#include "reportprinter.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextOption>

namespace {

// A4 upright; 25 mm on the left for punching and filing, as German pages keep it.
QPageLayout ReportPageLayout()
{
    return QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(25, 20, 20, 15), QPageLayout::Millimeter);
}

QFont ReportFont(qreal points)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    return font;
}

// The text document does not number its pages: each page is drawn on its
// own, its part of the document shifted into place, and the foot added.
bool PaintReport(const QString &html, QPagedPaintDevice &device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const int dpi = device.logicalDpiY();
    QRectF page = device.pageLayout().paintRectPixels(dpi);
    page.moveTo(0, 0);
    const QFont footFont = ReportFont(8);
    const qreal footHeight = QFontMetricsF(footFont, &device).height() * 2;

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&device);
    document.setDefaultFont(ReportFont(10));
    QTextOption option = document.defaultTextOption();
    // A value without blanks (a hash, a long name) breaks where it must, never beyond the page.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setDocumentMargin(0);
    document.setHtml(html);
    const qreal bodyHeight = page.height() - footHeight;
    document.setPageSize(QSizeF(page.width(), bodyHeight));

    const int pages = document.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !device.newPage())
            return false;
        painter.save();
        painter.translate(0, -i * bodyHeight);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, i * bodyHeight, page.width(), bodyHeight);
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(footFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, bodyHeight, page.width(), footHeight), Qt::AlignHCenter | Qt::AlignBottom,
            QStringLiteral("Seite %1 von %2").arg(i + 1).arg(pages));
    }
    return painter.end();
}

} // namespace

void SetUpReportPrinter(QPrinter &printer)
{
    printer.setPageLayout(ReportPageLayout());
    printer.setDocName(QStringLiteral("Prüfbericht"));
    printer.setCreator(QStringLiteral("KELB-XML-Dududozid"));
}

bool PrintReport(const QString &html, QPrinter &printer)
{
    return PaintReport(html, printer);
}

bool WriteReportPdf(const QString &html, const QString &path, QString *error)
{
    // Written beside the target and put in its place when complete: a
    // failed write leaves no half report, and an older one stays whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(ReportPageLayout());
        writer.setTitle(QStringLiteral("Prüfbericht"));
        writer.setCreator(QStringLiteral("KELB-XML-Dududozid"));
        if (!PaintReport(html, writer)) {
            file.cancelWriting();
            if (error)
                *error = QStringLiteral("Die Seiten konnten nicht erzeugt werden.");
            return false;
        }
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
