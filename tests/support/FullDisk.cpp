#include "FullDisk.h"

#include <atomic>
#include <mutex>
#include <sqlite3.h>

namespace {

std::atomic<bool> g_full { false };
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;

// The wrapped file, followed in the same block by the real one.
struct File
{
    sqlite3_file base;
    sqlite3_file *real;
    bool mainDatabase;
};

sqlite3_file *realOf(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f)->real;
}

const sqlite3_io_methods *methodsOf(sqlite3_file *f)
{
    return realOf(f)->pMethods;
}

int fileClose(sqlite3_file *f)
{
    return methodsOf(f)->xClose(realOf(f));
}

int fileRead(sqlite3_file *f, void *out, int amount, sqlite3_int64 offset)
{
    return methodsOf(f)->xRead(realOf(f), out, amount, offset);
}

int fileWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    const auto *file = reinterpret_cast<File *>(f);
    if (file->mainDatabase && g_full.load()) {
        sqlite3_int64 size = 0;
        if (methodsOf(f)->xFileSize(realOf(f), &size) != SQLITE_OK || offset + amount > size)
            return SQLITE_FULL;
    }
    return methodsOf(f)->xWrite(realOf(f), data, amount, offset);
}

int fileTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return methodsOf(f)->xTruncate(realOf(f), size);
}

int fileSync(sqlite3_file *f, int flags)
{
    return methodsOf(f)->xSync(realOf(f), flags);
}

int fileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return methodsOf(f)->xFileSize(realOf(f), size);
}

int fileLock(sqlite3_file *f, int level)
{
    return methodsOf(f)->xLock(realOf(f), level);
}

int fileUnlock(sqlite3_file *f, int level)
{
    return methodsOf(f)->xUnlock(realOf(f), level);
}

int fileCheckReservedLock(sqlite3_file *f, int *out)
{
    return methodsOf(f)->xCheckReservedLock(realOf(f), out);
}

int fileControl(sqlite3_file *f, int op, void *arg)
{
    return methodsOf(f)->xFileControl(realOf(f), op, arg);
}

int fileSectorSize(sqlite3_file *f)
{
    return methodsOf(f)->xSectorSize(realOf(f));
}

int fileDeviceCharacteristics(sqlite3_file *f)
{
    return methodsOf(f)->xDeviceCharacteristics(realOf(f));
}

int fileShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
{
    return methodsOf(f)->xShmMap(realOf(f), region, size, extend, out);
}

int fileShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return methodsOf(f)->xShmLock(realOf(f), offset, n, flags);
}

void fileShmBarrier(sqlite3_file *f)
{
    methodsOf(f)->xShmBarrier(realOf(f));
}

int fileShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return methodsOf(f)->xShmUnmap(realOf(f), deleteFlag);
}

int fileFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    // No mapping while the disk is full: SQLite then reads as it writes.
    if (g_full.load()) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return methodsOf(f)->xFetch(realOf(f), offset, amount, out);
}

int fileUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
{
    return methodsOf(f)->xUnfetch(realOf(f), offset, page);
}

const sqlite3_io_methods kMethods3 = { 3, fileClose, fileRead, fileWrite, fileTruncate, fileSync,
    fileSize, fileLock, fileUnlock, fileCheckReservedLock, fileControl, fileSectorSize,
    fileDeviceCharacteristics, fileShmMap, fileShmLock, fileShmBarrier, fileShmUnmap, fileFetch,
    fileUnfetch };
const sqlite3_io_methods kMethods2 = { 2, fileClose, fileRead, fileWrite, fileTruncate, fileSync,
    fileSize, fileLock, fileUnlock, fileCheckReservedLock, fileControl, fileSectorSize,
    fileDeviceCharacteristics, fileShmMap, fileShmLock, fileShmBarrier, fileShmUnmap, nullptr,
    nullptr };
const sqlite3_io_methods kMethods1 = { 1, fileClose, fileRead, fileWrite, fileTruncate, fileSync,
    fileSize, fileLock, fileUnlock, fileCheckReservedLock, fileControl, fileSectorSize,
    fileDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };

int openFile(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<File *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    file->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    // SQLite closes a file whose open failed only when it has methods.
    const sqlite3_io_methods *real = file->real->pMethods;
    f->pMethods = !real ? nullptr
        : real->iVersion >= 3 ? &kMethods3
        : real->iVersion == 2 ? &kMethods2
                              : &kMethods1;
    return rc;
}

} // namespace

void FullDisk::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_real = sqlite3_vfs_find(nullptr);
        g_vfs = *g_real;
        g_vfs.zName = "tovra-full-disk";
        g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
        g_vfs.pNext = nullptr;
        g_vfs.xOpen = openFile;
        sqlite3_vfs_register(&g_vfs, 1);
    });
}

FullDisk::FullDisk()
{
    g_full = true;
}

FullDisk::~FullDisk()
{
    g_full = false;
}
