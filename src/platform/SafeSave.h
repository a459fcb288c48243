#pragma once

#include <QString>
#include <string_view>

// The one way the program replaces a file of its own. The bytes go to a new file in the
// same folder, which is flushed to disk and then renamed over the old one, and the
// folder is flushed too: a crash, a kill or a full disk at any moment leaves either the
// old file or the new one, never a part of either.
//
// A path that is a symbolic link replaces the file it points to, keeping the link.
// An existing file keeps its permission bits; a new one gets 0666 less the umask.
// flushToDisk false skips both flushes (still atomic against a crash of the program,
// not against a power loss); only measurements use it.
// Returns false, with the reason in *error when given, and leaves the old file as it was.
bool SafeSave(const QString& path, std::string_view bytes, QString* error = nullptr,
              bool flushToDisk = true);
