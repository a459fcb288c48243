// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string_view>

#include "platform/RegularFile.h"

// The one way the program replaces a file of its own. The bytes go to a new file in the
// same folder, which is flushed to disk and then renamed over the old one, and the
// folder is flushed too: a crash, a kill or a full disk at any moment leaves either the
// old file or the new one, never a part of either.
//
// A path that is a symbolic link replaces the file it points to, keeping the link. Only a
// plain file is ever replaced: a folder, a FIFO, a socket or a device there is left alone.
// An existing file keeps its permission bits; a new one gets 0666 less the umask.
// flushToDisk false skips both flushes (still atomic against a crash of the program,
// not against a power loss); only measurements use it.
// Returns false, with the reason in *error when given, and leaves the old file as it was.
// On success *written, when given, is the stamp of the file written (taken before it took
// the name, so a file that replaced it since is told apart).
//
// onlyOver, when given, is the stamp of the file the bytes were made from: the file is
// replaced only while that file still stands at path, looked at once the new file is
// complete, just before the rename. Otherwise nothing is replaced and the result is false
// with kChangedMeanwhile in *error: what another program (a sync tool, which takes no lock)
// put there while the new file was written and flushed is not lost.
//
// A user who may write the file but not create files in its folder cannot have the new
// file beside it: then the file is written in place and flushed. Its space is reserved
// first, so a full disk still leaves the old file whole; only a crash in the middle of
// that write can leave part of each.
bool SafeSave(const QString& path, std::string_view bytes, QString* error = nullptr,
              bool flushToDisk = true, FileStamp* written = nullptr,
              const FileStamp* onlyOver = nullptr);
inline const QString kChangedMeanwhile = QStringLiteral("changed meanwhile");

// Removes the temporary files a save killed half-way left in folder (the hidden
// ".<name>.<8 letters or digits>.tmp" of SafeSave): regular files of this user last
// written at least olderThanSeconds ago, so a save under way elsewhere keeps its own.
// Returns how many went.
int RemoveStaleTemporaries(const QString& folder, int olderThanSeconds = 60);
