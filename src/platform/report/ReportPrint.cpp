/*
 * Sends a report to the viewer, the printer or the PDF file, as its device type selects, and
 * throws when the screen has no viewer or the file no name.
 */
#include "Error.h"
#include "PdfDevice.h"
#include "PrinterDevice.h"
#include "Report.h"
#include "Viewer.h"

namespace report {

bool Report::print(QWidget *parent)
{
    switch (m_deviceType) {
    case DeviceType::Screen:
        if (!m_viewer)
            throw Error(QStringLiteral("O relatório \"%1\" não está ligado a um visualizador.").arg(m_name));
        m_viewer->generate();
        return true;
    case DeviceType::Printer:
        return printReport(*this, parent);
    case DeviceType::PdfFile:
        if (m_textFileName.isEmpty())
            throw Error(QStringLiteral("O nome do arquivo PDF do relatório não foi informado."));
        writePdf(*this, m_textFileName);
        return true;
    }
    // Reached only with a value outside the enumerators.
    return false;
}

} // namespace report
