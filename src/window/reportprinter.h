#pragma once

#include <QString>

class QPrinter;

// Sets `printer` up for the check report: A4 upright, margins as a German
// letter page has them.
void SetUpReportPrinter(QPrinter &printer);

// Lays the report's HTML out on the printer's pages and prints it, each page
// with "Seite N von M" at its foot. False when the printer could not be
// started (a PDF file that cannot be written, say).
bool PrintReport(const QString &html, QPrinter &printer);

// The report as a PDF file at `path`; false with the system's reason in
// `error` when the file cannot be written.
bool WriteReportPdf(const QString &html, const QString &path, QString *error = nullptr);
