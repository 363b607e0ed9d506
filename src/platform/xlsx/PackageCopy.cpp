#include "PackageCopy.h"
#include "Workbook.h"
#include <QFile>
#include <cerrno>
#include <memory>
#include <unzip.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace xlsx {
namespace {

struct UnzipCloser {
    void operator()(void *u) const { unzClose(u); }
};
struct ZipCloser {
    void operator()(void *z) const { zipClose(z, nullptr); }
};

[[noreturn]] void fail(const QString &target, const QString &what, int error)
{
    const QString why = error == ZIP_ERRNO && errno ? qt_error_string(errno) : QStringLiteral("erro %1 do zip").arg(error);
    throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2 (%3).").arg(target, what, why));
}

void check(int result, const QString &target, const QString &what)
{
    if (result != ZIP_OK)
        fail(target, what, result);
}

zip_fileinfo fileInfo(const unz_file_info64 &stored)
{
    zip_fileinfo info = {};
    info.tmz_date.tm_sec = stored.tmu_date.tm_sec;
    info.tmz_date.tm_min = stored.tmu_date.tm_min;
    info.tmz_date.tm_hour = stored.tmu_date.tm_hour;
    info.tmz_date.tm_mday = stored.tmu_date.tm_mday;
    info.tmz_date.tm_mon = stored.tmu_date.tm_mon;
    info.tmz_date.tm_year = stored.tmu_date.tm_year;
    info.dosDate = stored.dosDate;
    info.internal_fa = stored.internal_fa;
    info.external_fa = stored.external_fa;
    return info;
}

} // namespace

void copyPackageEditingPart(const QString &from, const QString &to, const QString &target, const char *partName,
                            const std::function<QByteArray(const QByteArray &)> &edit)
{
    const QString reading = QStringLiteral("ao ler o pacote montado");
    std::unique_ptr<void, UnzipCloser> in(unzOpen64(QFile::encodeName(from).constData()));
    if (!in)
        fail(target, reading, UNZ_ERRNO);
    errno = 0;
    std::unique_ptr<void, ZipCloser> out(zipOpen64(QFile::encodeName(to).constData(), APPEND_STATUS_CREATE));
    if (!out)
        fail(target, QStringLiteral("ao criar o arquivo"), ZIP_ERRNO);

    std::vector<char> buffer(1 << 16);
    bool edited = false;
    for (int r = unzGoToFirstFile(in.get()); r != UNZ_END_OF_LIST_OF_FILE; r = unzGoToNextFile(in.get())) {
        check(r, target, reading);
        unz_file_info64 stored;
        char name[1024];
        check(unzGetCurrentFileInfo64(in.get(), &stored, name, sizeof name, nullptr, 0, nullptr, 0), target, reading);
        const zip_fileinfo info = fileInfo(stored);
        const QString writing = QStringLiteral("ao gravar a parte %1").arg(QString::fromUtf8(name));
        errno = 0;
        if (qstrcmp(name, partName) == 0) {
            // The part to change is small: read whole, changed, packed anew.
            QByteArray text;
            check(unzOpenCurrentFile(in.get()), target, reading);
            for (int n; (n = unzReadCurrentFile(in.get(), buffer.data(), unsigned(buffer.size()))) != 0;) {
                if (n < 0)
                    fail(target, reading, n);
                text.append(buffer.data(), n);
            }
            check(unzCloseCurrentFile(in.get()), target, reading);   // checks the part's CRC
            const QByteArray changed = edit(text);
            check(zipOpenNewFileInZip64(out.get(), name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 0),
                  target, writing);
            check(zipWriteInFileInZip(out.get(), changed.constData(), unsigned(changed.size())), target, writing);
            check(zipCloseFileInZip(out.get()), target, writing);
            edited = true;
            continue;
        }
        // Every other part is copied as stored: compressed bytes, sizes and CRC unchanged.
        int method = 0, level = 0;
        check(unzOpenCurrentFile2(in.get(), &method, &level, 1), target, reading);
        const int zip64 = stored.uncompressed_size >= 0xffffffffu || stored.compressed_size >= 0xffffffffu;
        check(zipOpenNewFileInZip2_64(out.get(), name, &info, nullptr, 0, nullptr, 0, nullptr, method, level, 1, zip64),
              target, writing);
        for (int n; (n = unzReadCurrentFile(in.get(), buffer.data(), unsigned(buffer.size()))) != 0;) {
            if (n < 0)
                fail(target, reading, n);
            errno = 0;
            check(zipWriteInFileInZip(out.get(), buffer.data(), unsigned(n)), target, writing);
        }
        check(unzCloseCurrentFile(in.get()), target, reading);
        errno = 0;
        check(zipCloseFileInZipRaw64(out.get(), stored.uncompressed_size, stored.crc), target, writing);
    }
    if (!edited)
        throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": o pacote montado não tem a parte %2.")
                        .arg(target, QString::fromUtf8(partName)));
    errno = 0;
    const int closed = zipClose(out.release(), nullptr);
    check(closed, target, QStringLiteral("ao fechar o arquivo"));
}

} // namespace xlsx
