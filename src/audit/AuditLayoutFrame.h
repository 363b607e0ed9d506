#pragma once
// The page frame and element helpers of the stock audit layouts (AuditReportLayouts.cpp),
// shared by the reports built in the same style: the reconciliation report, and (element
// helpers, column headings) the accounting inconsistency report. Positions in millimetres
// inside the A4 landscape margins.
#include "AuditReportLayouts.h"

#include <report/Band.h>
#include <report/DataPipeline.h>
#include <report/Elements.h>
#include <report/Report.h>

#include <initializer_list>

namespace audit::layout {

constexpr double kRightEdge = 297.0 - 2 * 6.35;   // 284.3, the printable width
constexpr double kSuperHeadingTop = 40.7;          // captions over groups of columns
constexpr double kSuperRuleTop = 39.4;             // the rule over such a group

enum class Content { Text, Memo, Number, Date };

// A column of a detail band and its heading.
struct Column {
    const char *heading;
    const char *field;
    const char *name;   // element name after "ppDBText" + infix
    double left;
    double width;
    Qt::Alignment align;
    Content content;
};

double textHeight(double points);
report::Label &label(report::Band &band, const QString &name, const QString &text, double left, double top,
                     double width, double points, Qt::Alignment align = Qt::AlignLeft, bool bold = false,
                     bool italic = false);
report::Line &hrule(report::Band &band, const QString &name, double left, double top, double right);
report::Line &hruleAbove(report::Band &band, const QString &name, double left, double bottom, double right);
void verticalRules(report::Band &band, const QString &prefix, std::initializer_list<double> xs, double top,
                   double bottom, bool stretch);
report::DBText &dbText(report::Band &band, const QString &name, const QString &field, double left, double top,
                       double width, double points, Qt::Alignment align, Content content, bool bold = false);
void detailField(report::Band &band, const QString &infix, const Column &c, double top, double points);
// Page set-up (A4 landscape, margins, passes) and the header down to the heading rules:
// logo, title, filter echo, report code box (names from `kind`).
void pageSetup(report::Report &r, int passes);
report::Band &header(report::Report &r, ReportKind kind, const QString &bandName);
void heading(report::Band &h, const QString &infix, const Column &c);
// A column's caption, bold, over the column and aligned as it is; `name` is the element's.
report::Label &columnHeading(report::Band &h, const QString &name, const Column &c, double top, double points);
// A caption centred over a group of columns `width` wide from `left`.
report::Label &superHeading(report::Band &h, const QString &name, const QString &text, double left, double width);
void emptyResultBand(report::Report &r, const QString &infix, const report::DataPipeline &pipeline,
                     report::Band *hideWhenEmpty);
void footer(report::Report &r, ReportKind kind, const QString &bandName, double height, double pageCaptionRight);
void pageSummary(report::Report &r, const QString &bandName, const QString &infix);
// The outline node of a product group: its code and description.
QString productOutlineText(const report::DataPipeline &pipeline);
report::Label &findLabel(const report::Report &r, const QString &name);
// The outline entry (PDF bookmark) of a product's group: its code and description.
QString productOutlineText(const report::DataPipeline &pipeline);

} // namespace audit::layout
