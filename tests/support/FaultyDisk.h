/*
 * Copies SQLite's default file layer, replaces its open call and registers the copy as the new
 * default. Each opened file is a small header followed by the real layer's own file data, and a
 * shared method table forwards calls from the one to the other. Only writes look at the live
 * instance first and may be refused. Create the object before opening a store and close the store
 * before destroying it, because an open connection keeps pointing at this layer.
 */
#pragma once
// A disk that fills up on demand: an SQLite file layer over the usual one whose writes fail
// with "database or disk is full" while `full` is set. While a FaultyDisk lives it is SQLite's
// default, so every store opened in the meantime writes through it.
#include <sqlite3.h>

#include <atomic>

namespace testsupport {

class FaultyDisk {
public:
    FaultyDisk() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "dogwatch-faulty-disk";
        // SQLite allocates this many bytes per open file, so there must be room for the header and
        // the real file behind it: with 8-byte pointers, 16 bytes plus the real layer's size.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &FaultyDisk::open;
        sqlite3_vfs_register(&vfs_, 1);
        instance() = this;
    }
    ~FaultyDisk() {
        sqlite3_vfs_unregister(&vfs_);
        // Unregistering the default leaves the choice of the next one to SQLite, so the usual
        // layer is explicitly made the default again.
        sqlite3_vfs_register(real_, 1);
        instance() = nullptr;
    }
    // SQLite holds the address of vfs_, and pAppData points back to this object, so a copy would
    // share neither correctly.
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    std::atomic<bool> full{false};
    std::atomic<int> refusedWrites{0};

private:
    struct File {
        // Must stay first: SQLite passes a pointer to this member, and real() casts it back to the
        // whole File.
        sqlite3_file base;
        sqlite3_file* real;
    };

    static FaultyDisk*& instance() {
        static FaultyDisk* current = nullptr;
        return current;
    }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<FaultyDisk*>(vfs->pAppData);
        auto* shim = reinterpret_cast<File*>(file);
        shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
        shim->base.pMethods = nullptr;
        const int rc = self->real_->xOpen(self->real_, name, shim->real, flags, outFlags);
        // SQLite calls xClose whenever the method table is set, even after a failed open. Copying
        // the real file's state, set or null, means a half-opened file is still closed and an
        // unopened one is left alone.
        if (shim->real->pMethods) shim->base.pMethods = &methods();
        return rc;
    }

    static const sqlite3_io_methods& methods() {
        static const sqlite3_io_methods m = [] {
            sqlite3_io_methods io{};
            io.iVersion = 3;
            io.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
            io.xRead = [](sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
                return real(f)->pMethods->xRead(real(f), buf, n, at);
            };
            io.xWrite = [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
                // The refusal comes before the real layer is reached, so no byte of the block
                // lands on disk. Reads, truncation and syncs keep working while the disk is full.
                if (FaultyDisk* d = instance(); d && d->full) {
                    ++d->refusedWrites;
                    return SQLITE_FULL;
                }
                return real(f)->pMethods->xWrite(real(f), buf, n, at);
            };
            io.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); };
            io.xSync = [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
            io.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); };
            io.xLock = [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); };
            io.xUnlock = [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); };
            io.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return real(f)->pMethods->xCheckReservedLock(real(f), out);
            };
            io.xFileControl = [](sqlite3_file* f, int op, void* arg) {
                return real(f)->pMethods->xFileControl(real(f), op, arg);
            };
            io.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
            io.xDeviceCharacteristics = [](sqlite3_file* f) {
                return real(f)->pMethods->xDeviceCharacteristics(real(f));
            };
            io.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
            };
            io.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            };
            io.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
            io.xShmUnmap = [](sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); };
            // Memory-mapped reads would bypass the layer's view of the file; none are offered.
            io.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** out) {
                *out = nullptr;
                // Success with a null pointer tells SQLite that no mapping is available, and it
                // falls back to xRead.
                return SQLITE_OK;
            };
            io.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
            return io;
        }();
        return m;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
};

}  // namespace testsupport
