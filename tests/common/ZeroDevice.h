// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QFile>
#include <QString>

// A device that reads as zeros without end, for a link to stand where a file should be.
// As root it is a node of the test's own in folder, so that a program that wrongly writes
// through the link replaces no device of the system; any other user gets /dev/zero, which
// such a user cannot replace.
inline QString ZeroDevice(const QString& folder) {
    if (geteuid() != 0) return QStringLiteral("/dev/zero");
    const QString path = folder + QStringLiteral("/zero");
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 5));
    return path;
}
