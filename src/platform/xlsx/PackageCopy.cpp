/*
 * Copies a zip package from one open descriptor to another, rewriting chosen parts and passing the
 * others through without recompressing them. The zip library does its file access through
 * callbacks on a DescriptorFile, which holds its own position, so the descriptors' own offsets are
 * neither used nor moved. copyPackage() walks the entries in their order and asks editOf about
 * each one; copyPackageEditingPart() uses it to change a single part. A failed zip call throws
 * Error, the handles are closed on the way out, and the descriptors stay open for the caller.
 */
#include "PackageCopy.h"
#include "Workbook.h"
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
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
    // Runs only when an exception leaves the copy early; the normal path releases the handle and
    // checks the result of closing it.
    void operator()(void *z) const { zipClose(z, nullptr); }
};

// A file the zip library reads or writes through a descriptor held by the caller, never by
// name: the calls go through the library's file functions, at a position of their own.
struct DescriptorFile {
    int fd;
    ZPOS64_T position = 0;
    int error = 0;   // the system's reason of the last failed call
};

// The `opaque` pointer is the DescriptorFile set in functionsOver(). Returning it makes it the
// `stream` the other callbacks receive.
voidpf ZCALLBACK openFile(voidpf opaque, const void *, int)
{
    return opaque;
}

// A result of 0 means the end of the file or a failure; `error` tells them apart. A call
// interrupted by a signal is repeated.
uLong ZCALLBACK readFile(voidpf, voidpf stream, void *buffer, uLong size)
{
    auto *f = static_cast<DescriptorFile *>(stream);
    for (;;) {
        const ssize_t n = ::pread(f->fd, buffer, size, off_t(f->position));
        if (n >= 0) {
            f->position += ZPOS64_T(n);
            return uLong(n);
        }
        if (errno != EINTR) {
            f->error = errno;
            return 0;
        }
    }
}

uLong ZCALLBACK writeFile(voidpf, voidpf stream, const void *buffer, uLong size)
{
    auto *f = static_cast<DescriptorFile *>(stream);
    const char *data = static_cast<const char *>(buffer);
    uLong written = 0;
    // pwrite may take only part of the data: if 60 of 100 bytes went out, the next round offers
    // the other 40. After a failure the short count tells the library that something went wrong.
    while (written < size) {
        const ssize_t n = ::pwrite(f->fd, data + written, size - written, off_t(f->position));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            f->error = errno;
            break;
        }
        written += uLong(n);
        f->position += ZPOS64_T(n);
    }
    return written;
}

ZPOS64_T ZCALLBACK tellFile(voidpf, voidpf stream)
{
    return static_cast<DescriptorFile *>(stream)->position;
}

// Changes only the stored position. An origin that is neither current nor end counts from 0, and
// the end is asked of the system each time, as the file may have grown.
long ZCALLBACK seekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *f = static_cast<DescriptorFile *>(stream);
    ZPOS64_T from = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        from = f->position;
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        struct stat st;
        if (::fstat(f->fd, &st) != 0) {
            f->error = errno;
            return -1;
        }
        from = ZPOS64_T(st.st_size);
    }
    f->position = from + offset;
    return 0;
}

int ZCALLBACK closeFile(voidpf, voidpf)
{
    return 0;   // the descriptor is the caller's
}

int ZCALLBACK fileError(voidpf, voidpf stream)
{
    return static_cast<DescriptorFile *>(stream)->error;
}

// The table keeps a pointer to `file`, which must stay at its address for as long as a zip handle
// uses these functions.
zlib_filefunc64_def functionsOver(DescriptorFile &file)
{
    zlib_filefunc64_def functions;
    functions.zopen64_file = openFile;
    functions.zread_file = readFile;
    functions.zwrite_file = writeFile;
    functions.ztell64_file = tellFile;
    functions.zseek64_file = seekFile;
    functions.zclose_file = closeFile;
    functions.zerror_file = fileError;
    functions.opaque = &file;
    return functions;
}

class Copy {
public:
    Copy(const QString &target, int from, int to) : m_target(target), m_from{from}, m_to{to} {}

    [[noreturn]] void fail(const QString &what, int result) const
    {
        // An error on the writing side takes precedence when both sides have one.
        const int error = m_to.error ? m_to.error : m_from.error;
        // The system's reason is given only when the library reports a file error and a callback
        // recorded one; otherwise the message carries the library's number. UNZ_ERRNO and
        // ZIP_ERRNO have the same value, so this serves reading too.
        const QString why = result == ZIP_ERRNO && error ? qt_error_string(error) : QStringLiteral("erro %1 do zip").arg(result);
        throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2 (%3).").arg(m_target, what, why));
    }
    void check(int result, const QString &what) const
    {
        // UNZ_OK and ZIP_OK are both 0, so one test fits the results of both halves of the
        // library.
        if (result != ZIP_OK)
            fail(what, result);
    }

    const QString m_target;
    DescriptorFile m_from;
    DescriptorFile m_to;
};

zip_fileinfo fileInfo(const unz_file_info64 &stored)
{
    zip_fileinfo info = {};
    info.tmz_date.tm_sec = stored.tmu_date.tm_sec;
    info.tmz_date.tm_min = stored.tmu_date.tm_min;
    info.tmz_date.tm_hour = stored.tmu_date.tm_hour;
    info.tmz_date.tm_mday = stored.tmu_date.tm_mday;
    info.tmz_date.tm_mon = stored.tmu_date.tm_mon;
    info.tmz_date.tm_year = stored.tmu_date.tm_year;
    // The library works out the date from tmz_date only when dosDate is 0, so a stored value
    // passes through exactly.
    info.dosDate = stored.dosDate;
    info.internal_fa = stored.internal_fa;
    info.external_fa = stored.external_fa;
    return info;
}

} // namespace

void copyPackage(int from, int to, const QString &target, const std::function<PartEdit(const char *name)> &editOf)
{
    // Declared before the two handles so that it is destroyed after them: closing them still calls
    // back into its DescriptorFiles.
    Copy copy(target, from, to);
    const auto check = [&copy](int result, const QString &what) { copy.check(result, what); };
    const auto fail = [&copy](const QString &what, int result) { copy.fail(what, result); };
    const QString reading = QStringLiteral("ao ler o pacote montado");
    zlib_filefunc64_def reader = functionsOver(copy.m_from);
    std::unique_ptr<void, UnzipCloser> in(unzOpen2_64("pacote", &reader));
    if (!in)
        fail(reading, UNZ_ERRNO);
    zlib_filefunc64_def writer = functionsOver(copy.m_to);
    std::unique_ptr<void, ZipCloser> out(zipOpen2_64("planilha", APPEND_STATUS_CREATE, nullptr, &writer));
    if (!out)
        fail(QStringLiteral("ao criar o arquivo"), ZIP_ERRNO);

    std::vector<char> buffer(1 << 16);
    // Only the end of the list stops the loop; an error code enters the body and throws at the
    // first check.
    for (int r = unzGoToFirstFile(in.get()); r != UNZ_END_OF_LIST_OF_FILE; r = unzGoToNextFile(in.get())) {
        check(r, reading);
        unz_file_info64 stored;
        char name[1024];
        check(unzGetCurrentFileInfo64(in.get(), &stored, name, sizeof name, nullptr, 0, nullptr, 0), reading);
        const zip_fileinfo info = fileInfo(stored);
        const QString writing = QStringLiteral("ao gravar a parte %1").arg(QString::fromUtf8(name));
        const PartEdit edit = editOf(name);
        if (edit.write) {
            QByteArray text;
            check(unzOpenCurrentFile(in.get()), reading);
            // A count of 0 is the end of the part and a negative one an error code. The whole text
            // is gathered before the edit sees it.
            for (int n; (n = unzReadCurrentFile(in.get(), buffer.data(), unsigned(buffer.size()))) != 0;) {
                if (n < 0)
                    fail(reading, n);
                text.append(buffer.data(), n);
            }
            check(unzCloseCurrentFile(in.get()), reading);   // checks the part's CRC
            // The entry's header goes out before its data, so `large` has to say in advance
            // whether the part may need 64-bit sizes.
            check(zipOpenNewFileInZip64(out.get(), name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, edit.level,
                                        edit.large ? 1 : 0),
                  writing);
            // The writer may call this function several times; the pieces form one compressed
            // stream, closed after it returns.
            edit.write(text, [&](const char *data, qsizetype size) {
                while (size > 0) {
                    // The library takes an unsigned length, so a block goes out in pieces of at
                    // most 1 GiB: 2.5 GiB becomes 1, 1 and 0.5.
                    const unsigned piece = unsigned(std::min<qsizetype>(size, 1 << 30));
                    check(zipWriteInFileInZip(out.get(), data, piece), writing);
                    data += piece;
                    size -= piece;
                }
            });
            check(zipCloseFileInZip(out.get()), writing);
            continue;
        }
        // Every other part is copied as stored: compressed bytes, sizes and CRC unchanged.
        int method = 0, level = 0;
        // The final 1 asks for the raw compressed bytes. Method and level are read here so the new
        // entry can declare the same ones.
        check(unzOpenCurrentFile2(in.get(), &method, &level, 1), reading);
        // In the zip format a 32-bit size field of 0xffffffff means that the real size stands in
        // the zip64 data, so a size equal to it already needs zip64.
        const int zip64 = stored.uncompressed_size >= 0xffffffffu || stored.compressed_size >= 0xffffffffu;
        check(zipOpenNewFileInZip2_64(out.get(), name, &info, nullptr, 0, nullptr, 0, nullptr, method, level, 1, zip64),
              writing);
        for (int n; (n = unzReadCurrentFile(in.get(), buffer.data(), unsigned(buffer.size()))) != 0;) {
            if (n < 0)
                fail(reading, n);
            check(zipWriteInFileInZip(out.get(), buffer.data(), unsigned(n)), writing);
        }
        check(unzCloseCurrentFile(in.get()), reading);
        // The library sees only compressed bytes here and cannot work out the original size and
        // CRC, so the stored ones are handed over.
        check(zipCloseFileInZipRaw64(out.get(), stored.uncompressed_size, stored.crc), writing);
    }
    // Released first so the closer does not close it again. Closing writes the central directory,
    // without which the package cannot be opened, so its result is checked like any other.
    const int closed = zipClose(out.release(), nullptr);
    check(closed, QStringLiteral("ao fechar o arquivo"));
}

// Only the part whose name equals `partName` byte for byte gets a writer; the others get a
// PartEdit without one and are copied raw.
void copyPackageEditingPart(int from, int to, const QString &target, const char *partName,
                            const std::function<QByteArray(const QByteArray &)> &edit)
{
    bool edited = false;
    copyPackage(from, to, target, [&](const char *name) {
        PartEdit e;
        if (qstrcmp(name, partName) == 0) {
            // The part to change is small: read whole, changed, packed anew.
            e.write = [&](const QByteArray &text, const PartEdit::Out &out) {
                const QByteArray changed = edit(text);
                out(changed.constData(), changed.size());
                edited = true;
            };
        }
        return e;
    });
    // Known only after the whole copy has run, so when this is thrown the target already holds a
    // complete package without the edit.
    if (!edited)
        throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": o pacote montado não tem a parte %2.")
                        .arg(target, QString::fromUtf8(partName)));
}

} // namespace xlsx
