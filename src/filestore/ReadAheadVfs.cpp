/*
 * Wraps SQLite's default VFS so that small reads of the main database file are answered from one
 * buffered chunk per open file. Once name has registered the layer, xOpen builds a File around a
 * real handle, and nearly every other method forwards to that handle. xRead fills and serves the
 * chunk, while xWrite, xTruncate, xLock, xUnlock and xShmMap discard it before they forward.
 * realVfs, layer and methods are shared by all these files and set up once.
 */
#include "ReadAheadVfs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr int chunkSize = 128 * 1024;

// base comes first because SQLite hands back its sqlite3_file pointer and self casts that to File.
// chunk is malloc memory owned by this struct, null for files other than the main database; its
// bytes count only while chunkLength is above 0.
struct File {
    sqlite3_file base;
    sqlite3_file *real; // lies right after this struct
    char *chunk;
    sqlite3_int64 chunkStart;
    int chunkLength; // 0: nothing held
    bool cached; // the main database file, not in WAL mode
};

sqlite3_vfs *realVfs = nullptr;
sqlite3_vfs layer;
sqlite3_io_methods methods;

File *self(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f);
}

void drop(File *f)
{
    f->chunkLength = 0;
}

int xClose(sqlite3_file *pf)
{
    File *f = self(pf);
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    std::free(f->chunk);
    f->chunk = nullptr;
    return rc;
}

int xRead(sqlite3_file *pf, void *out, int amount, sqlite3_int64 offset)
{
    File *f = self(pf);
    // Files without a chunk and requests above 65536 bytes, half a chunk, bypass the buffer and
    // leave it as it is.
    if (!f->cached || amount > chunkSize / 2)
        return f->real->pMethods->xRead(f->real, out, amount, offset);
    if (f->chunkLength > 0 && offset >= f->chunkStart && offset + amount <= f->chunkStart + f->chunkLength) {
        std::memcpy(out, f->chunk + (offset - f->chunkStart), size_t(amount));
        return SQLITE_OK;
    }
    // Chunks start at multiples of 131072. A 1024-byte page at offset 200704 gives start 131072,
    // so bytes 131072 to 262143 are read and the page is copied from 69632 bytes in; the next
    // page, at 201728, is then served from memory.
    const sqlite3_int64 start = offset - offset % chunkSize;
    // The read below may overwrite the buffer even when it fails or comes back short, so the old
    // range must stop counting first.
    drop(f);
    const int rc = f->real->pMethods->xRead(f->real, f->chunk, chunkSize, start);
    if (rc == SQLITE_OK && offset + amount <= start + chunkSize) {
        f->chunkStart = start;
        f->chunkLength = chunkSize;
        std::memcpy(out, f->chunk + (offset - start), size_t(amount));
        return SQLITE_OK;
    }
    // Near the end of the file (a short read), or an error: the page is read as it is asked for.
    return f->real->pMethods->xRead(f->real, out, amount, offset);
}

int xWrite(sqlite3_file *pf, const void *data, int amount, sqlite3_int64 offset)
{
    File *f = self(pf);
    // Dropped before the write, since even a failed one may have changed part of the file.
    drop(f);
    return f->real->pMethods->xWrite(f->real, data, amount, offset);
}

int xTruncate(sqlite3_file *pf, sqlite3_int64 size)
{
    File *f = self(pf);
    drop(f);
    return f->real->pMethods->xTruncate(f->real, size);
}

int xSync(sqlite3_file *pf, int flags)
{
    return self(pf)->real->pMethods->xSync(self(pf)->real, flags);
}

int xFileSize(sqlite3_file *pf, sqlite3_int64 *size)
{
    return self(pf)->real->pMethods->xFileSize(self(pf)->real, size);
}

int xLock(sqlite3_file *pf, int level)
{
    File *f = self(pf);
    // Taking a lock starts a transaction: the file may have changed since the chunk was read.
    drop(f);
    return f->real->pMethods->xLock(f->real, level);
}

int xUnlock(sqlite3_file *pf, int level)
{
    // Once the lock is lowered another connection may write, so the chunk must not outlive it.
    File *f = self(pf);
    drop(f);
    return f->real->pMethods->xUnlock(f->real, level);
}

int xCheckReservedLock(sqlite3_file *pf, int *out)
{
    return self(pf)->real->pMethods->xCheckReservedLock(self(pf)->real, out);
}

int xFileControl(sqlite3_file *pf, int op, void *arg)
{
    return self(pf)->real->pMethods->xFileControl(self(pf)->real, op, arg);
}

int xSectorSize(sqlite3_file *pf)
{
    return self(pf)->real->pMethods->xSectorSize(self(pf)->real);
}

int xDeviceCharacteristics(sqlite3_file *pf)
{
    return self(pf)->real->pMethods->xDeviceCharacteristics(self(pf)->real);
}

// Nothing sets cached back to true, so the file is read without a chunk until it is closed; the
// buffer itself is freed in xClose.
int xShmMap(sqlite3_file *pf, int region, int size, int extend, void volatile **out)
{
    File *f = self(pf);
    // Shared memory means WAL mode: pages then change under the file's lock protocol of WAL.
    f->cached = false;
    drop(f);
    return f->real->pMethods->xShmMap(f->real, region, size, extend, out);
}

int xShmLock(sqlite3_file *pf, int offset, int n, int flags)
{
    return self(pf)->real->pMethods->xShmLock(self(pf)->real, offset, n, flags);
}

void xShmBarrier(sqlite3_file *pf)
{
    self(pf)->real->pMethods->xShmBarrier(self(pf)->real);
}

int xShmUnmap(sqlite3_file *pf, int deleteFlag)
{
    return self(pf)->real->pMethods->xShmUnmap(self(pf)->real, deleteFlag);
}

int xFetch(sqlite3_file *pf, sqlite3_int64 offset, int amount, void **out)
{
    *out = nullptr; // no memory mapping: SQLite then reads
    (void)pf;
    (void)offset;
    (void)amount;
    return SQLITE_OK;
}

int xUnfetch(sqlite3_file *pf, sqlite3_int64 offset, void *p)
{
    (void)pf;
    (void)offset;
    (void)p;
    return SQLITE_OK;
}

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *pf, int flags, int *outFlags)
{
    File *f = self(pf);
    // Keeps pMethods null until the open has succeeded, and chunk null for files that get no
    // buffer, which free accepts.
    std::memset(f, 0, sizeof(File));
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    const int rc = realVfs->xOpen(realVfs, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // SQLite calls xClose only when pMethods is set.
        if (f->real->pMethods)
            f->real->pMethods->xClose(f->real);
        return rc;
    }
    f->cached = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    if (f->cached) {
        f->chunk = static_cast<char *>(std::malloc(chunkSize));
        // Without memory for the chunk the file still opens, and its reads are passed through.
        f->cached = f->chunk != nullptr;
    }
    pf->pMethods = &methods;
    return SQLITE_OK;
}

}

namespace ReadAheadVfs {

const char *name()
{
    static std::once_flag once;
    std::call_once(once, [] {
        realVfs = sqlite3_vfs_find(nullptr);
        // The copy keeps the real VFS's other functions, such as those for deleting files and
        // resolving paths.
        layer = *realVfs;
        layer.zName = "readahead";
        // SQLite allocates this many bytes for each open file, which gives xOpen room for the real
        // handle at f + 1.
        layer.szOsFile = int(sizeof(File)) + realVfs->szOsFile;
        layer.xOpen = &xOpen;
        layer.pNext = nullptr;

        methods.iVersion = 3;
        methods.xClose = &xClose;
        methods.xRead = &xRead;
        methods.xWrite = &xWrite;
        methods.xTruncate = &xTruncate;
        methods.xSync = &xSync;
        methods.xFileSize = &xFileSize;
        methods.xLock = &xLock;
        methods.xUnlock = &xUnlock;
        methods.xCheckReservedLock = &xCheckReservedLock;
        methods.xFileControl = &xFileControl;
        methods.xSectorSize = &xSectorSize;
        methods.xDeviceCharacteristics = &xDeviceCharacteristics;
        methods.xShmMap = &xShmMap;
        methods.xShmLock = &xShmLock;
        methods.xShmBarrier = &xShmBarrier;
        methods.xShmUnmap = &xShmUnmap;
        methods.xFetch = &xFetch;
        methods.xUnfetch = &xUnfetch;
        sqlite3_vfs_register(&layer, 0);
    });
    return "readahead";
}

} // namespace ReadAheadVfs
