#pragma once

// A full disk under SQLite: while a FullDisk lives, no database file opened
// since FullDisk::install() can grow; a write past a file's end fails as a
// full disk fails it (SQLITE_FULL), a write within it still lands, as on a
// disk with no block left. Journals are spared, so what SQLite does about
// the failure (its rollback) runs as it would.
//
// install() makes the wrapping file system SQLite's default; it passes
// everything through while no FullDisk lives. Call it before the
// connections are opened.
class FullDisk
{
public:
    static void install();

    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
};
